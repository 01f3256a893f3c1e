/*
 * Appends a newline to the text, then writes that whole line to standard error with one fwrite
 * call.
 */
#include "devserver/log.h"

#include <cstdio>
#include <string>

namespace corvexa::devserver {

void log_line(std::string_view text) {
    std::string line(text);
    line.push_back('\n');
    std::fwrite(line.data(), 1, line.size(), stderr);
}

}  // namespace corvexa::devserver
