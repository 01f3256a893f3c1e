// Prints content checks per second: the core's (vectorise and run the network, on this thread,
// and through the checker on the thread pool) against the same network run by the library that
// trained it (brain.js in Node, tools/content-check/bench.mjs), on the same texts, in rounds taken
// in turn within one run. The Node figure is the baseline of the ratio.
//
//   corvexa_content_check_bench [--rounds N] [--checks N]
#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <future>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/event_loop.h"
#include "base/testing/run_on_loop.h"
#include "base/thread_pool.h"
#include "content_check/content_checker.h"
#include "content_check/embedded_model.h"
#include "content_check/model.h"

namespace {

namespace cc = corvexa::content_check;
using Clock = std::chrono::steady_clock;

// Message-sized texts in the six languages, clean and abusive.
constexpr std::array<std::string_view, 12> kTexts{
    "See you tomorrow at the meeting, I will bring the slides and the numbers we talked about.",
    "You are a piece of shit and everybody in this chat knows it",
    "Guten Morgen! Wie geht es dir? Wir sehen uns heute Abend im Restaurant am Markt.",
    "Du bist eine Schlampe, lass mich in Ruhe",
    "¿Quedamos mañana para comer? Reservo mesa para las dos en el sitio de siempre.",
    "Eres un imbécil, vete a la mierda",
    "Bonne journée à tous, la réunion de demain est déplacée à quinze heures.",
    "Quel enfoiré, nique ta mère",
    "Bom dia, tudo bem? Amanhã vou chegar um pouco mais tarde ao escritório.",
    "Vai tomar no cu, seu filho da puta",
    "Привет, как дела? Завтра встречаемся у входа в парк в шесть часов вечера.",
    "Ты мудило, иди на хуй"};

// Measures content checks per second for the core in two ways, calling check_text directly on this
// thread and going through a ContentChecker on a two-thread pool, and for the Node script running
// the same network. Each round takes the three measurements in turn, and the medians and the
// ratios to Node are printed at the end. Both core sides cycle through the same twelve texts,
// which are also written to a file for the Node script. per_second divides the check count by the
// elapsed seconds: 20000 checks in 0.5 s give 40000.
double per_second(std::size_t checks, Clock::duration taken) {
    return static_cast<double>(checks) / std::chrono::duration<double>(taken).count();
}

// Sorts a copy and takes the middle element; with an even count it is the upper of the two middle
// values, e.g. index 2 of 4. Callers pass only non-empty vectors: rounds is at least 1, and the
// Node list is checked for emptiness first.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Runs Node's side for one round; its checks per second, or nothing when it cannot run.
std::optional<double> node_round(const std::string& texts_file, std::size_t checks) {
    // stderr is discarded so that only the script's standard output, expected to be one JSON
    // object, is read.
    const std::string command = std::string("node ") + CORVEXA_CONTENT_CHECK_TOOL_DIR +
                                "/bench.mjs --texts " + texts_file + " --checks " +
                                std::to_string(checks) + " 2>/dev/null";
    // pclose is the deleter, so the pipe is closed and the child waited for on every return path.
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    if (!pipe) {
        return std::nullopt;
    }
    std::array<char, 256> line{};
    std::string output;
    // Reads in 256-byte pieces; a longer line arrives over several calls and is joined in output.
    while (std::fgets(line.data(), line.size(), pipe.get()) != nullptr) {
        output += line.data();
    }
    // Parsing without exceptions turns output that is not JSON, such as none at all when node is
    // missing, into a discarded value, which the object check rejects.
    const auto parsed = nlohmann::json::parse(output, nullptr, false);
    if (!parsed.is_object() || !parsed.contains("checksPerSecond")) {
        return std::nullopt;
    }
    return parsed["checksPerSecond"].get<double>();
}

}  // namespace

int main(int argc, char** argv) {
    int rounds = 5;
    std::size_t checks = 20000;
    // Flags are read in pairs: a trailing flag without a value is ignored, an unknown flag is
    // skipped with its value, and a value below 1 or unreadable (atoi gives 0) becomes 1.
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string_view flag = argv[i];
        if (flag == "--rounds") {
            rounds = std::max(1, std::atoi(argv[i + 1]));
        } else if (flag == "--checks") {
            checks = static_cast<std::size_t>(std::max(1, std::atoi(argv[i + 1])));
        }
    }

    // The same embedded model files the checker gets, read here for the direct measurement on this
    // thread.
    auto read = cc::read_model(*cc::embedded_model_file(cc::kBehaviorPath),
                               *cc::embedded_model_file(cc::kVocabularyPath));
    const cc::Model& model = std::get<cc::Model>(read);

    const std::string texts_file = "/tmp/corvexa_content_check_bench_texts.json";
    std::ofstream(texts_file)
        << nlohmann::json(std::vector<std::string>(kTexts.begin(), kTexts.end())).dump();

    corvexa::EventLoop loop;
    corvexa::ThreadPool pool(2);
    cc::ContentChecker checker(pool, cc::embedded_model_files());

    std::vector<double> direct;
    std::vector<double> pooled;
    std::vector<double> node;
    std::size_t denied = 0;
    for (int round = 0; round < rounds; ++round) {
        auto started = Clock::now();
        // Check i uses kTexts[i % 12], so both core sides see the same sequence of texts.
        for (std::size_t i = 0; i < checks; ++i) {
            denied += cc::check_text(model, kTexts[i % kTexts.size()]) == cc::Verdict::Deny ? 1 : 0;
        }
        direct.push_back(per_second(checks, Clock::now() - started));

        started = Clock::now();
        std::vector<std::future<corvexa::Result<cc::Verdict>>> running;
        running.reserve(checks);
        for (std::size_t i = 0; i < checks; ++i) {
            // Every check is started before any is awaited, so the pool can run them concurrently;
            // reserve avoids regrowing the vector while it fills.
            running.push_back(corvexa::testing::start_on_loop(
                loop, checker.check(std::string(kTexts[i % kTexts.size()]))));
        }
        for (auto& check : running) {
            // Denials from both core sides are summed, so the printed count covers 2 × rounds ×
            // checks verdicts.
            denied += check.get().value() == cc::Verdict::Deny ? 1 : 0;
        }
        pooled.push_back(per_second(checks, Clock::now() - started));

        // A round where Node cannot run adds no figure, so the Node median may come from fewer
        // rounds than the core's.
        if (const auto figure = node_round(texts_file, checks)) {
            node.push_back(*figure);
        }
    }

    std::printf("content checks per second, median of %d rounds of %zu checks (%zu denied)\n",
                rounds, checks, denied);
    std::printf("  core, on one thread:            %10.0f\n", median(direct));
    std::printf("  core, through the thread pool:  %10.0f\n", median(pooled));
    // Without any Node figure only the core's medians are printed, and no ratio is computed.
    if (node.empty()) {
        std::printf("  brain.js in Node: did not run (npm ci in %s)\n",
                    CORVEXA_CONTENT_CHECK_TOOL_DIR);
        return 0;
    }
    std::printf("  brain.js in Node (baseline):    %10.0f\n", median(node));
    std::printf("  ratio core/Node: %.2f on one thread, %.2f through the pool\n",
                median(direct) / median(node), median(pooled) / median(node));
    return 0;
}
