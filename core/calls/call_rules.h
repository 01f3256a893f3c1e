// The rules of calls apart from I/O: the room name, the call type of a record, the call screen's
// address modes, the update each step of a call sends, the participant label, the incoming-call
// poll's decisions, and the history's rows grouped by the day in the user's zone.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "contract/calls.h"
#include "dates/date_labels.h"

namespace corvexa::calls {

namespace api = contract::calls;

// "call_" + milliseconds since the epoch + "_" + the caller + "_" + a short lower-case base-36
// text: the base-36 digits of `random_fraction` (in [0, 1)) from the sixth digit on.
[[nodiscard]] std::string room_name(std::int64_t epoch_milliseconds, std::string_view username,
                                    double random_fraction);

enum class CallKind { active, incoming, missed, outgoing, dropped };

// From a call record, in this order: active > 0; incoming and accepted; incoming not accepted
// (missed); outgoing not dropped; outgoing dropped.
[[nodiscard]] CallKind call_kind(const nlohmann::json& record);
[[nodiscard]] std::string_view kind_name(CallKind kind);

// Seconds as hh:mm:ss, two digits each at least: 3725 -> "01:02:05".
[[nodiscard]] std::string hh_mm_ss(std::int64_t seconds);

// The call screen's address query; an empty value counts as absent.
struct CallAddress {
    std::optional<std::string> from;
    std::optional<std::string> to;
    std::optional<std::string> crn;
    std::optional<std::string> users;
};

enum class AddressMode { incoming, outgoing, rejoin, none };

// incoming: from and crn only; outgoing: to and crn only; rejoin: crn and users only; any other
// combination none (the screen goes to /calls).
[[nodiscard]] AddressMode address_mode(const CallAddress& address);

// The other participants the address names: the caller (incoming), the callees (outgoing) or the
// users but `own_username` (rejoin); each name trimmed, empty ones and repeats dropped.
[[nodiscard]] std::vector<std::string> other_participants(const CallAddress& address,
                                                          std::string_view own_username);

// A participant for the header label: first and last name when both are known.
struct LabelPerson {
    std::string username;
    std::string first_name;
    std::string last_name;
};

// "First Last" when both are known, else "@" + user name, joined with ", ".
[[nodiscard]] std::string participant_label(const std::vector<LabelPerson>& people);

// What a step of the call screen sends as the call update; nothing when it sends none. Opening
// the ringing view sends nothing (the call is accepted only when the user accepts); cancelling an
// outgoing call never marks it accepted; closing the meeting sends the duration.
enum class CallStep { open_incoming, accept, decline, cancel, close };
[[nodiscard]] std::optional<nlohmann::json> call_update(CallStep step,
                                                        std::int64_t duration_seconds = 0);

// The meeting's duration in whole seconds (rounded) from the join to the close; 0 without a join.
[[nodiscard]] std::int64_t meeting_duration(std::optional<dates::Moment> joined,
                                            dates::Moment closed);

// The incoming-call poll is held on these paths (sign-in, onboarding and the call screen).
[[nodiscard]] bool incoming_poll_held(std::string_view path);

struct IncomingCall {
    std::string from;
    std::string crn;
    bool operator==(const IncomingCall&) const = default;
};

// The call to open from the poll's answer: its first record, when its first participant is not
// the user.
[[nodiscard]] std::optional<IncomingCall> incoming_call(const nlohmann::json& answer,
                                                        std::string_view own_username);

// One record as a row. The history's menu starts with rejoin (a running call) or callBack; the
// search's has details first.
enum class RowMenu { history, search };
[[nodiscard]] api::CallRow call_row(const nlohmann::json& record, std::string_view own_username,
                                    const dates::DateLabels& labels, RowMenu menu);

// The records newest first, grouped by their calendar day in the shown zone.
[[nodiscard]] std::vector<api::CallDay> history_days(const nlohmann::json& records,
                                                     std::string_view own_username,
                                                     const dates::DateLabels& labels);

// Whether a record's type passes the search's filter ("all" passes every one).
[[nodiscard]] bool passes_filter(CallKind kind, std::string_view filter);

}  // namespace corvexa::calls
