/*
 * Decides which addresses may leave the client for the system browser, and makes a page hand its
 * new-window requests to that browser when the address passes.
 */
#include "external_links.h"

#include <QDesktopServices>
#include <QWebEngineNewWindowRequest>
#include <QWebEnginePage>

namespace corvexa::host {

// A file: or http: address is refused, and so is an https address without a host.
bool opens_in_browser(const QUrl& url) {
    return url.isValid() && url.scheme() == QStringLiteral("https") && !url.host().isEmpty();
}

void send_new_windows_to_browser(QWebEnginePage& page) {
    // The request is never accepted, so no second view is created; an address that fails
    // opens_in_browser is simply dropped. Using the page as the context ends the connection with
    // the page.
    QObject::connect(&page, &QWebEnginePage::newWindowRequested, &page,
                     [](QWebEngineNewWindowRequest& request) {
                         if (opens_in_browser(request.requestedUrl())) {
                             QDesktopServices::openUrl(request.requestedUrl());
                         }
                     });
}

}  // namespace corvexa::host
