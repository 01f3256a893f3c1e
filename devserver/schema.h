// The devserver's tables. Each service's operations keep their rows here; a new table is one more
// CREATE statement in schema.cpp.
#pragma once

namespace corvexa::devserver {

class Database;

// Creates what is missing; safe on an existing data directory.
void create_schema(Database& db);

}  // namespace corvexa::devserver
