#include "devserver/codes.h"

#include "devserver/log.h"
#include "devserver/request_log.h"

namespace corvexa::devserver {

void OneTimeCodes::add(OneTimeCode code) {
    // A test tool: its codes are meant to be read, from here or from /dev/codes.
    log_line("one-time code for " + code.destination + " (" + code.purpose + "): " + code.code);
    codes_.push_back(std::move(code));
}

Json OneTimeCodes::to_json() const {
    Json list = Json::array();
    for (const auto& code : codes_) {
        list.push_back({{"destination", code.destination},
                        {"purpose", code.purpose},
                        {"code", code.code},
                        {"time", iso_utc(code.time)}});
    }
    return list;
}

}  // namespace corvexa::devserver
