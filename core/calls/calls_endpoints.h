// The endpoints of the calls service: the call records of the user's history and the updates of a
// call's record, keyed by its room name. The new-call push is the push area's row.
#pragma once

#include <array>

#include "net/endpoint_row.h"

namespace corvexa::calls {

using net::ClientKind;
using net::Endpoint;
using net::HttpMethod;

// -> [call record]
inline constexpr Endpoint kCallHistory{HttpMethod::Get, "/calls/v1/history/", ClientKind::General};
// query search_term -> {data: [call record]}
inline constexpr Endpoint kSearchCallHistory{
    HttpMethod::Get, "/calls/v1/history/search/", ClientKind::General, {"search_term"}};
// Success only.
inline constexpr Endpoint kClearCallHistory{HttpMethod::Delete, "/calls/v1/history/clear/",
                                            ClientKind::General};
// participants: the callees' user names. Success only.
inline constexpr Endpoint kAddCallRecord{HttpMethod::Post,
                                         "/calls/v1/history/add/",
                                         ClientKind::General,
                                         {"call_record_name", "participants"}};
// Only the fields given are sent. Success only.
inline constexpr Endpoint kUpdateCall{HttpMethod::Patch,
                                      "/calls/v1/call/{call_record_name}/update/",
                                      ClientKind::General,
                                      {},
                                      {"is_accepted", "is_dropped", "is_ended", "duration"}};
// -> the call record
inline constexpr Endpoint kCallRecord{HttpMethod::Get, "/calls/v1/call/{call_id}/",
                                      ClientKind::General};
// Success only.
inline constexpr Endpoint kDeleteCallRecord{HttpMethod::Delete, "/calls/v1/call/{call_id}/delete/",
                                            ClientKind::General};
// -> [call record] waiting for the user; only the first is looked at.
inline constexpr Endpoint kIncomingCalls{HttpMethod::Get, "/calls/v1/call-incomings/",
                                         ClientKind::General};

// Every row above, for the check that the devserver routes each one.
inline constexpr std::array kEndpoints{kCallHistory,      kSearchCallHistory, kClearCallHistory,
                                       kAddCallRecord,    kUpdateCall,        kCallRecord,
                                       kDeleteCallRecord, kIncomingCalls};

}  // namespace corvexa::calls
