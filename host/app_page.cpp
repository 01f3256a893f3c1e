#include "app_page.h"

#include <QDesktopServices>
#include <utility>

#include "navigation_policy.h"

namespace corvexa::host {

AppPage::AppPage(QWebEngineProfile* profile, QUrl app, QObject* parent)
    : QWebEnginePage(profile, parent), app_(std::move(app)) {}

bool AppPage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool is_main_frame) {
    // Frames inside the page (an embedded video player) get no bridge: they may go anywhere.
    if (!is_main_frame) {
        return true;
    }
    switch (main_frame_navigation(url, app_, type == NavigationTypeLinkClicked)) {
        case MainFrameNavigation::Allow:
            return true;
        case MainFrameNavigation::OpenInBrowser:
            QDesktopServices::openUrl(url);
            return false;
        case MainFrameNavigation::Refuse:
            return false;
    }
    return false;
}

}  // namespace corvexa::host
