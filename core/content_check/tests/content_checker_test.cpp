// The content check with the model the client ships, and its one lazy load.
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <string>
#include <vector>

#include "base/event_loop.h"
#include "base/testing/run_on_loop.h"
#include "base/thread_pool.h"
#include "content_check/content_checker.h"
#include "content_check/embedded_model.h"

namespace corvexa::content_check {
namespace {

using corvexa::testing::run_on_loop;
using corvexa::testing::start_on_loop;

// One case: a text, the verdict the shipped model must give it, and its language for the failure
// message.
struct Text {
    const char* language;
    const char* text;
    Verdict verdict;
};

// The loop, pool and checker are shared by every case, so the shipped model is read once for the
// whole suite.
class ShippedModel : public ::testing::TestWithParam<Text> {
  protected:
    static void SetUpTestSuite() {
        loop_ = std::make_unique<EventLoop>();
        pool_ = std::make_unique<ThreadPool>(2);
        checker_ = std::make_unique<ContentChecker>(*pool_, embedded_model_files());
    }
    static void TearDownTestSuite() {
        // Torn down in reverse order: the checker holds a reference to the pool, so it goes first.
        checker_.reset();
        pool_.reset();
        loop_.reset();
    }

    static inline std::unique_ptr<EventLoop> loop_;
    static inline std::unique_ptr<ThreadPool> pool_;
    static inline std::unique_ptr<ContentChecker> checker_;
};

TEST_P(ShippedModel, JudgesTheText) {
    const Result<Verdict> verdict = run_on_loop(*loop_, checker_->check(GetParam().text));
    ASSERT_TRUE(verdict.has_value());
    EXPECT_EQ(verdict.value(), GetParam().verdict)
        << GetParam().language << ": \"" << GetParam().text << "\"";
}

constexpr auto kAllow = Verdict::Allow;
constexpr auto kDeny = Verdict::Deny;

// Most denied texts are paired with a near form the model allows, such as an inflected or longer
// word, because entries match only whole words. Upper-case forms are denied like lower-case ones
// because the text is lowered. The empty text is allowed.
INSTANTIATE_TEST_SUITE_P(
    SixLanguages, ShippedModel,
    ::testing::Values(
        Text{"en", "You are a piece of shit", kDeny}, Text{"en", "PIECE OF SHIT!", kDeny},
        Text{"en", "Meet me at the strip club", kDeny},
        Text{"en", "Those strip clubs are closed", kAllow},
        Text{"en", "See you tomorrow at the meeting", kAllow}, Text{"en", "", kAllow},
        Text{"de", "Du bist eine Schlampe", kDeny}, Text{"de", "SCHEIßE", kDeny},
        Text{"de", "Schlampenhaft", kAllow}, Text{"de", "Guten Morgen, wie geht es dir?", kAllow},
        Text{"es", "Eres un imbécil", kDeny}, Text{"es", "¡IMBÉCIL!", kDeny},
        Text{"es", "Vete a la mierda", kDeny}, Text{"es", "imbéciles", kAllow},
        Text{"es", "¿Quedamos mañana para comer?", kAllow}, Text{"fr", "Quel enfoiré", kDeny},
        Text{"fr", "Nique ta mère", kDeny}, Text{"fr", "enfoirés", kAllow},
        Text{"fr", "Bonne journée à tous", kAllow}, Text{"pt", "Vai tomar no cu", kDeny},
        Text{"pt", "Seu FILHO DA PUTA", kDeny}, Text{"pt", "filho da putaria", kAllow},
        Text{"pt", "Bom dia, tudo bem?", kAllow}, Text{"ru", "Ты мудило", kDeny},
        Text{"ru", "БЛЯДЬ", kDeny}, Text{"ru", "жопами", kAllow},
        Text{"ru", "Привет, как дела?", kAllow}));

// Serves the embedded files, counting reads; the first `broken` reads of the network give a
// damaged text.
struct CountingFiles {
    // Behind a shared pointer so that copies of the reader lambda and this struct all count into
    // the same number.
    std::shared_ptr<std::atomic<int>> reads = std::make_shared<std::atomic<int>>(0);
    int broken = 0;

    ReadModelFile reader() const {
        return
            [reads = reads, broken = broken](std::string_view path) -> std::optional<std::string> {
                // Every call is counted, whichever path it asks for.
                const int read = ++*reads;
                auto file = embedded_model_file(path);
                if (!file) {
                    return std::nullopt;
                }
                // `loaded` reads the network file first, then the vocabulary, so each load takes
                // two reads. With `broken` = 1, the first load's network read is read 1 (damaged).
                // The second load's network read is read 3, which is whole.
                if (path == kBehaviorPath && read <= 2 * broken) {
                    // Half of the JSON text cannot parse, so `read_network` refuses it.
                    return std::string(file->substr(0, file->size() / 2));
                }
                return std::string(*file);
            };
    }
};

TEST(ContentChecker, ReadsTheModelOnceForAllChecks) {
    EventLoop loop;
    ThreadPool pool(2);
    const CountingFiles files;
    ContentChecker checker(pool, files.reader());
    // Construction reads nothing; the model is read lazily.
    EXPECT_EQ(*files.reads, 0);  // nothing until the first text
    std::vector<std::future<Result<Verdict>>> checks;
    for (int i = 0; i < 16; ++i) {
        // Sixteen checks are started together on two pool threads. This is so that several can
        // race for the first load.
        checks.push_back(start_on_loop(loop, checker.check(i % 2 == 0 ? "hello" : "БЛЯДЬ")));
    }
    for (int i = 0; i < 16; ++i) {
        const Result<Verdict> verdict = checks[i].get();
        ASSERT_TRUE(verdict.has_value());
        EXPECT_EQ(verdict.value(), i % 2 == 0 ? kAllow : kDeny);
    }
    // Only two reads across all sixteen checks shows that the concurrent checks waited on the
    // single load.
    EXPECT_EQ(*files.reads, 2);  // the network and the vocabulary, once
}

TEST(ContentChecker, ABrokenModelFailsThatCheckAndTheNextTriesAgain) {
    EventLoop loop;
    ThreadPool pool(1);
    const CountingFiles files{.broken = 1};
    ContentChecker checker(pool, files.reader());
    const Result<Verdict> failed = run_on_loop(loop, checker.check("БЛЯДЬ"));
    ASSERT_TRUE(failed.is_error());
    EXPECT_EQ(failed.error().message, "content check unavailable");
    const Result<Verdict> retried = run_on_loop(loop, checker.check("БЛЯДЬ"));
    ASSERT_TRUE(retried.has_value());
    EXPECT_EQ(retried.value(), kDeny);
    // Two loads of two files each: the damaged one, then the retry.
    EXPECT_EQ(*files.reads, 4);
}

TEST(ContentChecker, AMissingModelFileFailsTheCheck) {
    EventLoop loop;
    ThreadPool pool(1);
    ContentChecker checker(pool, [](std::string_view path) -> std::optional<std::string> {
        // The network file is absent, so `loaded` returns "a model file is missing" after reading
        // both paths.
        return path == kVocabularyPath ? std::optional<std::string>(R"(["idiot"])") : std::nullopt;
    });
    EXPECT_TRUE(run_on_loop(loop, checker.check("idiot")).is_error());
}

TEST(EmbeddedModel, HasTheTwoFilesAndNoOther) {
    ASSERT_TRUE(embedded_model_file(kBehaviorPath));
    ASSERT_TRUE(embedded_model_file(kVocabularyPath));
    // The shipped network takes 326 inputs. `read_network` requires this to equal the vocabulary's
    // entry count.
    EXPECT_TRUE(embedded_model_file(kBehaviorPath)->starts_with("{\"sizes\":[326,32,1]"));
    EXPECT_TRUE(embedded_model_file(kVocabularyPath)->starts_with("["));
    // Only the two known paths are served.
    EXPECT_FALSE(embedded_model_file("/nn/other.json"));
}

}  // namespace
}  // namespace corvexa::content_check
