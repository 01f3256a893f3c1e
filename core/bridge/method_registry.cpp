/*
 * Keeps bridge handlers by name in a map with a transparent comparator, so find can look up a
 * string_view without building a string. add checks the name's form, the handler and uniqueness
 * before storing, and names returns the names in the map's sorted order.
 */
#include "bridge/method_registry.h"

#include <algorithm>
#include <iterator>
#include <stdexcept>

namespace corvexa::bridge {
namespace {

bool is_name_character(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// "area.verb": two or more non-empty parts of name characters joined by dots.
bool is_method_name(std::string_view name) {
    if (name.find('.') == std::string_view::npos) {
        return false;
    }
    std::size_t part_length = 0;
    for (const char c : name) {
        if (c == '.') {
            if (part_length == 0) {
                return false;
            }
            part_length = 0;
        } else if (is_name_character(c)) {
            ++part_length;
        } else {
            return false;
        }
    }
    // A trailing dot leaves part_length at 0, so "a." is refused here.
    return part_length > 0;
}

}  // namespace

// The checks run in order: name, handler, then uniqueness. On a duplicate, emplace leaves the
// existing handler in place before the throw. Returning *this allows chained add calls.
MethodRegistry& MethodRegistry::add(std::string name, MethodHandler handler) {
    if (!is_method_name(name)) {
        throw std::invalid_argument("bridge method name is not \"area.verb\": " + name);
    }
    if (!handler) {
        throw std::invalid_argument("bridge method without a handler: " + name);
    }
    if (!handlers_.emplace(name, std::move(handler)).second) {
        throw std::invalid_argument("bridge method registered twice: " + name);
    }
    return *this;
}

const MethodHandler* MethodRegistry::find(std::string_view name) const {
    const auto found = handlers_.find(name);
    return found == handlers_.end() ? nullptr : &found->second;
}

std::vector<std::string> MethodRegistry::names() const {
    std::vector<std::string> names;
    names.reserve(handlers_.size());
    std::ranges::transform(handlers_, std::back_inserter(names),
                           [](const auto& entry) { return entry.first; });
    return names;
}

}  // namespace corvexa::bridge
