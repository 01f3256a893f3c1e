#include "big_stack_thread.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <array>
#include <thread>

namespace corvexa::host {
namespace {

std::size_t current_stack_size() {
    pthread_attr_t attributes;
    EXPECT_EQ(pthread_getattr_np(pthread_self(), &attributes), 0);
    std::size_t size = 0;
    pthread_attr_getstacksize(&attributes, &size);
    pthread_attr_destroy(&attributes);
    return size;
}

TEST(BigStackThread, RunsWorkOnAnotherThreadWithTheRequestedStackAndJoins) {
    std::size_t seen_stack = 0;
    std::thread::id seen_thread;
    const auto outcome = run_on_big_stack(kContextStackSize, [&] {
        seen_stack = current_stack_size();
        seen_thread = std::this_thread::get_id();
    });
    EXPECT_EQ(outcome, BigStackOutcome::Ran);
    EXPECT_GE(seen_stack, kContextStackSize);
    EXPECT_NE(seen_thread, std::this_thread::get_id());
}

TEST(BigStackThread, UsesTheStackForDeepWork) {
    // 6 MiB of locals would overflow a default 8 MiB main stack only barely, but it must fit here
    // with room to spare; a smaller stack would crash.
    bool finished = false;
    run_on_big_stack(kContextStackSize, [&] {
        std::array<char, std::size_t{6} * 1024 * 1024> big{};
        big.back() = 1;
        finished = big.back() == 1;
    });
    EXPECT_TRUE(finished);
}

TEST(BigStackThread, ReportsAThreadThatCannotBeCreated) {
    bool ran = false;
    const auto outcome = run_on_big_stack(1, [&] { ran = true; });
    EXPECT_EQ(outcome, BigStackOutcome::ThreadNotCreated);
    EXPECT_FALSE(ran);
}

}  // namespace
}  // namespace corvexa::host
