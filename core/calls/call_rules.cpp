/*
 * Turns call records from the server and call addresses into what the UI shows: a call's kind,
 * room names, participant lists and labels, rows grouped into history days, record changes for
 * each call step, and whether polling for incoming calls is held on a page. The helpers at the top
 * read fields leniently: a missing field or one of the wrong type reads as empty text, false or 0,
 * so a malformed record yields a plain row instead of throwing. call_row builds one row from one
 * record, and history_days sorts records newest first and groups their rows by local day using
 * labels.
 */
#include "calls/call_rules.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <utility>

namespace corvexa::calls {
namespace {

using nlohmann::json;

// Empty text when the value is not an object, or the field is missing or not a string.
std::string text_of(const json& object, std::string_view name) {
    if (!object.is_object()) {
        return {};
    }
    const auto found = object.find(name);
    return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
}

bool flag_of(const json& object, std::string_view name) {
    if (!object.is_object()) {
        return false;
    }
    const auto found = object.find(name);
    return found != object.end() && found->is_boolean() && found->get<bool>();
}

// Any JSON number, integer or floating, is read as a double; anything else reads as 0.
double number_of(const json& object, std::string_view name) {
    if (!object.is_object()) {
        return 0;
    }
    const auto found = object.find(name);
    return found != object.end() && found->is_number() ? found->get<double>() : 0;
}

// An empty string counts as absent, the same as nullopt.
std::optional<std::string> present(const std::optional<std::string>& value) {
    return value && !value->empty() ? value : std::nullopt;
}

// Trims only spaces and tabs; text made of nothing else gives an empty string.
std::string trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) {
        return {};
    }
    const auto last = text.find_last_not_of(" \t");
    return std::string(text.substr(first, last - first + 1));
}

// Splits on commas, trims each piece, and drops empty pieces, the except name and repeats, keeping
// first-seen order: " ann, bob,,ann ,me" with except "me" gives ann and bob. The <= lets the piece
// after the last comma be read; an empty list gives nothing.
std::vector<std::string> split_names(std::string_view list, std::string_view except) {
    std::vector<std::string> names;
    std::size_t start = 0;
    while (start <= list.size()) {
        const auto comma = std::min(list.find(',', start), list.size());
        std::string name = trimmed(list.substr(start, comma - start));
        if (!name.empty() && name != except && std::ranges::find(names, name) == names.end()) {
            names.push_back(std::move(name));
        }
        start = comma + 1;
    }
    return names;
}

std::string joined(const std::vector<std::string>& items, std::string_view separator) {
    std::string out;
    for (const auto& item : items) {
        if (!out.empty()) {
            out += separator;
        }
        out += item;
    }
    return out;
}

// Keeps only entries that are objects with a non-empty username, in their original order.
std::vector<json> participants_of(const json& record) {
    std::vector<json> people;
    if (record.is_object()) {
        const auto found = record.find("participants_users_data");
        if (found != record.end() && found->is_array()) {
            for (const json& person : *found) {
                if (person.is_object() && !text_of(person, "username").empty()) {
                    people.push_back(person);
                }
            }
        }
    }
    return people;
}

api::CallRowAction entry(std::string_view action) {
    return {.action = std::string(action)};
}

}  // namespace

// Writes the fractional part of random_fraction in base 36, at most 11 digits, and drops the first
// five; "0" stands in when nothing is left. For 0.5 the single digit is i, so room_name(1000,
// "ann", 0.5) gives "call_1000_ann_0"; a non-finite fraction also gives the tail "0".
std::string room_name(std::int64_t epoch_milliseconds, std::string_view username,
                      double random_fraction) {
    constexpr std::string_view kDigits = "0123456789abcdefghijklmnopqrstuvwxyz";
    constexpr int kDigitsMade = 11;  // about what a double's fraction holds in base 36
    constexpr std::size_t kSkipped = 5;
    double fraction =
        std::isfinite(random_fraction) ? random_fraction - std::floor(random_fraction) : 0.0;
    std::string digits;
    for (int i = 0; i < kDigitsMade && fraction > 0; ++i) {
        fraction *= 36;
        const auto digit = static_cast<std::size_t>(std::floor(fraction));
        // Clamped to 35 so that a product rounded up to 36 still indexes inside the 36-character
        // table.
        digits += kDigits[std::min<std::size_t>(digit, 35)];
        fraction -= std::floor(fraction);
    }
    std::string tail = digits.size() > kSkipped ? digits.substr(kSkipped) : std::string();
    if (tail.empty()) {
        tail = "0";
    }
    return "call_" + std::to_string(epoch_milliseconds) + "_" + std::string(username) + "_" + tail;
}

// A positive active count wins over every flag; an incoming call is then accepted or missed, and
// an outgoing one dropped or plain. {"active":2,"is_incoming":true} is active.
CallKind call_kind(const json& record) {
    const bool incoming = flag_of(record, "is_incoming");
    if (number_of(record, "active") > 0) {
        return CallKind::active;
    }
    if (incoming) {
        return flag_of(record, "is_accepted") ? CallKind::incoming : CallKind::missed;
    }
    return flag_of(record, "is_dropped") ? CallKind::dropped : CallKind::outgoing;
}

std::string_view kind_name(CallKind kind) {
    switch (kind) {
        case CallKind::active:
            return "active";
        case CallKind::incoming:
            return "incoming";
        case CallKind::missed:
            return "missed";
        case CallKind::outgoing:
            return "outgoing";
        case CallKind::dropped:
            return "dropped";
    }
    // Reached only by a value outside the listed kinds.
    return "outgoing";
}

// Negative input becomes 0 and hours do not wrap: 3725 gives "01:02:05" and 90000 gives
// "25:00:00".
std::string hh_mm_ss(std::int64_t seconds) {
    seconds = std::max<std::int64_t>(seconds, 0);
    std::array<char, 32> out{};
    std::snprintf(out.data(), out.size(), "%02lld:%02lld:%02lld",
                  static_cast<long long>(seconds / 3600), static_cast<long long>(seconds / 60 % 60),
                  static_cast<long long>(seconds % 60));
    return out.data();
}

// Each mode needs crn plus exactly one of from, to or users, each non-empty; any other mix is
// none.
AddressMode address_mode(const CallAddress& address) {
    const bool from = present(address.from).has_value();
    const bool to = present(address.to).has_value();
    const bool crn = present(address.crn).has_value();
    const bool users = present(address.users).has_value();
    if (from && !to && crn && !users) {
        return AddressMode::incoming;
    }
    if (!from && to && crn && !users) {
        return AddressMode::outgoing;
    }
    if (!from && !to && crn && users) {
        return AddressMode::rejoin;
    }
    return AddressMode::none;
}

// The mode guarantees that the field dereferenced holds text; only the rejoin list leaves out the
// caller's own name.
std::vector<std::string> other_participants(const CallAddress& address,
                                            std::string_view own_username) {
    switch (address_mode(address)) {
        case AddressMode::incoming:
            return split_names(*address.from, {});
        case AddressMode::outgoing:
            return split_names(*address.to, {});
        case AddressMode::rejoin:
            return split_names(*address.users, own_username);
        case AddressMode::none:
            break;
    }
    return {};
}

// The full name is used only when both parts are non-empty: {Ann, Lee, ann} and {"", Bo, bob} give
// "Ann Lee, @bob".
std::string participant_label(const std::vector<LabelPerson>& people) {
    std::vector<std::string> names;
    for (const auto& person : people) {
        names.push_back(!person.first_name.empty() && !person.last_name.empty()
                            ? person.first_name + " " + person.last_name
                            : "@" + person.username);
    }
    return joined(names, ", ");
}

// Opening an incoming call changes nothing in the record, so there is no body; closing records the
// duration, with a negative value clamped to 0.
std::optional<json> call_update(CallStep step, std::int64_t duration_seconds) {
    switch (step) {
        case CallStep::open_incoming:
            return std::nullopt;
        case CallStep::accept:
            return json{{"is_accepted", true}, {"is_dropped", false}, {"is_ended", false}};
        case CallStep::decline:
            return json{{"is_accepted", false}, {"is_dropped", true}, {"is_ended", true}};
        case CallStep::cancel:
            return json{{"is_dropped", true}, {"is_ended", true}};
        case CallStep::close:
            return json{{"is_ended", true},
                        {"duration", std::max<std::int64_t>(duration_seconds, 0)}};
    }
    return std::nullopt;
}

// No join time, or a close not after it, gives 0; otherwise the difference, treated as
// milliseconds, rounds half up to seconds, so 1500 gives 2 and 1499 gives 1.
std::int64_t meeting_duration(std::optional<dates::Moment> joined, dates::Moment closed) {
    if (!joined || closed <= *joined) {
        return 0;
    }
    const auto milliseconds = (closed - *joined).count();
    return (milliseconds + 500) / 1000;
}

// Prefix match, so a path such as "/login/code" is held as well.
bool incoming_poll_held(std::string_view path) {
    constexpr std::array<std::string_view, 5> kHeld = {"/splash/", "/login", "/register",
                                                       "/onboarding", "/calls/call"};
    return std::ranges::any_of(
        kHeld, [path](std::string_view prefix) { return path.starts_with(prefix); });
}

// Only the first record is read; its first listed participant is the caller. No participants, no
// room name, or the caller being the user gives nullopt.
std::optional<IncomingCall> incoming_call(const json& answer, std::string_view own_username) {
    if (!answer.is_array() || answer.empty()) {
        return std::nullopt;
    }
    const json& first = answer.front();
    const auto people = participants_of(first);
    const std::string crn = text_of(first, "call_record_name");
    if (people.empty() || crn.empty()) {
        return std::nullopt;
    }
    const std::string caller = text_of(people.front(), "username");
    if (caller == own_username) {
        return std::nullopt;
    }
    return IncomingCall{.from = caller, .crn = crn};
}

api::CallRow call_row(const json& record, std::string_view own_username,
                      const dates::DateLabels& labels, RowMenu menu) {
    const CallKind kind = call_kind(record);
    const auto people = participants_of(record);
    api::CallRow row;
    // The id is copied whatever its JSON type, and is null when the record has none.
    row.call_id = record.is_object() && record.contains("call_id") ? record["call_id"] : json();
    row.room_name = text_of(record, "call_record_name");
    row.kind = std::string(kind_name(kind));
    std::vector<std::string> everyone;
    std::vector<std::string> others;
    for (const json& person : people) {
        api::CallPerson shown{.username = text_of(person, "username"),
                              .fullname = text_of(person, "fullname"),
                              .avatar = text_of(person, "user_avatar"),
                              .is_self = text_of(person, "username") == own_username};
        everyone.push_back(shown.username);
        if (!shown.is_self) {
            others.push_back(shown.username);
            row.others.push_back(shown);
        }
        // In a two-person call the user's own avatar is left out; in any other size every avatar
        // is shown, the user's included.
        if (people.size() != 2 || !shown.is_self) {
            row.avatars.push_back(shown.avatar);
        }
    }
    const double seconds = number_of(record, "call_datetime");
    // The seconds are truncated to an integer, while the label is built from the exact value.
    row.time = static_cast<std::int64_t>(seconds);
    row.time_label = labels.clock(dates::moment_of_seconds(seconds));
    // Missed and active calls get no duration label.
    if (kind != CallKind::missed && kind != CallKind::active) {
        row.duration_label = hh_mm_ss(static_cast<std::int64_t>(number_of(record, "duration")));
    }
    // Only an active call in the history menu offers rejoin, in place of callBack.
    const bool rejoin = menu == RowMenu::history && kind == CallKind::active;
    if (menu == RowMenu::history) {
        row.menu = {entry(rejoin ? "rejoin" : "callBack"), entry("details"), entry("remove"),
                    entry("cancel")};
    } else {
        row.menu = {entry("details"), entry("callBack"), entry("remove"), entry("cancel")};
    }
    // A rejoin route gives the room name and every username, the user's included, matching the
    // rejoin address mode; any other route lists the others in to, matching the outgoing mode.
    if (rejoin) {
        row.route = {.crn = row.room_name, .users = joined(everyone, ",")};
    } else {
        row.route = {.to = joined(others, ",")};
    }
    return row;
}

std::vector<api::CallDay> history_days(const json& records, std::string_view own_username,
                                       const dates::DateLabels& labels) {
    std::vector<json> sorted;
    if (records.is_array()) {
        sorted.assign(records.begin(), records.end());
    }
    // Newest first; a stable sort keeps records with equal times in their input order.
    std::ranges::stable_sort(sorted, [](const json& a, const json& b) {
        return number_of(a, "call_datetime") > number_of(b, "call_datetime");
    });
    std::vector<api::CallDay> days;
    for (const json& record : sorted) {
        const auto moment = dates::moment_of_seconds(number_of(record, "call_datetime"));
        const dates::ZonedFields zoned = labels.zoned(moment);
        std::array<char, 16> day{};
        // The day key is the local date as YYYY-MM-DD; a new group starts whenever it differs from
        // the last group's key.
        std::snprintf(day.data(), day.size(), "%04d-%02d-%02d", zoned.year, zoned.month, zoned.day);
        if (days.empty() || days.back().day != day.data()) {
            days.push_back({.day = day.data(), .label = labels.day_label(moment), .rows = {}});
        }
        days.back().rows.push_back(call_row(record, own_username, labels, RowMenu::history));
    }
    return days;
}

// "all" passes every kind; any other filter must equal the kind's name exactly, such as "missed".
bool passes_filter(CallKind kind, std::string_view filter) {
    return filter == "all" || filter == kind_name(kind);
}

}  // namespace corvexa::calls
