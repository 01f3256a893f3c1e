// Upload throughput of a composer file through the upload queue, next to curl posting the same
// chunk files with the same multipart form in the same order, against the devserver on loopback;
// and the process's resident memory while the queue uploads (it streams chunk by chunk, so it
// stays flat).
//
//   corvexa_upload_bench [--devserver PATH] [--mebibytes N]
//
// The devserver (the build's own, or PATH) runs as a child (--port 0 --memory --dev-control).
// A file of N MiB (50 by default: 25 chunks) is handed to the composer as the UI does (Base64
// slices), then curl posts its chunk files to upload-chunks/ one after another, then the core
// sends a message with it and its queue uploads them. Figures only: nothing is asserted.
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "attachments/attachments_service.h"
#include "attachments/chunk_files.h"
#include "base/event_loop.h"
#include "chats/chats_service.h"
#include "child_devserver.h"
#include "crypto/base64.h"
#include "messages/messages_service.h"
#include "net_test_support.h"
#include "store/keys/account.h"
#include "store/store.h"

namespace corvexa::attachments {
namespace {

using Clock = std::chrono::steady_clock;
using nlohmann::json;

using corvexa::testing::ChildServer;

// What a command prints on its standard output.
std::string output_of(const std::string& command) {
    // Reads the pipe in 4 KiB blocks until fread returns 0, so the whole output is gathered
    // however long; pclose's status is discarded, so callers judge the command only by the text it
    // printed.
    std::string out;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) {
        throw std::runtime_error("cannot run " + command);
    }
    char buffer[4096];
    std::size_t read = 0;
    while ((read = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) {
        out.append(buffer, read);
    }
    ::pclose(pipe);
    return out;
}

// json::parse throws on a non-JSON answer and at() throws when "access" is missing; either reaches
// main's catch and ends the run with status 1.
std::string account(std::uint16_t port, const std::string& username) {
    const std::string answer =
        output_of("curl -s -X POST -H 'Content-Type: application/json' -d '{\"username\":\"" +
                  username + "\"}' http://127.0.0.1:" + std::to_string(port) + "/dev/accounts");
    return json::parse(answer).at("access").get<std::string>();
}

// The resident set of this process in KiB (/proc/self/status VmRSS).
long resident_kib() {
    // Scans for the "VmRSS:" line; std::stol skips the blanks after the six-character prefix and
    // stops at " kB", so "VmRSS:   12345 kB" gives 12345. Gives 0 when no such line is found.
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.starts_with("VmRSS:")) {
            return std::stol(line.substr(6));
        }
    }
    return 0;
}

// curl posts the chunk files as the queue does: field uploadfile, the picked name, the query.
// Without "Expect: 100-continue": the devserver sends no interim answer, and curl would wait a
// second before each chunk's body.
double curl_seconds(std::uint16_t port, const std::string& token,
                    const std::filesystem::path& folder, const std::string& id,
                    std::int64_t chunks) {
    // The file name and chunk total go with every post; chunk_num and, after the first chunk, the
    // server's upload id are appended per chunk.
    const std::string base =
        "http://127.0.0.1:" + std::to_string(port) +
        "/api-sfs/v1/app-media/upload-chunks/?filename=bench.bin&total_chunks=" +
        std::to_string(chunks);
    std::string upload_id;
    // Timing starts before the first curl process, so each process's start-up counts in the
    // figure.
    const auto start = Clock::now();
    for (std::int64_t k = 0; k < chunks; ++k) {
        std::string url = base + "&chunk_num=" + std::to_string(k);
        // Chunk 0 goes without an id; its answer supplies the id that ties the later chunks to the
        // same upload.
        if (!upload_id.empty()) {
            url += "&id=" + upload_id;
        }
        const std::string answer =
            output_of("curl -s -H 'Expect:' -H 'Authorization: Bearer " + token +
                      "' -F 'uploadfile=@" + chunk_path(folder, id, k).string() +
                      ";filename=bench.bin;type=application/octet-stream' '" + url + "'");
        // Parsed without exceptions: a non-JSON answer becomes a discarded value, fails is_object
        // and is reported with the raw text.
        const json parsed = json::parse(answer, nullptr, false);
        if (!parsed.is_object()) {
            throw std::runtime_error("curl's chunk was refused: " + answer);
        }
        // The id may come back as a string or a number; value("id", json("")) tests its type
        // first, and a number becomes its decimal text, so 42 is sent as "42". A missing id counts
        // as a string and gives "", so later chunks go without one.
        if (k == 0) {
            upload_id = parsed.value("id", json("")).is_string()
                            ? parsed.value("id", std::string())
                            : std::to_string(parsed.value("id", 0));
        }
    }
    return std::chrono::duration<double>(Clock::now() - start).count();
}

int run(int argc, char** argv) {
    std::string devserver = CORVEXA_DEVSERVER_PROGRAM;
    std::int64_t mebibytes = 50;
    // An unknown argument, or a flag without its value, prints the usage and returns 2; std::stoll
    // throws on a non-number, which main turns into status 1.
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--devserver" && i + 1 < argc) {
            devserver = argv[++i];
        } else if (arg == "--mebibytes" && i + 1 < argc) {
            mebibytes = std::stoll(argv[++i]);
        } else {
            std::fprintf(stderr,
                         "usage: corvexa_upload_bench [--devserver PATH] [--mebibytes N]\n");
            return 2;
        }
    }
    // The default 50 gives 52428800 bytes.
    const std::int64_t size = mebibytes * 1024 * 1024;
    const std::int64_t chunks = chunk_count(size);

    ChildServer server(devserver);
    const std::uint16_t port = server.port();
    // The sender's token is used by curl and stored for the core; the peer only has to exist as
    // the chat's other participant, so its token is dropped.
    const std::string token = account(port, "bench_sender");
    (void)account(port, "bench_peer");

    // One temporary directory holds both the store and the attachments' data_dir, so
    // chunk_folder(dir.path()) below finds the composer's chunk files.
    const testing::TempDir dir;
    store::Store store(dir.path());
    EventLoop loop;
    net::HttpClient http(loop.executor());
    const std::string origin = "http://127.0.0.1:" + std::to_string(port);
    // Every server setting points at the child devserver's port.
    net::ApiContext api{
        .store = store,
        .http = http,
        .settings = net::ApiSettings{.primary_api_server =
                                         "http://test-api-lb.localhost:" + std::to_string(port),
                                     .secondary_api_server = origin,
                                     .file_storage_server = origin,
                                     .distributed_file_storage_server = origin,
                                     .production_build = false},
        .publish_update = [](const json&) {}};
    // The token and username are written before the loop runs any request.
    store.run_blocking([&](store::SyncStore& sync) {
        sync.set(store::Record::Account, store::keys::account::kAccessToken, token);
        sync.set(store::Record::Account, store::keys::account::kUsername, "bench_sender");
    });
    // Two worker threads are shared by the chat keys and the messages service.
    ThreadPool pool(2);
    auto keys = std::make_shared<chats::ChatKeys>(store, pool);
    chats::ChatsServices chat_services{.api = api,
                                       .pool = pool,
                                       .keys = keys,
                                       .send_action = {},
                                       .on_list_loaded = {},
                                       .share_site = ""};
    // Only the required services are given; now, local_time, the retry pauses and the two
    // callbacks keep the defaults of AttachmentsServices, so message_updated and state_changed
    // stay empty.
    auto service = std::make_shared<AttachmentsService>(AttachmentsServices{
        .api = api, .loop = loop.executor(), .keys = keys, .data_dir = dir.path()});
    // The messages service is handed the attachments service, which its send below uses for the
    // composer file.
    auto conversations = std::make_shared<messages::MessagesService>(messages::MessagesServices{
        .api = api, .pool = pool, .loop = loop.executor(), .keys = keys, .attachments = service});

    const auto created = testing::run_on_loop(
        loop,
        chats::create_chat(chat_services,
                           contract::chats::ChatsCreate::Params{.name = "Bench",
                                                                .participants = {"bench_peer"},
                                                                .is_public = false,
                                                                .is_secure = false},
                           {}));
    // Without a chat nothing else can run; the exception ends the bench in main with status 1.
    if (!created.has_value()) {
        throw std::runtime_error("the chat was not created");
    }
    const std::string chat_id = created.value().chat_id;

    // The file, handed over as the UI does.
    const auto added = testing::run_on_loop(
        loop, service->add(chat_id, "bench.bin", "application/octet-stream", size, false));
    // This id names the chunk files "<id>_<k>" that curl posts later.
    const std::string id = added.value().id;
    // A fixed seed makes every run write the same bytes, so runs can be compared.
    std::mt19937 generator(7);
    for (std::int64_t k = 0; k < chunks; ++k) {
        // Every slice is kChunkBytes long except the last, which holds the rest: with 2 MiB
        // chunks, a 5 MiB file gives 2, 2 and 1 MiB.
        std::vector<std::uint8_t> slice(
            static_cast<std::size_t>(std::min(kChunkBytes, size - k * kChunkBytes)));
        for (auto& byte : slice) {
            // Each draw is 32 bits; the cast keeps its low byte.
            byte = static_cast<std::uint8_t>(generator());
        }
        // Each Base64 slice is awaited before the next, so the chunks are written in order.
        const auto written = testing::run_on_loop(
            loop, service->write_chunk(chat_id, id, k, crypto::base64_encode(slice)));
        if (!written.has_value()) {
            throw std::runtime_error("a chunk was not kept");
        }
    }

    std::printf("%lld MiB file, %lld chunks of 2 MiB, devserver on loopback\n",
                static_cast<long long>(mebibytes), static_cast<long long>(chunks));
    // curl runs first, over the composer's chunk files; the queue then uploads the same files once
    // the message is sent.
    const double curl = curl_seconds(port, token, chunk_folder(dir.path()), id, chunks);

    // A sampler thread reads VmRSS every 10 ms while the queue uploads; only it writes peak, so a
    // load followed by a store is enough.
    std::atomic<bool> sampling = true;
    std::atomic<long> peak = 0;
    // Measured before the sampler starts and before the send, so peak minus start is the growth
    // during the upload.
    const long start_kib = resident_kib();
    std::thread sampler([&] {
        while (sampling) {
            peak = std::max(peak.load(), resident_kib());
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    });
    const auto start = Clock::now();
    // A message with no text and one attachment and no voice file; its result only tells whether
    // the send succeeded, and the upload's end is awaited below.
    const auto sent = testing::run_on_loop(
        loop, conversations->send(
                  chat_id, "", std::nullopt,
                  messages::MessagesService::Files{.attachments = {id}, .voice_id = {}}, {}));
    if (!sent.has_value()) {
        throw std::runtime_error("the message was not sent");
    }
    // busy() is asked on the loop, where the service lives, every 5 ms until no upload runs.
    while (testing::run_on_loop(loop, [](AttachmentsService* held) -> Task<bool> {
        co_return held->busy();
    }(service.get()))) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // The core's time covers the send and every chunk post, up to busy() turning false.
    const double core = std::chrono::duration<double>(Clock::now() - start).count();
    sampling = false;
    sampler.join();
    const long end_kib = resident_kib();
    // An empty message list in the queue means the message's uploads finished and left it;
    // otherwise the run is marked unfinished and exits with 1.
    const bool uploaded = testing::run_on_loop(loop, service->lists()).messages.empty();

    const double megabytes = static_cast<double>(size) / 1e6;
    // Decimal megabytes per second: 50 MiB is 52.4 MB, so 10 s gives 5.2 MB/s.
    std::printf("curl, one process per chunk    : %8.1f MB/s (%.2f s)\n", megabytes / curl, curl);
    std::printf("upload queue (core)            : %8.1f MB/s (%.2f s)%s\n", megabytes / core, core,
                uploaded ? "" : "  -- the upload did not finish");
    // Above 1 means the queue was faster than curl.
    std::printf("core / curl                    : %8.2f\n", curl / core);
    std::printf(
        "resident memory during the upload: start %ld KiB, peak %ld KiB (+%ld), end %ld KiB\n",
        start_kib, peak.load(), peak.load() - start_kib, end_kib);
    // The services are released before the loop stops, messages first, since it was handed the
    // attachments service.
    conversations.reset();
    service.reset();
    loop.stop();
    return uploaded ? 0 : 1;
}

}  // namespace
}  // namespace corvexa::attachments

// Any exception from run, such as a refused chunk or an unparsable answer, is printed and turns
// into status 1.
int main(int argc, char** argv) {
    try {
        return corvexa::attachments::run(argc, argv);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "corvexa_upload_bench: %s\n", error.what());
        return 1;
    }
}
