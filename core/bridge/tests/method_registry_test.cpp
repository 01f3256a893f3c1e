/*
 * Tests MethodRegistry. Built-in and added methods are found only by their exact name, and names()
 * lists them sorted. add() throws invalid_argument for a name not of the form area.verb, for a
 * duplicate and for an empty handler.
 */
#include "base/asio.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "bridge/builtin_methods.h"
#include "bridge/method_registry.h"

namespace corvexa::bridge {
namespace {

using nlohmann::json;

// A handler that ignores its input and answers NoResult, used only as something to register.
Task<Result<json>> answer_nothing(json /*params*/, CancellationScope /*scope*/) {
    co_return NoResult{};
}

TEST(MethodRegistry, FindsWhatWasAdded) {
    MethodRegistry registry;
    add_builtin_methods(registry);
    // add() returns the registry, so calls chain. A name with more than one dot, as here, is
    // accepted.
    registry.add("store.get", answer_nothing).add("messaging.chat_list.open", answer_nothing);
    EXPECT_NE(registry.find("bridge.ping"), nullptr);
    EXPECT_NE(registry.find("store.get"), nullptr);
    EXPECT_EQ(registry.find("store.put"), nullptr);
    EXPECT_EQ(registry.find("store"), nullptr);
    EXPECT_EQ(registry.names(),
              (std::vector<std::string>{"bridge.ping", "messaging.chat_list.open", "store.get"}));
}

TEST(MethodRegistry, RefusesNamesThatAreNotAreaDotVerb) {
    // Refused: empty parts, no dot, a space, a slash and the reserved cancel method.
    for (const char* name : {"", "ping", ".get", "store.", "store..get", "$/cancelRequest",
                             "store.get now", "rpc/x"}) {
        MethodRegistry registry;
        EXPECT_THROW(registry.add(name, answer_nothing), std::invalid_argument) << name;
    }
}

TEST(MethodRegistry, RefusesADuplicateAndAnEmptyHandler) {
    MethodRegistry registry;
    registry.add("store.get", answer_nothing);
    EXPECT_THROW(registry.add("store.get", answer_nothing), std::invalid_argument);
    EXPECT_THROW(registry.add("store.put", MethodHandler()), std::invalid_argument);
}

}  // namespace
}  // namespace corvexa::bridge
