// Test media on the resource host, one file per way a media address can answer a reachability
// check:
//   /media/test/reachable.gif    HEAD and GET answer 200
//   /media/test/range-only.gif   HEAD is refused (405); only a ranged GET is answered (206)
//   /media/test/moved.gif        HEAD and GET answer 302 to reachable.gif
//   /media/test/missing.gif      404, like every unknown path
#include <string>
#include <string_view>

#include "devserver/ops/services.h"
#include "devserver/router.h"

namespace corvexa::devserver {
namespace {

// A transparent 1 x 1 GIF.
constexpr std::string_view kPicture{
    "GIF89a\x01\x00\x01\x00\x80\x00\x00\x00\x00\x00\xff\xff\xff!\xf9\x04\x01\x00\x00\x00\x00,"
    "\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00;",
    43};

HttpResponse picture(Call& /*call*/) {
    return HttpResponse{.status = 200, .body = std::string(kPicture), .content_type = "image/gif"};
}

// Only "bytes=0-0" is served: the first byte, as a partial answer.
HttpResponse first_byte_only(Call& call) {
    if (call.request.range != "bytes=0-0") {
        return json_response(403, detail_error("Only a one-byte range is served.", "range_only"));
    }
    return HttpResponse{
        .status = 206,
        .body = std::string(kPicture.substr(0, 1)),
        .content_type = "image/gif",
        .headers = {{"Content-Range", "bytes 0-0/" + std::to_string(kPicture.size())}}};
}

HttpResponse moved(Call& /*call*/) {
    return HttpResponse{.status = 302,
                        .body = {},
                        .content_type = "text/plain",
                        .headers = {{"Location", "/media/test/reachable.gif"}}};
}

}  // namespace

void add_media_routes(Router& router) {
    router.add({
        {Method::get, "/media/test/reachable.gif", Access::open, picture},
        {Method::head, "/media/test/reachable.gif", Access::open, picture},
        {Method::get, "/media/test/range-only.gif", Access::open, first_byte_only},
        {Method::get, "/media/test/moved.gif", Access::open, moved},
        {Method::head, "/media/test/moved.gif", Access::open, moved},
    });
}

}  // namespace corvexa::devserver
