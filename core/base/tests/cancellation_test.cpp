/*
 * Tests CancellationScope: actions run on cancel unless their registration was released, copies
 * share one cancel state, registering after cancel runs at once, and children follow only their
 * parent.
 */
#include "base/cancellation.h"

#include <gtest/gtest.h>

#include <vector>

namespace corvexa {
namespace {

TEST(CancellationScope, RunsLiveActionsOnceAndSkipsReleasedOnes) {
    CancellationScope scope;
    std::vector<int> ran;
    const CancelRegistration first = scope.on_cancel([&] { ran.push_back(1); });
    {
        // Destroyed at the end of this block, so action 2 is released before any cancel.
        const CancelRegistration released = scope.on_cancel([&] { ran.push_back(2); });
    }
    const CancelRegistration third = scope.on_cancel([&] { ran.push_back(3); });

    // The copy shares the scope's state: cancelling both still runs each live action once, giving
    // {1, 3}.
    CancellationScope copy = scope;
    copy.cancel();
    scope.cancel();

    EXPECT_TRUE(scope.cancelled());
    EXPECT_EQ(ran, (std::vector<int>{1, 3}));
}

TEST(CancellationScope, RegistrationAfterCancelRunsAtOnce) {
    CancellationScope scope;
    scope.cancel();
    bool ran = false;
    const CancelRegistration late = scope.on_cancel([&] { ran = true; });
    EXPECT_TRUE(ran);
}

TEST(CancellationScope, ChildFollowsParentButNotTheOtherWay) {
    CancellationScope parent;
    CancellationScope child = parent.child();
    CancellationScope sibling = parent.child();
    bool child_action = false;
    const CancelRegistration registration = child.on_cancel([&] { child_action = true; });

    sibling.cancel();
    EXPECT_FALSE(parent.cancelled());
    EXPECT_FALSE(child.cancelled());

    parent.cancel();
    EXPECT_TRUE(child.cancelled());
    EXPECT_TRUE(child_action);
}

TEST(CancellationScope, ActionMayReleaseAnotherRegistrationWhileCancelling) {
    CancellationScope scope;
    CancelRegistration second;
    int ran = 0;
    const CancelRegistration first = scope.on_cancel([&] {
        ++ran;
        // Releases the other registration while cancel is running; the test requires only that
        // cancel finishes after running at least this action.
        second = CancelRegistration{};
    });
    second = scope.on_cancel([&] { ++ran; });
    scope.cancel();
    EXPECT_GE(ran, 1);
}

}  // namespace
}  // namespace corvexa
