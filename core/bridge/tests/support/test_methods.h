// Bridge methods with known behaviour, for the tests:
//   test.fail      -> Error{404, "chat not found", {"error":"missing"}}
//   test.nothing   -> NoResult
//   test.throw     -> throws std::runtime_error
//   test.wait      -> sleeps 60 s with its scope; records "wait started" then "wait cancelled"
//                     or "wait elapsed"
//   test.stubborn  -> like test.wait but answers "done anyway" when cancelled
//   test.bad_utf8  -> answers a string that is not valid UTF-8
// plus the built-in methods.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "bridge/method_registry.h"

namespace corvexa::bridge::test_support {

// What handlers did, readable from any thread.
class EventLog {
  public:
    void record(std::string event);
    // True when `event` was recorded within `timeout`.
    bool wait_for(const std::string& event, std::chrono::milliseconds timeout);
    [[nodiscard]] std::vector<std::string> events() const;

  private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::string> events_;
};

void add_test_methods(MethodRegistry& registry, EventLog& log);

}  // namespace corvexa::bridge::test_support
