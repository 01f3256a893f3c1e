// The operations of each service of the REST contract, one file per service (ops/<service>.cpp),
// each adding its rows to the route table.
#pragma once

namespace corvexa::devserver {

class ChannelRegistry;
class Router;

void add_utils_routes(Router& router);
void add_media_routes(Router& router);  // test media (ops/media.cpp)
void add_auth_routes(Router& router);
void add_sessions_routes(Router& router);
void add_account_routes(Router& router);
void add_key_routes(Router& router);
void add_key_dev_routes(Router& router);  // development control (dev_control.cpp)
void add_visit_routes(Router& router);
void add_avatar_routes(Router& router);
void add_counters_routes(Router& router);
void add_push_routes(Router& router);
void add_chats_routes(Router& router);
void add_messages_routes(Router& router);         // with the chat notifications and user profiles
void add_message_actions_routes(Router& router);  // with reactions, tags, bookmarks, search
void add_chats_dev_routes(Router& router);        // development control (dev_control.cpp)
void add_contacts_routes(Router& router);         // with the global user search and blocked users
void add_market_routes(Router& router);
void add_polls_routes(Router& router);
void add_chat_management_routes(Router& router);  // chat edits, statistics, gallery, invitations
void add_calls_routes(Router& router);
void add_meeting_routes(Router& router);      // the meeting server's stand-in (ops/meeting.cpp)
void add_storage_routes(Router& router);      // /api-sfs uploads (ops/storage.cpp)
void add_storage_dev_routes(Router& router);  // development control (dev_control.cpp)
void add_file_host_routes(Router& router);    // the storage's public files (ops/file_host.cpp)

// Every service above; a new service is one declaration here and one line in services.cpp.
void add_service_routes(Router& router);
// The channels under /ws/ that services push to.
void add_service_channels(ChannelRegistry& channels);
void add_auth_channels(ChannelRegistry& channels);   // qr-login (ops/qr_login.cpp)
void add_calls_channels(ChannelRegistry& channels);  // call (ops/calls.cpp)

}  // namespace corvexa::devserver
