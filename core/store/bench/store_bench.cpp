// Latency of set and get for 10,000 keys: through the store (a coroutine on the loop awaiting the
// store thread, encrypted SQLite), through its synchronous core on the calling thread, and on
// plain SQLite with the same schema and pragmas but no encryption. Every variant pays the JSON
// dump on set and the parse on get. The three take turns key by key, so that the disk's mood
// (fsync latency varies a lot on shared machines) falls on all of them alike.
//
// Usage: corvexa_store_bench [folder]   (a folder on the disk to measure; default: the temp folder)
#include <stdlib.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <future>
#include <string>
#include <vector>

#include "base/asio.h"
#include "base/event_loop.h"
#include "store/entry_table.h"
#include "store/store.h"
#include "store/sync_store.h"

namespace corvexa::store {
namespace {

using Clock = std::chrono::steady_clock;
constexpr int kKeys = 10'000;

enum Variant { kPlain, kSync, kAsync, kVariants };
constexpr std::array<const char*, kVariants> kVariantNames = {"plain SQLite (no encryption)",
                                                              "SyncStore (encrypted, same thread)",
                                                              "Store (loop -> store thread)"};

struct Samples {
    std::array<std::vector<double>, kVariants> set_us;
    std::array<std::vector<double>, kVariants> get_us;
};

struct Figures {
    double p50_us;
    double p99_us;
    double mean_us;
};

Figures figures_of(std::vector<double> samples_us) {
    std::sort(samples_us.begin(), samples_us.end());
    double total = 0;
    for (const double sample : samples_us) {
        total += sample;
    }
    const auto at = [&](double fraction) {
        return samples_us[static_cast<std::size_t>(fraction *
                                                   static_cast<double>(samples_us.size() - 1))];
    };
    return {at(0.50), at(0.99), total / static_cast<double>(samples_us.size())};
}

double micros_since(Clock::time_point start) {
    return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

std::string key_of(int i) {
    return "stored_x_" + std::to_string(i);
}

// A value the size of a small cached server record (about 200 bytes of JSON).
nlohmann::json value_of(int i) {
    nlohmann::json message = {{"text", "See you at the meeting tomorrow, bring the slides"},
                              {"unread", i % 7}};
    return {{"chat_id", i},
            {"name", "Project room " + std::to_string(i)},
            {"last_message", std::move(message)},
            {"members", {"ann", "bob", "chen", "dana"}},
            {"is_muted", false}};
}

// Runs on the loop; the plain and synchronous variants block it, which only a benchmark may do.
Task<Samples> measure(EntryTable& plain, SyncStore& sync_store, Store& store) {
    Samples samples;
    for (auto& list : samples.set_us) {
        list.reserve(kKeys);
    }
    for (int i = 0; i < kKeys; ++i) {
        const std::string key = key_of(i);
        const nlohmann::json value = value_of(i);

        auto start = Clock::now();
        const std::string text = value.dump();
        plain.put("storedChats", key, crypto::as_bytes(text));
        samples.set_us[kPlain].push_back(micros_since(start));

        start = Clock::now();
        sync_store.set(Record::Chats, key, value);
        samples.set_us[kSync].push_back(micros_since(start));

        start = Clock::now();
        co_await store.set(Record::Chats, key, value);
        samples.set_us[kAsync].push_back(micros_since(start));
    }
    for (int i = 0; i < kKeys; ++i) {
        const std::string key = key_of(i);

        auto start = Clock::now();
        const auto bytes = plain.find("storedChats", key);
        const auto plain_value = nlohmann::json::parse(bytes->begin(), bytes->end());
        samples.get_us[kPlain].push_back(micros_since(start));

        start = Clock::now();
        const auto sync_value = sync_store.get(Record::Chats, key);
        samples.get_us[kSync].push_back(micros_since(start));

        start = Clock::now();
        const auto async_value = co_await store.get(Record::Chats, key);
        samples.get_us[kAsync].push_back(micros_since(start));

        if (plain_value != sync_value || sync_value != async_value) {
            std::fprintf(stderr, "values differ at %s\n", key.c_str());
            std::abort();
        }
    }
    co_return samples;
}

void print(const char* name, const char* operation, const Figures& figures, const Figures& plain) {
    std::printf("%-36s %s  p50 %8.1f us  p99 %8.1f us  mean %8.1f us   x%.2f p50, x%.2f p99\n",
                name, operation, figures.p50_us, figures.p99_us, figures.mean_us,
                figures.p50_us / plain.p50_us, figures.p99_us / plain.p99_us);
}

}  // namespace
}  // namespace corvexa::store

int main(int argc, char** argv) {
    using namespace corvexa;
    using namespace corvexa::store;
    const std::filesystem::path parent =
        argc > 1 ? std::filesystem::path(argv[1]) : std::filesystem::temp_directory_path();
    std::string pattern = (parent / "corvexa-store-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        std::perror("mkdtemp");
        return 1;
    }
    const std::filesystem::path folder = pattern;

    Samples samples;
    {
        EntryTable plain(folder / "plain.sqlite3");
        SyncStore sync_store(folder / "sync");
        EventLoop loop;
        Store store(folder / "async");
        std::promise<Samples> done;
        asio::co_spawn(loop.executor(), measure(plain, sync_store, store),
                       [&](const std::exception_ptr& failure, Samples result) {
                           if (failure) {
                               done.set_exception(failure);
                           } else {
                               done.set_value(std::move(result));
                           }
                       });
        samples = done.get_future().get();
    }
    std::filesystem::remove_all(folder);

    std::printf("%d keys in %s; one write transaction per set (WAL, synchronous=FULL)\n", kKeys,
                parent.c_str());
    std::printf("ratios against plain SQLite\n\n");
    const Figures plain_set = figures_of(samples.set_us[kPlain]);
    const Figures plain_get = figures_of(samples.get_us[kPlain]);
    for (int variant = 0; variant < kVariants; ++variant) {
        print(kVariantNames[variant], "set", figures_of(samples.set_us[variant]), plain_set);
        print("", "get", figures_of(samples.get_us[variant]), plain_get);
    }
    return 0;
}
