// Service "calls": a call record per meeting room, each participant's history and the calls
// ringing for a user. The caller adds the record (the callees named); every participant updates it
// by the room name. Each participant sees the record from their side: is_incoming unless they
// called, is_accepted their own answer (the caller's: whether anyone answered). A call that ends
// goes out as a frame (a one-element list of the record with its room_name and is_ended) on each
// participant's `call` channel.
#include <cctype>
#include <optional>
#include <string>
#include <vector>

#include "devserver/ops/calls.h"

#include "calls/calls_endpoints.h"
#include "devserver/accounts.h"
#include "devserver/call.h"
#include "devserver/channels.h"
#include "devserver/db.h"
#include "devserver/ops/services.h"
#include "devserver/router.h"
#include "devserver/state.h"

namespace corvexa::devserver {
namespace {

// Names the channel that add_calls_channels registers and that call_ended addresses each
// participant's end-of-call frame to.
constexpr std::string_view kCallChannel = "call";
// A call rings for its callees this long; an older one unanswered is no longer incoming.
constexpr UnixSeconds kRingSeconds = 60;

// Mirrors one calls row; read_call expects the column order of kCallColumns, and the history and
// incoming queries select the same columns.
struct CallRecord {
    std::int64_t id = 0;
    std::string room_name;
    std::int64_t caller_id = 0;
    bool is_dropped = false;
    bool is_ended = false;
    std::int64_t duration = 0;
    UnixSeconds created_at = 0;
};

// Ends with a space so find_call can append its WHERE clause directly.
constexpr std::string_view kCallColumns =
    "SELECT id, room_name, caller_id, is_dropped, is_ended, duration, created_at FROM calls ";

CallRecord read_call(const Statement& statement) {
    return {.id = statement.integer(0),
            .room_name = statement.text(1),
            .caller_id = statement.integer(2),
            .is_dropped = statement.integer(3) != 0,
            .is_ended = statement.integer(4) != 0,
            .duration = statement.integer(5),
            .created_at = statement.integer(6)};
}

// Appends `where` to the column list and binds `value` to its placeholder. Only the first matching
// row is read, and no row gives nullopt. Room names identify a single call because add_record
// refuses a name already in use.
std::optional<CallRecord> find_call(Database& db, std::string_view where, const auto& value) {
    auto statement = db.prepare(std::string(kCallColumns) + std::string(where));
    statement.bind_all(value);
    if (!statement.step()) {
        return std::nullopt;
    }
    return read_call(statement);
}

struct CallParticipant {
    std::int64_t account_id = 0;
    std::string username;
    std::string fullname;
    std::string avatar;
    bool is_accepted = false;
    bool hidden = false;
};

// The caller first, then the callees in the order they were added.
std::vector<CallParticipant> participants_of(Database& db, const CallRecord& call) {
    // ORDER BY (a.id = ?) DESC sorts the caller's row (1) before the others (0), and c.id then
    // keeps the callees in insertion order. The LEFT JOIN keeps participants without a profile,
    // whose avatar becomes empty. TRIM drops the space left when one name part is empty.
    auto statement = db.prepare(
        "SELECT a.id, a.username, TRIM(a.first_name || ' ' || a.last_name), "
        "COALESCE(p.avatar, ''), c.is_accepted, c.hidden "
        "FROM call_participants c JOIN accounts a ON a.id = c.account_id "
        "LEFT JOIN account_profiles p ON p.account_id = a.id "
        "WHERE c.call_id = ? ORDER BY (a.id = ?) DESC, c.id");
    statement.bind_all(call.id, call.caller_id);
    std::vector<CallParticipant> participants;
    while (statement.step()) {
        participants.push_back({.account_id = statement.integer(0),
                                .username = statement.text(1),
                                .fullname = statement.text(2),
                                .avatar = statement.text(3),
                                .is_accepted = statement.integer(4) != 0,
                                .hidden = statement.integer(5) != 0});
    }
    return participants;
}

// Linear search; the pointer points into `participants` and is valid only while that vector lives.
const CallParticipant* participant(const std::vector<CallParticipant>& participants,
                                   std::int64_t account_id) {
    for (const auto& one : participants) {
        if (one.account_id == account_id) {
            return &one;
        }
    }
    return nullptr;
}

// The record as `viewer` sees it.
Json call_json(Database& db, const CallRecord& call, std::int64_t viewer) {
    // Runs one participants query per record, so listing N records costs N extra queries.
    const auto participants = participants_of(db, call);
    Json users = Json::array();
    int answered = 0;
    for (const auto& one : participants) {
        users.push_back(
            {{"username", one.username}, {"user_avatar", one.avatar}, {"fullname", one.fullname}});
        // Only the callees' answers count; the caller's own is_accepted flag is ignored here.
        if (one.account_id != call.caller_id && one.is_accepted) {
            ++answered;
        }
    }
    const bool incoming = viewer != call.caller_id;
    const auto* own = participant(participants, viewer);
    // For a callee this is their own answer, and false if they are not a participant; for the
    // caller it is true once any callee accepted.
    const bool accepted = incoming ? (own != nullptr && own->is_accepted) : answered > 0;
    // Running: not ended and someone answered; the number of people in it.
    const int active = !call.is_ended && answered > 0 ? answered + 1 : 0;
    return {{"call_id", call.id},
            {"call_record_name", call.room_name},
            {"participants_users_data", std::move(users)},
            {"is_incoming", incoming},
            {"is_accepted", accepted},
            {"is_dropped", call.is_dropped},
            {"active", active},
            {"call_datetime", call.created_at},
            {"duration", call.duration}};
}

// The caller's calls, newest first, without those they removed from their history.
std::vector<CallRecord> history_of(Database& db, std::int64_t account_id) {
    // Joins through call_participants, so each call appears once for the user. Hidden rows come
    // from clear and delete_record. c.id DESC orders calls created in the same second.
    auto statement = db.prepare(
        "SELECT c.id, c.room_name, c.caller_id, c.is_dropped, c.is_ended, c.duration, "
        "c.created_at FROM calls c JOIN call_participants p ON p.call_id = c.id "
        "WHERE p.account_id = ? AND p.hidden = 0 ORDER BY c.created_at DESC, c.id DESC");
    statement.bind_all(account_id);
    std::vector<CallRecord> calls;
    while (statement.step()) {
        calls.push_back(read_call(statement));
    }
    return calls;
}

// Renders each record from the viewer's side through call_json, keeping the input order.
Json records_json(Database& db, const std::vector<CallRecord>& calls, std::int64_t viewer) {
    Json list = Json::array();
    for (const auto& call : calls) {
        list.push_back(call_json(db, call, viewer));
    }
    return list;
}

// Replies with the bare list, while search wraps its list in data.
HttpResponse history(Call& call) {
    auto& db = call.state.db;
    return ok(records_json(db, history_of(db, call.signed_in().id), call.signed_in().id));
}

// Both arguments are copies, so lowering them in place leaves the callers' strings alone. tolower
// works byte by byte, so only single-byte letters change case. Example: "Anna Lee" contains "LEE".
bool contains_lowered(std::string text, std::string term) {
    const auto lower = [](std::string& value) {
        for (char& c : value) {
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
    };
    lower(text);
    lower(term);
    return text.find(term) != std::string::npos;
}

// Calls with another participant whose user name or full name contains the term.
HttpResponse search(Call& call) {
    auto& db = call.state.db;
    const auto viewer = call.signed_in().id;
    // A missing search_term becomes empty, and an empty term matches nothing, so the reply is an
    // empty data list.
    const std::string term = call.query("search_term").value_or("");
    std::vector<CallRecord> found;
    for (const auto& record : history_of(db, viewer)) {
        // The viewer's own names never match, and the break adds a record at most once even when
        // several participants match.
        for (const auto& one : participants_of(db, record)) {
            if (one.account_id != viewer && !term.empty() &&
                (contains_lowered(one.username, term) || contains_lowered(one.fullname, term))) {
                found.push_back(record);
                break;
            }
        }
    }
    return ok({{"data", records_json(db, found, viewer)}});
}

HttpResponse clear(Call& call) {
    // Hides every history row of the user at once; the call records and the other participants'
    // rows stay as they are.
    call.state.db.execute("UPDATE call_participants SET hidden = 1 WHERE account_id = ?",
                          call.signed_in().id);
    return ok(Json::object());
}

// A call the caller took part in, by {call_id}; 404 otherwise.
CallRecord own_call(Call& call) {
    auto& db = call.state.db;
    // A missing id and a call the user is not part of both end in the same 404.
    auto record = find_call(db, "WHERE id = ?", call.id_param("call_id"));
    if (!record || participant(participants_of(db, *record), call.signed_in().id) == nullptr) {
        throw not_found();
    }
    return std::move(*record);
}

HttpResponse call_record(Call& call) {
    return ok(call_json(call.state.db, own_call(call), call.signed_in().id));
}

HttpResponse delete_record(Call& call) {
    // own_call has already checked participation, so the update finds the user's row; only that
    // user's history loses the call.
    const auto record = own_call(call);
    call.state.db.execute(
        "UPDATE call_participants SET hidden = 1 WHERE call_id = ? AND account_id = ?", record.id,
        call.signed_in().id);
    return ok(Json::object());
}

HttpResponse add_record(Call& call) {
    auto& db = call.state.db;
    const Account& caller = call.signed_in();
    const auto room_name = required_string(call, "call_record_name");
    if (room_name.empty()) {
        throw bad_request("call_record_name", "This field may not be blank.");
    }
    // Room names are how update and add_callees find a call, so a second call with the same name
    // is refused.
    if (find_call(db, "WHERE room_name = ?", room_name)) {
        throw bad_request("call_record_name", "A call with this room name exists.");
    }
    const auto& body = body_object(call);
    const auto names = body.find("participants");
    // participants must be a non-empty array of usernames. An array holding only the caller passes
    // this check and yields a call with no callees.
    if (names == body.end() || !names->is_array() || names->empty()) {
        throw bad_request("participants", "A call needs someone to call.");
    }
    std::vector<std::int64_t> callees;
    // All names are checked before anything is written, so one unknown or non-string entry leaves
    // the database unchanged.
    for (const auto& name : *names) {
        if (!name.is_string()) {
            throw bad_request("participants", "Not a valid string.");
        }
        const auto account = find_account_by_username(db, name.get<std::string>());
        if (!account) {
            throw bad_request("participants",
                              "No account has the username " + name.get<std::string>() + ".");
        }
        // The caller's row is inserted separately below, so a caller who names themselves is
        // skipped here.
        if (account->id != caller.id) {
            callees.push_back(account->id);
        }
    }
    // The call row and all its participant rows are written in one transaction and committed
    // together.
    Transaction transaction(db);
    db.execute("INSERT INTO calls (room_name, caller_id, created_at) VALUES (?, ?, ?)", room_name,
               caller.id, unix_now());
    // Read right after the calls insert, before the participant inserts change the last inserted
    // id.
    const auto call_id = db.last_insert_id();
    db.execute("INSERT INTO call_participants (call_id, account_id) VALUES (?, ?)", call_id,
               caller.id);
    // A username listed twice yields the same id twice; INSERT OR IGNORE skips an insert that
    // would break a table constraint instead of failing.
    for (const auto callee : callees) {
        db.execute("INSERT OR IGNORE INTO call_participants (call_id, account_id) VALUES (?, ?)",
                   call_id, callee);
    }
    transaction.commit();
    return created(Json::object());
}

// Absent and null both mean leave the value unchanged; any other non-boolean value is a 400 naming
// the field.
std::optional<bool> optional_flag(const Call& call, std::string_view name) {
    const auto& body = body_object(call);
    const auto found = body.find(name);
    if (found == body.end() || found->is_null()) {
        return std::nullopt;
    }
    if (!found->is_boolean()) {
        throw bad_request(name, "Must be a valid boolean.");
    }
    return found->get<bool>();
}

// Tells every participant that the call ended.
void call_ended(State& state, const CallRecord& record) {
    // Each participant, the caller included, gets a frame built from their own side, so
    // is_incoming and is_accepted differ per recipient.
    for (const auto& one : participants_of(state.db, record)) {
        Json frame = call_json(state.db, record, one.account_id);
        frame["room_name"] = record.room_name;
        frame["is_ended"] = true;
        state.channels.send_to_account(kCallChannel, one.account_id, Json::array({frame}));
    }
}

// By the room name, from any participant: is_accepted is the caller's own answer; is_dropped,
// is_ended and duration are the call's. An ended call stays ended.
HttpResponse update(Call& call) {
    auto& db = call.state.db;
    const auto viewer = call.signed_in().id;
    // Looks the call up by the room name in the path, not by id; a non-participant gets the same
    // 404 as a missing room.
    auto record = find_call(db, "WHERE room_name = ?", call.param("call_record_name"));
    if (!record || participant(participants_of(db, *record), viewer) == nullptr) {
        throw not_found();
    }
    // Every field is validated before the transaction starts, so a bad value writes nothing.
    const auto accepted = optional_flag(call, "is_accepted");
    const auto dropped = optional_flag(call, "is_dropped");
    const auto ended = optional_flag(call, "is_ended");
    const auto& body = body_object(call);
    std::optional<std::int64_t> duration;
    if (const auto found = body.find("duration"); found != body.end() && !found->is_null()) {
        // Negative values and non-integers such as 12.5 are refused.
        if (!found->is_number_integer() || found->get<std::int64_t>() < 0) {
            throw bad_request("duration", "A valid integer is required.");
        }
        duration = found->get<std::int64_t>();
    }
    // Captured before the writes so that the end-of-call frames go out only when the call changes
    // from running to ended.
    const bool was_ended = record->is_ended;
    Transaction transaction(db);
    // Only the signed-in user's own participant row changes.
    if (accepted) {
        db.execute(
            "UPDATE call_participants SET is_accepted = ? WHERE call_id = ? AND "
            "account_id = ?",
            *accepted ? 1 : 0, record->id, viewer);
    }
    // Once the call had ended before this request, is_dropped no longer changes.
    if (dropped && !was_ended) {
        db.execute("UPDATE calls SET is_dropped = ? WHERE id = ?", *dropped ? 1 : 0, record->id);
    }
    // is_ended can only be set; a false value is ignored.
    if (ended && *ended) {
        db.execute("UPDATE calls SET is_ended = 1 WHERE id = ?", record->id);
    }
    if (duration) {
        // MAX keeps the largest value any participant reported. With 40 stored, a report of 30
        // leaves 40 and a report of 55 makes 55.
        db.execute("UPDATE calls SET duration = MAX(duration, ?) WHERE id = ?", *duration,
                   record->id);
    }
    transaction.commit();
    // Read again after the commit so that the frames carry the values just written.
    record = find_call(db, "WHERE id = ?", record->id);
    // A second is_ended true finds was_ended already set, so the frames are not sent again.
    if (!was_ended && record->is_ended) {
        call_ended(call.state, *record);
    }
    return ok(Json::object());
}

// Calls ringing for the caller: not theirs, not ended or dropped, not answered, recent.
HttpResponse incoming(Call& call) {
    auto& db = call.state.db;
    const auto viewer = call.signed_in().id;
    auto statement = db.prepare(
        "SELECT c.id, c.room_name, c.caller_id, c.is_dropped, c.is_ended, c.duration, "
        "c.created_at FROM calls c JOIN call_participants p ON p.call_id = c.id "
        "WHERE p.account_id = ? AND c.caller_id <> ? AND p.is_accepted = 0 AND c.is_ended = 0 "
        "AND c.is_dropped = 0 AND c.created_at >= ? ORDER BY c.created_at DESC, c.id DESC");
    // The viewer id fills both the participant placeholder and the not-the-caller placeholder.
    // With unix_now() at 1000 the cutoff is 940, so a call created at 939 no longer rings.
    statement.bind_all(viewer, viewer, unix_now() - kRingSeconds);
    std::vector<CallRecord> calls;
    while (statement.step()) {
        calls.push_back(read_call(statement));
    }
    return ok(records_json(db, calls, viewer));
}

}  // namespace

void add_callees(Database& db, std::int64_t sender_id, const std::string& room_name,
                 const std::vector<std::string>& usernames) {
    // Every failed condition returns silently, with nothing written.
    const auto record = find_call(db, "WHERE room_name = ?", room_name);
    if (!record || record->is_ended ||
        participant(participants_of(db, *record), sender_id) == nullptr) {
        return;
    }
    // Unknown usernames are skipped, not refused; someone already in the call is left to INSERT OR
    // IGNORE.
    for (const std::string& name : usernames) {
        if (const auto account = find_account_by_username(db, name)) {
            db.execute(
                "INSERT OR IGNORE INTO call_participants (call_id, account_id) VALUES (?, ?)",
                record->id, account->id);
        }
    }
}

// All eight routes are registered with Access::bearer, and each handler reads the user from
// call.signed_in().
void add_calls_routes(Router& router) {
    using namespace calls;
    router.add({
        route_of(kCallHistory, Access::bearer, history),
        route_of(kSearchCallHistory, Access::bearer, search),
        route_of(kClearCallHistory, Access::bearer, clear),
        route_of(kAddCallRecord, Access::bearer, add_record),
        route_of(kUpdateCall, Access::bearer, update),
        route_of(kCallRecord, Access::bearer, call_record),
        route_of(kDeleteCallRecord, Access::bearer, delete_record),
        route_of(kIncomingCalls, Access::bearer, incoming),
    });
}

void add_calls_channels(ChannelRegistry& channels) {
    channels.add({.name = std::string(kCallChannel)});
}

}  // namespace corvexa::devserver
