/*
 * Stores verification challenges in the verifications table and hands out the one-time codes that
 * answer them. start_challenge purges expired rows and inserts a new one with a random verify_id
 * and code. send_challenge also records the code in the state's OneTimeCodes, which logs it and
 * lists it as JSON. find_challenge returns only rows that are unexpired and have attempts left,
 * and redeem_challenge builds on it: a wrong code costs an attempt, and the right one deletes the
 * row and returns its payload.
 */
#include "devserver/codes.h"

#include <openssl/rand.h>

#include <array>
#include <stdexcept>

#include "devserver/db.h"
#include "devserver/log.h"
#include "devserver/request_log.h"
#include "devserver/state.h"
#include "devserver/tokens.h"

namespace corvexa::devserver {
namespace {

// 32 characters, so a random byte maps onto them without bias.
constexpr std::string_view kCodeAlphabet = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";
// With 32 symbols, byte % 32 keeps the low five bits, so each symbol comes from exactly 8 of the
// 256 byte values.
static_assert(256 % kCodeAlphabet.size() == 0);

// The strict expires_at > now matches the purge's expires_at <= now: with now = 1000 a challenge
// lives until 1600 and is gone at 1600 itself.
constexpr std::string_view kSelectChallenge =
    "SELECT verify_id, purpose, destination, payload, code, expires_at, attempts_left "
    "FROM verifications WHERE verify_id = ? AND purpose = ? AND expires_at > ? "
    "AND attempts_left > 0";

Challenge read_challenge(const Statement& statement) {
    // Column indices follow the SELECT list of kSelectChallenge; a stored payload that fails to
    // parse comes back as a discarded value instead of throwing.
    return Challenge{.verify_id = statement.text(0),
                     .purpose = statement.text(1),
                     .destination = statement.text(2),
                     .payload = Json::parse(statement.text(3), nullptr, false),
                     .code = statement.text(4),
                     .expires_at = statement.integer(5),
                     .attempts_left = static_cast<int>(statement.integer(6))};
}

}  // namespace

void OneTimeCodes::add(OneTimeCode code) {
    // A test tool: its codes are meant to be read, from here or from /dev/codes.
    log_line("one-time code for " + code.destination + " (" + code.purpose + "): " + code.code);
    // Codes are kept in insertion order and never removed.
    codes_.push_back(std::move(code));
}

Json OneTimeCodes::to_json() const {
    Json list = Json::array();
    for (const auto& code : codes_) {
        list.push_back({{"destination", code.destination},
                        {"purpose", code.purpose},
                        {"code", code.code},
                        {"verify_id", code.verify_id},
                        {"time", iso_utc(code.time)}});
    }
    return list;
}

std::string new_code() {
    std::array<unsigned char, kCodeLength> bytes{};
    // RAND_bytes returns 1 only on success, so a code is never built from unfilled bytes.
    if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1) {
        throw std::runtime_error("no random bytes for a code");
    }
    std::string code;
    for (const unsigned char byte : bytes) {
        code.push_back(kCodeAlphabet[byte % kCodeAlphabet.size()]);
    }
    return code;
}

Challenge start_challenge(Database& db, std::string_view purpose, std::string_view destination,
                          const Json& payload, UnixSeconds now) {
    // Expired challenges are of no use to anyone: forget them as new ones come.
    db.execute("DELETE FROM verifications WHERE expires_at <= ?", now);
    // expires_at is now plus kCodeLifetime in seconds, and attempts_left starts at kCodeAttempts.
    Challenge challenge{.verify_id = new_token(),
                        .purpose = std::string(purpose),
                        .destination = std::string(destination),
                        .payload = payload,
                        .code = new_code(),
                        .expires_at = now + kCodeLifetime.count(),
                        .attempts_left = kCodeAttempts};
    db.execute(
        "INSERT INTO verifications "
        "(verify_id, purpose, destination, payload, code, expires_at, attempts_left) "
        "VALUES (?, ?, ?, ?, ?, ?, ?)",
        challenge.verify_id, challenge.purpose, challenge.destination, challenge.payload.dump(),
        challenge.code, challenge.expires_at, challenge.attempts_left);
    return challenge;
}

Challenge send_challenge(State& state, std::string_view purpose, std::string_view destination,
                         const Json& payload) {
    // The same call stores the challenge and fixes its expiry; the recorded time is when the code
    // was issued.
    auto challenge = start_challenge(state.db, purpose, destination, payload, unix_now());
    state.codes.add(OneTimeCode{.destination = challenge.destination,
                                .purpose = challenge.purpose,
                                .code = challenge.code,
                                .time = std::chrono::system_clock::now(),
                                .verify_id = challenge.verify_id});
    return challenge;
}

std::optional<Challenge> find_challenge(Database& db, std::string_view verify_id,
                                        std::string_view purpose, UnixSeconds now) {
    auto statement = db.prepare(kSelectChallenge);
    statement.bind_all(verify_id, purpose, now);
    if (!statement.step()) {
        return std::nullopt;
    }
    return read_challenge(statement);
}

void drop_challenge(Database& db, std::string_view verify_id) {
    db.execute("DELETE FROM verifications WHERE verify_id = ?", verify_id);
}

Redeemed redeem_challenge(Database& db, std::string_view verify_id, std::string_view purpose,
                          std::string_view code, UnixSeconds now) {
    auto challenge = find_challenge(db, verify_id, purpose, now);
    // Unknown, expired, of another purpose or out of attempts: the default Redeemed, not_found
    // with no challenge.
    if (!challenge) {
        return {};
    }
    if (challenge->code != code) {
        // With kCodeAttempts = 5 the counter goes 5, 4, 3, 2, 1 over four wrong codes. The fifth
        // wrong code meets attempts_left 1 and deletes the row, so a later right code finds
        // nothing.
        if (challenge->attempts_left <= 1) {
            drop_challenge(db, verify_id);
        } else {
            db.execute(
                "UPDATE verifications SET attempts_left = attempts_left - 1 WHERE verify_id = ?",
                verify_id);
        }
        return {.check = CodeCheck::wrong};
    }
    // The row is deleted before returning, so the same code cannot be redeemed twice.
    drop_challenge(db, verify_id);
    return {.check = CodeCheck::accepted, .challenge = std::move(challenge)};
}

}  // namespace corvexa::devserver
