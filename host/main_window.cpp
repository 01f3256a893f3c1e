/*
 * Builds the UI's addresses and the main web view, whose page is an AppPage that sends new windows
 * to the browser.
 */
#include "main_window.h"

#include <QIcon>
#include <QWebEnginePage>

#include "app_page.h"
#include "external_links.h"
#include "host_build_settings.h"

namespace corvexa::host {
namespace {

QString to_qstring(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

// The path always begins with a slash, so "login" becomes "/login"; with a dev server set, the
// scheme, host and port come from its address and setPath replaces its path.
QUrl ui_url(const QString& path) {
    QUrl url;
    if (!kDevFrontendUrl.empty()) {
        url = QUrl(to_qstring(kDevFrontendUrl));
    } else {
        url.setScheme(to_qstring(kAssetScheme));
        url.setHost(to_qstring(kAssetHost));
    }
    url.setPath(path.startsWith(QLatin1Char('/')) ? path : QLatin1Char('/') + path);
    return url;
}

std::unique_ptr<QWebEngineView> make_main_window(const WindowConfig& config,
                                                 QWebEngineProfile& profile, const QUrl& start,
                                                 const QString& meeting_server) {
    auto view = std::make_unique<QWebEngineView>();
    view->setObjectName(to_qstring(config.label));
    view->setWindowTitle(to_qstring(config.title));
    view->setWindowIcon(QIcon(QStringLiteral(":/icons/128x128.png")));
    // The view owns its page; the page must go before the profile, which outlives the view.
    auto* page =
        new AppPage(&profile, ui_url(QStringLiteral("/")), QUrl(meeting_server), view.get());
    send_new_windows_to_browser(*page);
    view->setPage(page);
    view->resize(config.inner_width, config.inner_height);
    // The load starts before the window is shown, since the caller shows it.
    view->load(start);
    return view;
}

}  // namespace corvexa::host
