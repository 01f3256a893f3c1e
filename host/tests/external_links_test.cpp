/*
 * Checks that opens_in_browser accepts only an https URL with a host, and refuses plain http,
 * file, app and javascript URLs, a hostless https URL and the empty URL.
 */
#include <gtest/gtest.h>

#include "external_links.h"

namespace corvexa::host {
namespace {

TEST(ExternalLinks, OnlyHttpsLeavesTheClient) {
    struct Case {
        const char* url;
        bool opens;
    };
    for (const Case& c :
         {Case{"https://corvexa.app/help", true}, Case{"http://corvexa.app/help", false},
          Case{"file:///etc/passwd", false}, Case{"app://corvexa/timeline", false},
          Case{"javascript:alert(1)", false}, Case{"https:///nohost", false}, Case{"", false}}) {
        EXPECT_EQ(opens_in_browser(QUrl(QString::fromUtf8(c.url))), c.opens) << c.url;
    }
}

}  // namespace
}  // namespace corvexa::host
