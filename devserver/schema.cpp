/*
 * Creates the development server's SQLite tables, indexes and seed rows in one script. Each
 * statement uses IF NOT EXISTS or INSERT OR IGNORE, so running it on an existing database adds
 * only what is missing and leaves stored rows alone. Most references to accounts declare ON DELETE
 * CASCADE, so an account's tokens, sessions, profile, contacts, keys, memberships and messages go
 * with it. chats instead declares SET NULL on creator_id, so a chat outlives its creator. Tokens
 * are stored only as their hex SHA-256.
 */
#include "devserver/schema.h"

#include "devserver/db.h"

namespace corvexa::devserver {

// CREATE TABLE IF NOT EXISTS skips any table that already exists, so a column added to this script
// does not reach a database created before the change.
void create_schema(Database& db) {
    // The seed rows (chat 1, reactions 1 to 10 and the access code) have fixed keys, so later runs
    // skip them, and editing their values here does not change an existing database; chat 1's
    // created_at is the time of the first run. UNIQUE constraints such as (account_id, kind,
    // value) on extra_contacts, and the account_id primary key of account_profiles, are what let
    // INSERT OR IGNORE work as "add if missing" in profiles.cpp.
    db.execute_script(R"sql(
CREATE TABLE IF NOT EXISTS accounts (
    id          INTEGER PRIMARY KEY,
    username    TEXT NOT NULL UNIQUE,
    first_name  TEXT NOT NULL DEFAULT '',
    last_name   TEXT NOT NULL DEFAULT '',
    email       TEXT NOT NULL DEFAULT '',
    phone       TEXT NOT NULL DEFAULT '',
    created_at  INTEGER NOT NULL
);

-- Access and refresh tokens, kept only as the hex SHA-256 of the token.
CREATE TABLE IF NOT EXISTS tokens (
    hash        TEXT PRIMARY KEY,
    kind        TEXT NOT NULL CHECK (kind IN ('access', 'refresh')),
    account_id  INTEGER NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
    expires_at  INTEGER NOT NULL
);
CREATE INDEX IF NOT EXISTS tokens_by_account ON tokens(account_id, kind);

-- The storage service: stored files (the stored name is the last segment of the link and the
-- file's name on disk) and chunked uploads, kept after they complete so that a re-sent last
-- chunk answers the same link.
CREATE TABLE IF NOT EXISTS stored_files (
    stored_name   TEXT PRIMARY KEY,
    owner_id      INTEGER NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
    upload_id     TEXT NOT NULL,
    day           TEXT NOT NULL,
    original_name TEXT NOT NULL,
    mime          TEXT NOT NULL,
    size          INTEGER NOT NULL,
    sha256        TEXT NOT NULL,
    created_at    INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS chunk_uploads (
    upload_id        TEXT PRIMARY KEY,
    owner_id         INTEGER NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
    original_name    TEXT NOT NULL,
    convert          INTEGER NOT NULL,
    mime             TEXT NOT NULL,
    total_chunks     INTEGER NOT NULL,
    last_chunk       INTEGER NOT NULL,
    size             INTEGER NOT NULL,
    size_before_last INTEGER NOT NULL,
    stored_name      TEXT,
    created_at       INTEGER NOT NULL
);

-- Unread counters (the JSON record of each user), and the notifications the push service would
-- have sent.
CREATE TABLE IF NOT EXISTS counters (
    account_id  INTEGER PRIMARY KEY REFERENCES accounts(id) ON DELETE CASCADE,
    body        TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS pushes (
    id          INTEGER PRIMARY KEY,
    kind        TEXT NOT NULL,
    external_id TEXT NOT NULL,
    data        TEXT NOT NULL,
    created_at  INTEGER NOT NULL
);

-- Sign-in: sessions (one per signed-in device) and the tokens issued for each, one-time code
-- challenges, invitation codes, and the accounts' profile fields and extra contacts.
CREATE TABLE IF NOT EXISTS sessions (
    id          INTEGER PRIMARY KEY,
    account_id  INTEGER NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
    name        TEXT NOT NULL,
    device_id   TEXT NOT NULL DEFAULT '',
    ip          TEXT NOT NULL DEFAULT '',
    created_at  INTEGER NOT NULL,
    last_online INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS session_tokens (
    hash        TEXT PRIMARY KEY REFERENCES tokens(hash) ON DELETE CASCADE,
    session_id  INTEGER NOT NULL REFERENCES sessions(id) ON DELETE CASCADE
);
CREATE TABLE IF NOT EXISTS verifications (
    verify_id     TEXT PRIMARY KEY,
    purpose       TEXT NOT NULL,
    destination   TEXT NOT NULL,
    payload       TEXT NOT NULL,
    code          TEXT NOT NULL,
    expires_at    INTEGER NOT NULL,
    attempts_left INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS access_codes (code TEXT PRIMARY KEY);
INSERT OR IGNORE INTO access_codes (code) VALUES ('WELCOME');
CREATE TABLE IF NOT EXISTS account_profiles (
    account_id              INTEGER PRIMARY KEY REFERENCES accounts(id) ON DELETE CASCADE,
    third_name              TEXT NOT NULL DEFAULT '',
    avatar                  TEXT,
    custom_status           TEXT,
    type                    TEXT,
    timezone                TEXT NOT NULL DEFAULT 'UTC +00:00',
    week_start              INTEGER NOT NULL DEFAULT 1,
    is_premium              INTEGER NOT NULL DEFAULT 0,
    is_specialist           INTEGER NOT NULL DEFAULT 0,
    showed_onboarding       INTEGER NOT NULL DEFAULT 1,
    is_public_account       INTEGER NOT NULL DEFAULT 0,
    is_allowed_direct_chats INTEGER NOT NULL DEFAULT 0
);
CREATE TABLE IF NOT EXISTS extra_contacts (
    id          INTEGER PRIMARY KEY,
    account_id  INTEGER NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
    kind        TEXT NOT NULL CHECK (kind IN ('email', 'phone')),
    value       TEXT NOT NULL,
    is_verified INTEGER NOT NULL DEFAULT 0,
    UNIQUE (account_id, kind, value)
);

-- Key service: one key pair record per user (JWK texts; the private key only while backed up),
-- and the chat keys wrapped under a record's public key.
CREATE TABLE IF NOT EXISTS user_keys (
    key_id       INTEGER PRIMARY KEY,
    account_id   INTEGER NOT NULL UNIQUE REFERENCES accounts(id) ON DELETE CASCADE,
    public_key   TEXT NOT NULL,
    private_key  TEXT,
    last_updated INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS user_symmetric_keys (
    id            INTEGER PRIMARY KEY,
    key_id        INTEGER NOT NULL REFERENCES user_keys(key_id) ON DELETE CASCADE,
    chat_id       INTEGER,
    symmetric_key TEXT NOT NULL
);
-- Chats: each chat, its members (with the member's read mark and, in a secure chat, the member's
-- own key map as received), each user's favourite and mute marks (kept apart from membership: a
-- public chat may be a favourite of someone who has not joined it), and the messages with their
-- contents as received. unique_key makes a user's saved-messages chat ("saved:<id>") and the
-- direct chat of two users ("direct:<lower id>:<higher id>") exist once.
CREATE TABLE IF NOT EXISTS chats (
    id          INTEGER PRIMARY KEY,
    name        TEXT NOT NULL DEFAULT '',
    description TEXT NOT NULL DEFAULT '',
    avatar      TEXT NOT NULL DEFAULT '',
    creator_id  INTEGER REFERENCES accounts(id) ON DELETE SET NULL,
    is_public   INTEGER NOT NULL DEFAULT 0,
    is_event    INTEGER NOT NULL DEFAULT 0,
    is_secure   INTEGER NOT NULL DEFAULT 0,
    event_id    TEXT NOT NULL DEFAULT '',
    event_type  TEXT NOT NULL DEFAULT '',
    unique_key  TEXT UNIQUE,
    created_at  INTEGER NOT NULL
);
INSERT OR IGNORE INTO chats (id, name, description, is_public, created_at)
    VALUES (1, 'Corvexa', 'The public chat everyone can join.', 1,
            CAST(strftime('%s', 'now') AS INTEGER));
CREATE TABLE IF NOT EXISTS chat_members (
    id           INTEGER PRIMARY KEY,
    chat_id      INTEGER NOT NULL REFERENCES chats(id) ON DELETE CASCADE,
    account_id   INTEGER NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
    last_read    INTEGER NOT NULL DEFAULT 0,
    specific_key TEXT,
    UNIQUE (chat_id, account_id)
);
CREATE INDEX IF NOT EXISTS chat_members_by_account ON chat_members(account_id);
CREATE TABLE IF NOT EXISTS chat_marks (
    chat_id     INTEGER NOT NULL REFERENCES chats(id) ON DELETE CASCADE,
    account_id  INTEGER NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
    is_favorite INTEGER NOT NULL DEFAULT 0,
    is_muted    INTEGER NOT NULL DEFAULT 0,
    PRIMARY KEY (chat_id, account_id)
);
CREATE TABLE IF NOT EXISTS messages (
    id          INTEGER PRIMARY KEY,
    chat_id     INTEGER NOT NULL REFERENCES chats(id) ON DELETE CASCADE,
    author_id   INTEGER NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
    content     TEXT NOT NULL,
    created_at  INTEGER NOT NULL,
    is_edited   INTEGER NOT NULL DEFAULT 0,
    is_deleted  INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX IF NOT EXISTS messages_by_chat ON messages(chat_id, id);
-- What people add to a message: reactions from the catalogue (one per person and message; mood
-- 0 negative, 1 neutral, 2 positive), bookmarks, tags (names without "#") and the edit history
-- (the previous contents as received).
CREATE TABLE IF NOT EXISTS reactions (
    id    INTEGER PRIMARY KEY,
    name  TEXT NOT NULL,
    emoji TEXT NOT NULL,
    mood  INTEGER NOT NULL DEFAULT 1
);
INSERT OR IGNORE INTO reactions (id, name, emoji, mood) VALUES
    (1, 'Thumbs Up', '👍', 2), (2, 'Thumbs Down', '👎', 0), (3, 'Laughing', '😂', 2),
    (4, 'Surprised', '😮', 1), (5, 'Sad', '😢', 0), (6, 'Angry', '😠', 0),
    (7, 'Fire', '🔥', 2), (8, 'Clapping', '👏', 2), (9, 'Thinking', '🤔', 1),
    (10, 'Heart', '❤️', 2);
CREATE TABLE IF NOT EXISTS message_reactions (
    message_id  INTEGER NOT NULL REFERENCES messages(id) ON DELETE CASCADE,
    account_id  INTEGER NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
    reaction_id INTEGER NOT NULL REFERENCES reactions(id),
    PRIMARY KEY (message_id, account_id)
);
CREATE TABLE IF NOT EXISTS message_bookmarks (
    message_id INTEGER NOT NULL REFERENCES messages(id) ON DELETE CASCADE,
    account_id INTEGER NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
    PRIMARY KEY (message_id, account_id)
);
CREATE TABLE IF NOT EXISTS message_tags (
    id         INTEGER PRIMARY KEY,
    message_id INTEGER NOT NULL REFERENCES messages(id) ON DELETE CASCADE,
    tag        TEXT NOT NULL,
    UNIQUE (message_id, tag)
);
CREATE TABLE IF NOT EXISTS message_history (
    id               INTEGER PRIMARY KEY,
    message_id       INTEGER NOT NULL REFERENCES messages(id) ON DELETE CASCADE,
    changed_at       INTEGER NOT NULL,
    previous_content TEXT NOT NULL
);
-- A member who has just left may still post the one notice that says so.
CREATE TABLE IF NOT EXISTS chat_departures (
    chat_id    INTEGER NOT NULL REFERENCES chats(id) ON DELETE CASCADE,
    account_id INTEGER NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
    left_at    INTEGER NOT NULL,
    PRIMARY KEY (chat_id, account_id)
);
-- Contacts: each device's list and the combined list of a user, as the client encrypted them
-- (the service keeps only cipher text), and the users each user blocked.
CREATE TABLE IF NOT EXISTS device_contacts (
    id          INTEGER PRIMARY KEY,
    account_id  INTEGER NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
    device_id   TEXT NOT NULL,
    data        TEXT NOT NULL,
    UNIQUE (account_id, device_id)
);
CREATE TABLE IF NOT EXISTS combined_contacts (
    account_id  INTEGER PRIMARY KEY REFERENCES accounts(id) ON DELETE CASCADE,
    data        TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS blocked_users (
    account_id  INTEGER NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
    blocked_id  INTEGER NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
    created_at  INTEGER NOT NULL,
    PRIMARY KEY (account_id, blocked_id)
);
-- Polls: each poll of a chat, its answer options and the votes (one per user and option).
CREATE TABLE IF NOT EXISTS polls (
    id                  INTEGER PRIMARY KEY,
    chat_id             INTEGER NOT NULL REFERENCES chats(id) ON DELETE CASCADE,
    creator_id          INTEGER NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
    name                TEXT NOT NULL,
    description         TEXT,
    is_anonymous        INTEGER NOT NULL DEFAULT 0,
    is_multiple_choices INTEGER NOT NULL DEFAULT 0,
    created_at          INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS poll_options (
    id      INTEGER PRIMARY KEY,
    poll_id INTEGER NOT NULL REFERENCES polls(id) ON DELETE CASCADE,
    name    TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS poll_votes (
    option_id  INTEGER NOT NULL REFERENCES poll_options(id) ON DELETE CASCADE,
    account_id INTEGER NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
    PRIMARY KEY (option_id, account_id)
);
-- Calls: one record per meeting room (its room name), the caller and the callees. accepted is
-- each participant's own answer; hidden: the participant removed the call from their history.
CREATE TABLE IF NOT EXISTS calls (
    id         INTEGER PRIMARY KEY,
    room_name  TEXT NOT NULL UNIQUE,
    caller_id  INTEGER NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
    is_dropped INTEGER NOT NULL DEFAULT 0,
    is_ended   INTEGER NOT NULL DEFAULT 0,
    duration   INTEGER NOT NULL DEFAULT 0,
    created_at INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS call_participants (
    id          INTEGER PRIMARY KEY,
    call_id     INTEGER NOT NULL REFERENCES calls(id) ON DELETE CASCADE,
    account_id  INTEGER NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
    is_accepted INTEGER NOT NULL DEFAULT 0,
    hidden      INTEGER NOT NULL DEFAULT 0,
    UNIQUE (call_id, account_id)
);
-- Chat invitations waiting for the invitee's answer, each with the invitee's key map (secure
-- chats: the chat key wrapped for the invitee's public keys, JSON text as received), and the
-- chats a user chose to show in safe mode.
CREATE TABLE IF NOT EXISTS chat_invitations (
    id         INTEGER PRIMARY KEY,
    chat_id    INTEGER NOT NULL REFERENCES chats(id) ON DELETE CASCADE,
    inviter_id INTEGER NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
    invitee_id INTEGER NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
    key_map    TEXT,
    created_at INTEGER NOT NULL,
    UNIQUE (chat_id, invitee_id)
);
CREATE TABLE IF NOT EXISTS chat_approvals (
    chat_id    INTEGER NOT NULL REFERENCES chats(id) ON DELETE CASCADE,
    account_id INTEGER NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
    PRIMARY KEY (chat_id, account_id)
);
)sql");
}

}  // namespace corvexa::devserver
