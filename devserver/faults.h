// Injected faults: the next N requests matching a path (and method, and for chunked uploads the
// chunk number) answer a chosen status and/or are held back for a while before they are served.
// A permanent fault is never used up.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "devserver/http.h"
#include "devserver/path_pattern.h"
#include "devserver/responses.h"

namespace corvexa::devserver {

struct Fault {
    PathPattern path;              // "{name}" segments match any value
    std::optional<Method> method;  // any method when absent
    std::optional<int> status;     // answered instead of serving; served normally when absent
    std::chrono::milliseconds delay{0};
    Json body;  // body of the status answer; an error body fitting the status when null
    int remaining = 1;
    bool permanent = false;             // matches until the faults are cleared
    std::optional<std::int64_t> chunk;  // only requests whose query has this chunk_num
};

class FaultTable {
  public:
    void add(Fault fault) { faults_.push_back(std::move(fault)); }
    void clear() { faults_.clear(); }

    // Uses up one count of the first fault that matches, and gives it. `query` is the raw query.
    [[nodiscard]] std::optional<Fault> take(Method method, std::string_view path,
                                            std::string_view query = {});

    [[nodiscard]] Json to_json() const;

  private:
    std::vector<Fault> faults_;
};

// The answer of a fault that has a status.
[[nodiscard]] HttpResponse fault_response(const Fault& fault);

}  // namespace corvexa::devserver
