#include <gtest/gtest.h>

#include "host_build_settings.h"
#include "main_window.h"

namespace corvexa::host {
namespace {

TEST(UiUrl, PointsAtTheEmbeddedAssetsUnlessADevServerIsSet) {
    // A dev-server build points the UI elsewhere, so these expectations would not hold.
    if (!kDevFrontendUrl.empty()) {
        GTEST_SKIP() << "built to load the UI from a development server";
    }
    struct Case {
        const char* path;
        const char* url;
    };
    for (const Case& c :
         {Case{"index.html", "app://corvexa/index.html"},
          Case{"/chats/chat/42", "app://corvexa/chats/chat/42"}, Case{"/", "app://corvexa/"}}) {
        EXPECT_EQ(ui_url(QString::fromUtf8(c.path)).toString().toStdString(), c.url) << c.path;
    }
}

}  // namespace
}  // namespace corvexa::host
