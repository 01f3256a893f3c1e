// Every REST operation the client calls, by its own endpoint row, is one the devserver answers.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "account/account_endpoints.h"
#include "app/navigation/navigation_endpoints.h"
#include "attachments/storage_endpoints.h"
#include "calls/calls_endpoints.h"
#include "chat_management/chat_management_endpoints.h"
#include "chats/chats_endpoints.h"
#include "contacts/contacts_endpoints.h"
#include "counters/counters_endpoints.h"
#include "devserver/ops/services.h"
#include "devserver/router.h"
#include "keys/key_endpoints.h"
#include "menus/menus_endpoints.h"
#include "message_actions/message_actions_endpoints.h"
#include "messages/messages_endpoints.h"
#include "net/token_endpoints.h"
#include "polls/polls_endpoints.h"
#include "push/push_endpoints.h"

namespace corvexa::devserver {
namespace {

// Every area's rows (each <area>_endpoints.h lists its own in kEndpoints).
std::vector<net::Endpoint> client_rows() {
    std::vector<net::Endpoint> rows;
    const auto append = [&rows](const auto& area) {
        rows.insert(rows.end(), area.begin(), area.end());
    };
    append(account::kEndpoints);
    append(keys::kEndpoints);
    append(net::kTokenEndpoints);
    append(counters::kEndpoints);
    append(push::kEndpoints);
    append(app::kNavigationEndpoints);
    append(menus::kEndpoints);
    append(chats::kEndpoints);
    append(messages::kEndpoints);
    append(message_actions::kEndpoints);
    append(contacts::kEndpoints);
    append(polls::kEndpoints);
    append(chat_management::kEndpoints);
    append(calls::kEndpoints);
    append(attachments::kEndpoints);
    return rows;
}

// Rows of services the devserver does not stand in for yet; the client copes with their 404.
const std::set<std::string_view> kNotServedYet = {
    "/blogs/v1/feed/moments/",  // the blogs area
};

// The row's path with each "{name}" segment filled, as a request would have it.
std::string request_path(const net::Endpoint& row) {
    std::string path = net::full_path(row);
    for (auto open = path.find('{'); open != std::string::npos; open = path.find('{')) {
        path.replace(open, path.find('}', open) - open + 1, "1");
    }
    return path;
}

TEST(EndpointRows, EveryClientRowHasADevserverRoute) {
    Router router;
    add_service_routes(router);
    for (const net::Endpoint& row : client_rows()) {
        const Route shape = route_of(row, Access::open, nullptr);
        const RouteLookup found = router.find(shape.method, request_path(row));
        if (kNotServedYet.contains(row.path)) {
            EXPECT_EQ(found.route, nullptr) << row.path << " is served now: take it off the list";
        } else {
            EXPECT_NE(found.route, nullptr)
                << method_name(shape.method) << " " << shape.path << " has no devserver route";
        }
    }
}

}  // namespace
}  // namespace corvexa::devserver
