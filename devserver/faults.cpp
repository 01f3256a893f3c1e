/*
 * Holds the injected faults in the order they were added and hands them out one use at a time.
 * take() scans for the first fault whose method, path pattern and chunk number fit, returns a copy
 * and counts it down, erasing it when used up unless it is permanent. to_json() lists the pending
 * faults, and fault_response() builds the answer for one that has a status.
 */
#include "devserver/faults.h"

#include <charconv>
#include <string>

#include "devserver/call.h"

namespace corvexa::devserver {
namespace {

bool chunk_matches(const Fault& fault, std::string_view query) {
    if (!fault.chunk) {
        return true;
    }
    // A fault with a chunk fits only when chunk_num is present and parses as an integer equal to
    // it; a missing or non-numeric value does not match.
    const auto text = query_value(query, "chunk_num");
    std::int64_t chunk = -1;
    return text &&
           std::from_chars(text->data(), text->data() + text->size(), chunk).ec == std::errc{} &&
           chunk == *fault.chunk;
}

}  // namespace

std::optional<Fault> FaultTable::take(Method method, std::string_view path,
                                      std::string_view query) {
    for (auto it = faults_.begin(); it != faults_.end(); ++it) {
        if ((it->method && *it->method != method) || !it->path.match(path) ||
            !chunk_matches(*it, query)) {
            continue;
        }
        // Copied before the decrement: a fault added with count 2 is returned with remaining 2,
        // then with 1, and is erased after that second take.
        Fault used = *it;
        if (!it->permanent && --it->remaining <= 0) {
            faults_.erase(it);
        }
        return used;
    }
    return std::nullopt;
}

Json FaultTable::to_json() const {
    Json list = Json::array();
    for (const auto& fault : faults_) {
        Json item{{"path", fault.path.text()},
                  {"method", fault.method ? Json(method_name(*fault.method)) : Json()},
                  {"status", fault.status ? Json(*fault.status) : Json()},
                  {"delay_ms", fault.delay.count()},
                  {"count", fault.remaining},
                  {"permanent", fault.permanent},
                  {"chunk", fault.chunk ? Json(*fault.chunk) : Json()}};
        list.push_back(std::move(item));
    }
    return list;
}

HttpResponse fault_response(const Fault& fault) {
    const int status = fault.status.value_or(500);
    if (!fault.body.is_null()) {
        return json_response(status, fault.body);
    }
    // A 401 without a body of its own gets the same body as a real token rejection.
    if (status == 401) {
        return json_response(status, token_not_valid());
    }
    return json_response(status,
                         non_field_error("Injected fault: status " + std::to_string(status) + ".",
                                         "injected_fault"));
}

}  // namespace corvexa::devserver
