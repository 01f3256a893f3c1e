// Prints what drawing an opened history costs in the core: decrypting its contents and making
// its message views, for 10,000 plain and 10,000 encrypted messages, against a history of one
// message drawn in the same run (the baseline). Also the parts alone: linking the texts and the
// two date labels of each message.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

#include "crypto/random.h"
#include "dates/label_items.h"
#include "messages/linkify.h"
#include "messages/message_view.h"
#include "messages/secure_content.h"

namespace {

using corvexa::messages::ViewContext;
using nlohmann::json;
namespace dates = corvexa::dates;
namespace messages = corvexa::messages;

// Size of each large history; the plain and the secure one both hold this many records.
constexpr int kMessages = 10000;
// Each timing runs this many times and median_ms reports the middle one.
constexpr int kRounds = 5;

// Builds records with ids 1 to count, a minute apart, alternating between the author "me" (even
// ids, so own in the view context below) and "you"; with a key each content is encrypted with it,
// without one it stays a plain object with text, a link and markup.
json history(int count, const corvexa::crypto::Bytes* key) {
    json records = json::array();
    for (int i = 1; i <= count; ++i) {
        json content = {{"text", "Message " + std::to_string(i) +
                                     " with a link https://example.com/page/" + std::to_string(i) +
                                     " and <b>some</b> formatting"}};
        records.push_back({{"message_id", i},
                           {"chat", "7"},
                           {"author", i % 2 == 0 ? "me" : "you"},
                           {"author_avatar", ""},
                           {"content", key ? messages::encrypt_content(content, *key) : content},
                           {"creation_datetime", 1700000000 + 60 * i}});
    }
    return records;
}

double median_ms(const std::function<void()>& work) {
    std::vector<double> taken;
    for (int round = 0; round < kRounds; ++round) {
        const auto started = std::chrono::steady_clock::now();
        work();
        taken.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started)
                .count());
    }
    // Sorting the five round times and taking index 2 gives the median, so one slow round does not
    // move the result.
    std::sort(taken.begin(), taken.end());
    return taken[taken.size() / 2];
}

// The records are taken by value, so each round decrypts and draws a fresh copy and later rounds
// still pay for decryption; the copy's cost is timed too. Returns the total HTML bytes drawn.
std::size_t draw(json records, const corvexa::crypto::Bytes* key, const ViewContext& context) {
    if (key) {
        messages::decrypt_records(records, *key);
    }
    std::size_t drawn = 0;
    for (const json& record : records) {
        drawn += messages::message_view(record, context).html.size();
    }
    return drawn;
}

}  // namespace

int main() {
    dates::DateLabels labels(dates::DateConventions{.language = "en"});
    const ViewContext context{.username = "me", .labels = labels};
    // A fresh random 32-byte key per run; only the secure history uses it.
    const corvexa::crypto::Bytes key = corvexa::crypto::random_bytes(32);
    const json one = history(1, nullptr);
    const json plain = history(kMessages, nullptr);
    const json secure = history(kMessages, &key);

    // Every timed lambda adds the sizes of its results here, and the exit status reads it, so the
    // results of the work are used.
    std::size_t sink = 0;
    // The one-message history is drawn the same way, and the ratios printed below divide each
    // large timing by it.
    const double baseline = median_ms([&] { sink += draw(one, nullptr, context); });
    const double plain_ms = median_ms([&] { sink += draw(plain, nullptr, context); });
    const double secure_ms = median_ms([&] { sink += draw(secure, &key, context); });
    const double linking_ms = median_ms([&] {
        for (const json& record : plain) {
            sink += messages::linkify(record["content"]["text"].get<std::string>()).size();
        }
    });
    // Two labels per record, as message_view makes a list time and a day label for every dated
    // message.
    const double labels_ms = median_ms([&] {
        for (const json& record : plain) {
            sink += dates::label_of(labels, dates::LabelKind::ListTime, record["creation_datetime"])
                        .dump()
                        .size();
            sink += dates::label_of(labels, dates::LabelKind::DayLabel, record["creation_datetime"])
                        .dump()
                        .size();
        }
    });
    std::printf(
        "drawing an opened history (median of %d; baseline: one message %.3f ms)\n"
        "  plain  %d messages: %.1f ms (ratio %.0f)\n"
        "  secure %d messages: %.1f ms (ratio %.0f)\n"
        "  of which linking the texts: %.1f ms, the two date labels: %.1f ms\n",
        kRounds, baseline, kMessages, plain_ms, plain_ms / baseline, kMessages, secure_ms,
        secure_ms / baseline, linking_ms, labels_ms);
    // Exits with 1 only when nothing was drawn at all.
    return sink == 0 ? 1 : 0;
}
