// The resend countdown: 90 seconds, one tick a second, the label while it runs, and the ticker
// that runs it on the loop.
#include <gtest/gtest.h>

#include <mutex>

#include "account/countdown_ticker.h"
#include "net_test_support.h"

namespace corvexa::account {
namespace {

// A fresh countdown lets the user resend and has an empty suffix. restart sets it to 90 seconds
// and disables resend. tick returns true while it still counts down and false once it is at 0. The
// step ticks add up to 90, which brings it from 90 to 0.
TEST(ResendCountdown, RunsNinetySecondsWithItsLabel) {
    ResendCountdown countdown;
    EXPECT_TRUE(countdown.resend_enabled());
    EXPECT_EQ(countdown.label_suffix(), "");

    countdown.restart();
    struct Step {
        int ticks;  // ticks since the previous step
        int seconds;
        std::string label;
        bool enabled;
    };
    const std::vector<Step> steps = {
        {0, 90, " (90s) ", false},
        {1, 89, " (89s) ", false},
        {88, 1, " (1s) ", false},
        {1, 0, "", true},
    };
    for (const auto& step : steps) {
        for (int i = 0; i < step.ticks; ++i) {
            EXPECT_TRUE(countdown.tick());
        }
        SCOPED_TRACE(step.seconds);
        EXPECT_EQ(countdown.seconds_left(), step.seconds);
        EXPECT_EQ(countdown.label_suffix(), step.label);
        EXPECT_EQ(countdown.resend_enabled(), step.enabled);
    }
    // At 0, tick reports false and the value stays at 0.
    EXPECT_FALSE(countdown.tick());  // stays at 0
    EXPECT_EQ(countdown.seconds_left(), 0);

    // A countdown that has already run out can be restarted to 90.
    countdown.tick();
    countdown.restart();  // a new code request starts it over
    EXPECT_EQ(countdown.seconds_left(), 90);
}

// Runs work on the loop and records the seconds_left of every report, under mutex_ because the
// callback runs on the loop thread while the test thread reads the list.
class Ticker : public ::testing::Test {
  protected:
    Ticker() = default;
    Ticker(const Ticker&) = delete;
    Ticker& operator=(const Ticker&) = delete;
    Ticker(Ticker&&) = delete;
    Ticker& operator=(Ticker&&) = delete;
    ~Ticker() override { loop_.stop(); }

    void on_loop(std::function<void()> work) {
        net::testing::run_on_loop(loop_, run(std::move(work)));
    }
    static Task<> run(std::function<void()> work) {
        work();
        co_return;
    }
    [[nodiscard]] std::vector<int> told() const {
        const std::scoped_lock lock(mutex_);
        return told_;
    }
    // Polls every 5 ms, for about 10 s at most, until the last report equals `seconds`. A timeout
    // returns silently and leaves the failure to the checks that follow.
    void wait_until_told(int seconds) const {
        for (int i = 0; i < 2000 && (told().empty() || told().back() != seconds); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

    mutable std::mutex mutex_;
    std::vector<int> told_;
    net::testing::FakeSleeper sleeper_;
    EventLoop loop_;
    // Declared last, so it is destroyed before the loop, the sleeper and the recorded list that it
    // uses.
    std::unique_ptr<CountdownTicker> ticker_ = std::make_unique<CountdownTicker>(
        sleeper_.sleeper(), [this](const ResendCountdown& countdown) {
            const std::scoped_lock lock(mutex_);
            told_.push_back(countdown.seconds_left());
        });
};

// There are 91 reports, 90 down to 0, with the first at the restart itself, and 90 sleeps of 1000
// ms, one before each later report.
TEST_F(Ticker, TellsEverySecondDownToZeroThenStops) {
    on_loop([this] { ticker_->restart(loop_.executor()); });
    wait_until_told(0);
    std::vector<int> expected;
    for (int seconds = 90; seconds >= 0; --seconds) {
        expected.push_back(seconds);
    }
    EXPECT_EQ(told(), expected);
    // Each tick waited one second of the sleeper's.
    EXPECT_EQ(sleeper_.requested(),
              std::vector<std::chrono::milliseconds>(90, std::chrono::milliseconds(1000)));
}

// Both restarts run in the same turn of the loop. Each reports 90, but only one countdown runs,
// which gives 92 reports and 90 sleeps.
TEST_F(Ticker, ARestartWhileRunningKeepsOneTickerGoing) {
    on_loop([this] {
        ticker_->restart(loop_.executor());
        ticker_->restart(loop_.executor());
    });
    wait_until_told(0);
    // Two starts told at 90, then one count down: never two ticks per second.
    EXPECT_EQ(told().size(), 92U);
    EXPECT_EQ(sleeper_.requested().size(), 90U);
}

TEST_F(Ticker, StopsWhenTheScreenIsLeft) {
    // With the hold on, every one-second sleep waits until it is cancelled, so the countdown
    // cannot get past 90 before stop.
    sleeper_.hold(std::chrono::milliseconds(1000), true);  // every second lasts until cancelled
    on_loop([this] { ticker_->restart(loop_.executor()); });
    on_loop([this] { ticker_->stop(); });
    // Gives the loop one more turn after stop before the checks read what was reported.
    on_loop([] {});
    EXPECT_EQ(told(), std::vector<int>{90});
    EXPECT_EQ(ticker_->countdown().seconds_left(), 90);

    // Started again after leaving: a fresh run.
    sleeper_.hold(std::chrono::milliseconds(1000), false);
    on_loop([this] { ticker_->restart(loop_.executor()); });
    wait_until_told(0);
    EXPECT_EQ(told().back(), 0);
}

}  // namespace
}  // namespace corvexa::account
