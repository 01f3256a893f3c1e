/*
 * Issues, checks, rotates and expires bearer tokens kept in the tokens table by hash and kind.
 * new_token draws 32 random bytes and base64url-encodes them. token_hash is the only form that is
 * written or looked up. issue_session_tokens stores an access and a refresh row and links both to
 * a session. rotate_refresh_token deletes a live refresh row and issues a new pair inside one
 * Transaction.
 */
#include "devserver/tokens.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <array>
#include <stdexcept>

#include "devserver/db.h"
#include "devserver/sessions.h"

namespace corvexa::devserver {
namespace {

// 32 bytes are 256 bits: 42 full six-bit characters plus one for the last 4 bits, so each token is
// 43 characters long.
constexpr std::size_t kTokenBytes = 32;
constexpr std::string_view kAccess = "access";
constexpr std::string_view kRefresh = "refresh";

// Emits no '=' padding. Example: the single byte 0xFF gives '_' from its top six bits, then
// (0xFF<<4)&0x3F = 48, which is 'w', so the result is "_w". bits never needs more than 13 low
// bits, so overflow of the upper bits is harmless.
std::string base64url(const unsigned char* data, std::size_t size) {
    constexpr std::string_view kAlphabet =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    std::string text;
    std::uint32_t bits = 0;
    int bit_count = 0;
    for (std::size_t i = 0; i < size; ++i) {
        bits = (bits << 8U) | data[i];
        bit_count += 8;
        while (bit_count >= 6) {
            bit_count -= 6;
            text.push_back(kAlphabet[(bits >> static_cast<unsigned>(bit_count)) & 0x3FU]);
        }
    }
    if (bit_count > 0) {
        text.push_back(kAlphabet[(bits << static_cast<unsigned>(6 - bit_count)) & 0x3FU]);
    }
    return text;
}

// The expiry test is strict: a row whose expires_at equals now is already dead. Only the first
// matching row's account is returned.
std::optional<std::int64_t> live_token_account(Database& db, std::string_view kind,
                                               std::string_view token, UnixSeconds now) {
    auto statement =
        db.prepare("SELECT account_id FROM tokens WHERE hash = ? AND kind = ? AND expires_at > ?");
    statement.bind_all(token_hash(token), kind, now);
    if (!statement.step()) {
        return std::nullopt;
    }
    return statement.integer(0);
}

}  // namespace

std::string new_token() {
    std::array<unsigned char, kTokenBytes> bytes{};
    // RAND_bytes reports success only as 1, so any other result throws rather than yielding a weak
    // token.
    if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1) {
        throw std::runtime_error("no random bytes for a token");
    }
    return base64url(bytes.data(), bytes.size());
}

std::string token_hash(std::string_view token) {
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int size = 0;
    // SHA-256 sets size to 32, giving 64 hex characters. A byte of 0xA7, for example, becomes
    // "a7".
    if (EVP_Digest(token.data(), token.size(), digest.data(), &size, EVP_sha256(), nullptr) != 1) {
        throw std::runtime_error("SHA-256 failed");
    }
    constexpr std::string_view kHex = "0123456789abcdef";
    std::string hex;
    hex.reserve(static_cast<std::size_t>(size) * 2);
    for (unsigned int i = 0; i < size; ++i) {
        hex.push_back(kHex[digest[i] >> 4U]);
        hex.push_back(kHex[digest[i] & 0x0FU]);
    }
    return hex;
}

// Only hashes reach the table, so the returned plaintext pair is the one chance to read them. Each
// expiry is now + lifetime; for example, with the default 300 s, access rows live until now + 300.
TokenPair issue_session_tokens(Database& db, std::int64_t account_id, std::int64_t session_id,
                               const TokenLifetimes& lifetimes, UnixSeconds now) {
    TokenPair pair{.access = new_token(), .refresh = new_token()};
    constexpr std::string_view kInsert =
        "INSERT INTO tokens (hash, kind, account_id, expires_at) VALUES (?, ?, ?, ?)";
    db.execute(kInsert, token_hash(pair.access), kAccess, account_id,
               now + lifetimes.access.count());
    db.execute(kInsert, token_hash(pair.refresh), kRefresh, account_id,
               now + lifetimes.refresh.count());
    link_token(db, pair.access, session_id);
    link_token(db, pair.refresh, session_id);
    return pair;
}

TokenPair issue_tokens(Database& db, std::int64_t account_id, const TokenLifetimes& lifetimes,
                       UnixSeconds now) {
    // Each call opens a new session, so calling it repeatedly accumulates sessions.
    const auto session = open_session(
        db, account_id, {.name = "devserver", .ip = std::string(kSessionAddress)}, now);
    return issue_session_tokens(db, account_id, session.id, lifetimes, now);
}

std::optional<std::int64_t> access_token_account(Database& db, std::string_view token,
                                                 UnixSeconds now) {
    auto account = live_token_account(db, kAccess, token, now);
    if (account) {
        // Only a live token marks the session as seen.
        mark_seen(db, token, now);
    }
    return account;
}

std::optional<TokenPair> rotate_refresh_token(Database& db, std::string_view refresh,
                                              const TokenLifetimes& lifetimes, UnixSeconds now) {
    Transaction transaction(db);
    // The lookup, delete and inserts all run inside the transaction, which is committed only after
    // the new pair exists.
    const auto account_id = live_token_account(db, kRefresh, refresh, now);
    if (!account_id) {
        return std::nullopt;
    }
    // Read before the delete, while the refresh row still exists. Without a session, issue_tokens
    // opens a fresh one.
    const auto session = token_session(db, refresh);
    db.execute("DELETE FROM tokens WHERE hash = ?", token_hash(refresh));
    auto pair = session ? issue_session_tokens(db, *account_id, *session, lifetimes, now)
                        : issue_tokens(db, *account_id, lifetimes, now);
    transaction.commit();
    return pair;
}

void expire_access_tokens(Database& db, std::int64_t account_id, UnixSeconds now) {
    // Setting expires_at to now fails the strict expires_at > now check at once. Rows already
    // expired keep their earlier time.
    db.execute(
        "UPDATE tokens SET expires_at = ? WHERE account_id = ? AND kind = 'access' AND "
        "expires_at > ?",
        now, account_id, now);
}

}  // namespace corvexa::devserver
