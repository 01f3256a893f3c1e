#include "devserver/faults.h"

#include <string>

namespace corvexa::devserver {

std::optional<Fault> FaultTable::take(Method method, std::string_view path) {
    for (auto it = faults_.begin(); it != faults_.end(); ++it) {
        if ((it->method && *it->method != method) || !it->path.match(path)) {
            continue;
        }
        Fault used = *it;
        if (--it->remaining <= 0) {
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
                  {"count", fault.remaining}};
        list.push_back(std::move(item));
    }
    return list;
}

HttpResponse fault_response(const Fault& fault) {
    const int status = fault.status.value_or(500);
    if (!fault.body.is_null()) {
        return json_response(status, fault.body);
    }
    if (status == 401) {
        return json_response(status, token_not_valid());
    }
    return json_response(status,
                         non_field_error("Injected fault: status " + std::to_string(status) + ".",
                                         "injected_fault"));
}

}  // namespace corvexa::devserver
