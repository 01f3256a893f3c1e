// Shared pieces of the store tests: a temporary data folder, captured log lines, running a task
// on the loop, and a second raw connection to the database file.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <future>
#include <string>
#include <vector>

#include "base/event_loop.h"
#include "base/log.h"
#include "base/testing/run_on_loop.h"
#include "base/testing/temp_dir.h"
#include "crypto/aes_gcm.h"
#include "store/at_rest_key.h"
#include "store/entry_table.h"
#include "store/sqlite_statement.h"
#include "store/sync_store.h"
#include "store/value_codec.h"

namespace corvexa::store::testing {

using corvexa::testing::TempDir;

// Captures error-console and debug-log lines ("text|detail") while it lives.
class CapturedLogs {
  public:
    CapturedLogs() {
        previous_error_ = set_error_sink([this](std::string_view text, std::string_view detail) {
            errors.push_back(std::string(text) + "|" + std::string(detail));
        });
        previous_debug_ = set_debug_log_sink([this](const DebugLogLine& line) {
            debug.push_back(std::string(line.label) + "|" + line.value.dump());
        });
        previous_debug_enabled_ = debug_log_enabled();
        set_debug_log_enabled(true);
    }
    CapturedLogs(const CapturedLogs&) = delete;
    CapturedLogs& operator=(const CapturedLogs&) = delete;
    CapturedLogs(CapturedLogs&&) = delete;
    CapturedLogs& operator=(CapturedLogs&&) = delete;
    ~CapturedLogs() {
        set_error_sink(previous_error_);
        set_debug_log_sink(previous_debug_);
        set_debug_log_enabled(previous_debug_enabled_);
    }

    std::vector<std::string> errors;
    std::vector<std::string> debug;

  private:
    ErrorSink previous_error_;
    DebugLogSink previous_debug_;
    bool previous_debug_enabled_ = false;
};

using corvexa::testing::run_on_loop;

// A second connection to store.sqlite3, as another process would see it.
class RawDatabase {
  public:
    explicit RawDatabase(const std::filesystem::path& data_dir)
        : table(data_dir / kDatabaseFileName),
          connection_(open_sqlite(data_dir / kDatabaseFileName)) {}

    // Changes whenever another connection commits a write to the file.
    long data_version() {
        return std::stol(execute(connection_.get(), "PRAGMA data_version").value());
    }

    EntryTable table;

  private:
    SqliteConnection connection_;
};

// Seals `plaintext` with the store's own key as the value of (record, key), the way a writer
// other than the store could: for values that decrypt but are not JSON.
inline void write_sealed_text(const std::filesystem::path& data_dir, std::string_view record,
                              std::string_view key, std::string_view plaintext) {
    const AtRestKey at_rest_key = AtRestKey::load_or_create(data_dir);
    ASSERT_FALSE(at_rest_key.newly_created());
    RawDatabase raw(data_dir);
    raw.table.put(record, key,
                  crypto::aes256_gcm_seal(at_rest_key.bytes(), crypto::as_bytes(plaintext),
                                          value_associated_data(record, key)));
}

}  // namespace corvexa::store::testing
