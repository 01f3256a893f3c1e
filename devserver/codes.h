// One-time codes the devserver "sends" (it sends nothing: the code goes to its own log and to
// /dev/codes, so developers and tests can sign in).
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "devserver/responses.h"

namespace corvexa::devserver {

struct OneTimeCode {
    std::string destination;  // phone number or e-mail address
    std::string purpose;      // e.g. "sign-in"
    std::string code;
    std::chrono::system_clock::time_point time;
};

class OneTimeCodes {
  public:
    // Keeps the code and writes one line with it to standard error.
    void add(OneTimeCode code);
    [[nodiscard]] Json to_json() const;

  private:
    std::vector<OneTimeCode> codes_;
};

}  // namespace corvexa::devserver
