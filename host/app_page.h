// The main window's page: its main frame never leaves the app's origin (navigation_policy.h).
#pragma once

#include <QUrl>
#include <QWebEnginePage>

namespace corvexa::host {

class AppPage : public QWebEnginePage {
    Q_OBJECT
  public:
    // `app` is the address of the UI's root (ui_url("/")).
    AppPage(QWebEngineProfile* profile, QUrl app, QObject* parent = nullptr);

    [[nodiscard]] const QUrl& app() const { return app_; }

  protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool is_main_frame) override;

  private:
    QUrl app_;
};

}  // namespace corvexa::host
