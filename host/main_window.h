// The single main window: a web view showing the client's UI.
#pragma once

#include <QString>
#include <QUrl>
#include <QWebEngineProfile>
#include <QWebEngineView>
#include <memory>

#include "app_config.h"

namespace corvexa::host {

// The address of a path of the UI: the dev server in development builds that set one,
// the embedded assets otherwise.
QUrl ui_url(const QString& path);

// Creates the main window (not yet shown) with the window settings and the start page loaded.
// `meeting_server` is the only origin granted capture devices (empty: none is).
std::unique_ptr<QWebEngineView> make_main_window(const WindowConfig& config,
                                                 QWebEngineProfile& profile, const QUrl& start,
                                                 const QString& meeting_server);

}  // namespace corvexa::host
