// Development-only control, served under /dev/ when the server runs with --dev-control and only to
// loopback peers:
//   POST   /dev/accounts  {"username", optional "first_name", "last_name", "email", "phone"}
//          -> 201 {"id","username","access","refresh"} (200 and fresh tokens when it exists)
//   GET    /dev/faults    -> the pending faults
//   POST   /dev/faults    {"path", optional "method", "status", "count" (1), "delay_ms", "body"}
//   DELETE /dev/faults
//   GET    /dev/requests  -> [{"method","path","token_hash","status","time","ms"}, ...]
//   DELETE /dev/requests
//   POST   /dev/expire    {"username"} -> expires that account's access tokens
//   GET    /dev/codes     -> the one-time codes sent
//   POST   /dev/channels/send  {"channel", "frame", optional "username", "stamp"} -> {"sent"}
//   POST   /dev/channels/close {optional "channel"} -> {"closed"}
//   POST   /dev/counters  {"username", "counters"} -> the user's changed counters (ops/counters.h)
//   GET    /dev/pushes, DELETE /dev/pushes -> the notifications that would have gone out
//   POST   /dev/chats, /dev/chats/bulk; GET /dev/chats/{chat_id}/messages, .../members
//          -> chats made in one request, and what the chats service stored (ops/chats_dev.cpp)
// and the test channel /ws/echo/ (token handshake, then every text frame comes back).
#pragma once

namespace corvexa::devserver {

class Router;
class ChannelRegistry;

void add_dev_routes(Router& router);
void add_dev_channels(ChannelRegistry& channels);

}  // namespace corvexa::devserver
