// One-time codes the devserver "sends" (it sends nothing: the code goes to its own log and to
// /dev/codes, so developers and tests can sign in), and the verification challenges they belong
// to. A challenge is named by its `verify_id`, expires, allows a few wrong codes and is used up by
// the right one.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "devserver/clock.h"
#include "devserver/responses.h"

namespace corvexa::devserver {

class Database;

struct OneTimeCode {
    std::string destination;  // phone number or e-mail address
    std::string purpose;      // e.g. "sign-in"
    std::string code;
    std::chrono::system_clock::time_point time;
    std::string verify_id;  // the challenge the code answers (empty for none)
};

class OneTimeCodes {
  public:
    // Keeps the code and writes one line with it to standard error.
    void add(OneTimeCode code);
    [[nodiscard]] Json to_json() const;

  private:
    std::vector<OneTimeCode> codes_;
};

// What a challenge is for; a code only answers a challenge of the purpose the route expects.
namespace purpose {
inline constexpr std::string_view kSignInEmail = "sign-in-email";
inline constexpr std::string_view kSignInPhone = "sign-in-phone";
inline constexpr std::string_view kRegistration = "registration";
inline constexpr std::string_view kExtraEmail = "extra-email";
inline constexpr std::string_view kExtraPhone = "extra-phone";
inline constexpr std::string_view kMainEmail = "main-email";
inline constexpr std::string_view kMainPhone = "main-phone";
}  // namespace purpose

inline constexpr std::chrono::seconds kCodeLifetime{600};
inline constexpr int kCodeAttempts = 5;
inline constexpr std::size_t kCodeLength = 6;

struct Challenge {
    std::string verify_id;
    std::string purpose;
    std::string destination;
    Json payload;  // what the route needs once the code is confirmed (an object)
    std::string code;
    UnixSeconds expires_at = 0;
    int attempts_left = 0;
};

// A code of kCodeLength upper-case letters and digits (no 0/O or 1/I).
[[nodiscard]] std::string new_code();

// Stores a new challenge with a fresh verify_id and code, valid for kCodeLifetime from `now`.
Challenge start_challenge(Database& db, std::string_view purpose, std::string_view destination,
                          const Json& payload, UnixSeconds now);

struct State;

// start_challenge, then "sends" its code: the log line and /dev/codes.
Challenge send_challenge(State& state, std::string_view purpose, std::string_view destination,
                         const Json& payload = Json::object());

// A live challenge of that purpose; nothing when unknown, used up or expired.
[[nodiscard]] std::optional<Challenge> find_challenge(Database& db, std::string_view verify_id,
                                                      std::string_view purpose, UnixSeconds now);

// Removes a challenge (replaced by a new one, or used).
void drop_challenge(Database& db, std::string_view verify_id);

enum class CodeCheck {
    accepted,   // the challenge is used up; its payload is valid
    wrong,      // one attempt fewer (the last wrong attempt ends the challenge)
    not_found,  // unknown, of another purpose, expired or out of attempts
};

struct Redeemed {
    CodeCheck check = CodeCheck::not_found;
    std::optional<Challenge> challenge;  // set when accepted
};

// Checks `code` against the challenge (exact match: codes are upper case).
Redeemed redeem_challenge(Database& db, std::string_view verify_id, std::string_view purpose,
                          std::string_view code, UnixSeconds now);

}  // namespace corvexa::devserver
