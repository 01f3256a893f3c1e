/*
 * Classifies a main-frame navigation as staying on the app's origin, opening in the browser, or
 * being refused.
 */
#include "navigation_policy.h"

#include "external_links.h"

namespace corvexa::host {

bool is_app_origin(const QUrl& url, const QUrl& app) {
    // Ports are compared as QUrl reports them, so an address that writes :443 out differs from one
    // that leaves it implicit.
    return url.isValid() && !url.host().isEmpty() && url.scheme() == app.scheme() &&
           url.host() == app.host() && url.port() == app.port();
}

MainFrameNavigation main_frame_navigation(const QUrl& url, const QUrl& app, bool link_clicked) {
    // The app-origin check comes first, so a click inside the app always stays in the view.
    if (is_app_origin(url, app)) {
        return MainFrameNavigation::Allow;
    }
    if (link_clicked && opens_in_browser(url)) {
        return MainFrameNavigation::OpenInBrowser;
    }
    return MainFrameNavigation::Refuse;
}

}  // namespace corvexa::host
