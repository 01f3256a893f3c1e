#include "devserver/schema.h"

#include "devserver/db.h"

namespace corvexa::devserver {

void create_schema(Database& db) {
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
)sql");
}

}  // namespace corvexa::devserver
