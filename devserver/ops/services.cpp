/*
 * Registers the routes of every service on one router and the websocket channels that services
 * push to on one registry. Each add_* call appends its own service's rows or channels, so a new
 * service needs one line here besides its declaration.
 */
#include "devserver/ops/services.h"

#include "devserver/ops/chat_events.h"
#include "devserver/ops/counters.h"

namespace corvexa::devserver {

void add_service_routes(Router& router) {
    add_utils_routes(router);
    add_media_routes(router);
    add_auth_routes(router);
    add_sessions_routes(router);
    add_account_routes(router);
    add_key_routes(router);
    add_visit_routes(router);
    add_avatar_routes(router);
    add_meeting_routes(router);
    add_counters_routes(router);
    add_push_routes(router);
    add_chats_routes(router);
    add_messages_routes(router);
    add_polls_routes(router);
    add_message_actions_routes(router);
    add_contacts_routes(router);
    add_market_routes(router);
    add_chat_management_routes(router);
    add_calls_routes(router);
    add_storage_routes(router);
    add_file_host_routes(router);
}

// Only these four channel groups are registered here; a channel a handler sends on by name must be
// added through one of them.
void add_service_channels(ChannelRegistry& channels) {
    add_auth_channels(channels);
    add_counters_channels(channels);
    add_messages_channels(channels);
    add_calls_channels(channels);
}

}  // namespace corvexa::devserver
