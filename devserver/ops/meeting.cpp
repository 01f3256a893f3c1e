// The meeting server's stand-in: the IFrame API script (/external_api.js) and a meeting page per
// room (/meet/<room>) whose "Join" and "Hang up" buttons raise the API's videoConferenceJoined and
// readyToClose, so that a local run and the browser tests have calls without a meeting service.
// Public, like the real service's: no bearer.
#include <algorithm>
#include <cctype>
#include <string>
#include <string_view>

#include "devserver/meeting_assets.h"
#include "devserver/ops/services.h"
#include "devserver/responses.h"
#include "devserver/router.h"

namespace corvexa::devserver {
namespace {

constexpr std::size_t kLongestRoomName = 200;
constexpr std::string_view kRoomMark = "{{room}}";

// Room names are made of letters, digits, "_", "-" and "."; anything else is no room.
bool room_name_ok(std::string_view room) {
    return !room.empty() && room.size() <= kLongestRoomName &&
           std::ranges::all_of(room, [](char c) {
               return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_' || c == '-' ||
                      c == '.';
           });
}

HttpResponse api_script(Call& /*call*/) {
    return HttpResponse{.status = 200,
                        .body = std::string(kMeetingApiScript),
                        .content_type = "text/javascript; charset=utf-8"};
}

HttpResponse meeting_page(Call& call) {
    const std::string room = call.param("room");
    if (!room_name_ok(room)) {
        throw not_found();
    }
    std::string page(kMeetingPage);
    for (auto at = page.find(kRoomMark); at != std::string::npos; at = page.find(kRoomMark, at)) {
        page.replace(at, kRoomMark.size(), room);
        at += room.size();
    }
    return HttpResponse{
        .status = 200, .body = std::move(page), .content_type = "text/html; charset=utf-8"};
}

}  // namespace

void add_meeting_routes(Router& router) {
    router.add({
        {Method::get, "/external_api.js", Access::open, api_script},
        {Method::get, "/meet/{room}", Access::open, meeting_page},
    });
}

}  // namespace corvexa::devserver
