/*
 * The two log channels go through replaceable sinks kept in function-local statics, with one mutex
 * around every write and every sink swap. Debug lines pass only while an atomic flag is set, and a
 * production build never sets it. The default debug sink prints the label line, then the value: a
 * JSON string without quotes, anything else dumped.
 */
#include "base/log.h"

#include <atomic>
#include <cstdio>
#include <mutex>
#include <string>
#include <utility>

#include "base/build_settings.h"

namespace corvexa {
namespace {

// Logging may happen from the loop and from pool threads.
std::mutex& sink_mutex() {
    // Function-local statics are created on first use, so no order of static initialisation across
    // files matters.
    static std::mutex mutex;
    return mutex;
}

std::atomic<bool>& enabled_flag() {
    static std::atomic<bool> enabled{false};
    return enabled;
}

void write_debug_to_stderr(const DebugLogLine& line) {
    std::string text;
    if (!line.label.empty()) {
        text.append(line.label).append("\n");
    }
    // For example, the string "ok" prints as ok, while {"a":1} prints as its dump.
    text.append(line.value.is_string() ? line.value.get<std::string>() : line.value.dump());
    std::fprintf(stderr, "%s\n", text.c_str());
}

void write_error_to_stderr(std::string_view text, std::string_view detail) {
    // %.*s with explicit lengths, because a string_view need not end in a NUL.
    std::fprintf(stderr, "%.*s%s%.*s\n", static_cast<int>(text.size()), text.data(),
                 detail.empty() ? "" : " ", static_cast<int>(detail.size()), detail.data());
}

DebugLogSink& debug_sink() {
    static DebugLogSink sink = write_debug_to_stderr;
    return sink;
}

ErrorSink& error_sink() {
    static ErrorSink sink = write_error_to_stderr;
    return sink;
}

}  // namespace

void debug_log(const nlohmann::json& value, std::string_view label) {
    // Checked before locking, so a disabled debug log costs no lock.
    if (!debug_log_enabled()) {
        return;
    }
    const std::scoped_lock lock(sink_mutex());
    // The line refers to `value` and `label`; they are valid only during the sink call. A sink
    // must not log, since the mutex is not recursive.
    debug_sink()(DebugLogLine{.label = label, .value = value});
}

void log_error(std::string_view text, std::string_view detail) {
    const std::scoped_lock lock(sink_mutex());
    error_sink()(text, detail);
}

void set_debug_log_enabled(bool enabled) {
    // The production-build constant forces false whatever is asked.
    enabled_flag() = enabled && !settings::kProductionBuild;
}

bool debug_log_enabled() {
    return enabled_flag();
}

DebugLogSink set_debug_log_sink(DebugLogSink sink) {
    const std::scoped_lock lock(sink_mutex());
    // The previous sink comes back so that a test can put it back.
    return std::exchange(debug_sink(), std::move(sink));
}

ErrorSink set_error_sink(ErrorSink sink) {
    const std::scoped_lock lock(sink_mutex());
    return std::exchange(error_sink(), std::move(sink));
}

}  // namespace corvexa
