/*
 * Checks the main-frame navigation policy, and the origin test behind it, against a fixed app
 * origin.
 */
#include <gtest/gtest.h>

#include "navigation_policy.h"

namespace corvexa::host {
namespace {

// Only the app's exact scheme, host and port stay in the frame, whatever the path, query or
// fragment. A clicked https link opens in the browser, while an https load that was not clicked,
// plain http, file, data, javascript, about:blank and an empty URL are refused.
TEST(NavigationPolicy, TheMainFrameStaysOnTheAppsOrigin) {
    const QUrl app(QStringLiteral("app://corvexa/"));
    using enum MainFrameNavigation;
    struct Case {
        const char* url;
        bool link_clicked;
        MainFrameNavigation expected;
    };
    for (const Case& c : {
             Case{"app://corvexa/timeline", false, Allow},
             Case{"app://corvexa/chats?id=3#top", true, Allow},
             Case{"app://other/timeline", false, Refuse},
             Case{"app://corvexa:8080/timeline", false, Refuse},
             Case{"https://corvexa.app/help", true, OpenInBrowser},
             Case{"https://evil.example/login", false, Refuse},
             Case{"http://evil.example/", true, Refuse},
             Case{"file:///etc/passwd", true, Refuse},
             Case{"data:text/html,<script>qt</script>", false, Refuse},
             Case{"javascript:alert(1)", true, Refuse},
             Case{"about:blank", false, Refuse},
             Case{"", false, Refuse},
         }) {
        EXPECT_EQ(main_frame_navigation(QUrl(QString::fromUtf8(c.url)), app, c.link_clicked),
                  c.expected)
            << c.url;
    }
}

TEST(NavigationPolicy, ADevelopmentFrontendIsItsOwnOrigin) {
    const QUrl app(QStringLiteral("http://localhost:8100/"));
    EXPECT_TRUE(is_app_origin(QUrl(QStringLiteral("http://localhost:8100/login")), app));
    EXPECT_FALSE(is_app_origin(QUrl(QStringLiteral("http://localhost:8101/login")), app));
    EXPECT_FALSE(is_app_origin(QUrl(QStringLiteral("https://localhost:8100/login")), app));
    EXPECT_FALSE(is_app_origin(QUrl(QStringLiteral("http://127.0.0.1:8100/login")), app));
}

}  // namespace
}  // namespace corvexa::host
