// The main window's page: its main frame never leaves the app's origin (navigation_policy.h), and
// only the meeting frame of the build's meeting server gets the camera, the microphone and the
// screen (media_grants.h).
#pragma once

#include <QUrl>
#include <QWebEnginePage>

namespace corvexa::host {

class AppPage : public QWebEnginePage {
    Q_OBJECT
  public:
    // `app` is the address of the UI's root (ui_url("/")); `meeting_server` the build's meeting
    // server (empty: none).
    AppPage(QWebEngineProfile* profile, QUrl app, QUrl meeting_server, QObject* parent = nullptr);

    [[nodiscard]] const QUrl& app() const { return app_; }

  protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool is_main_frame) override;

  private:
    void answer_feature_request(const QUrl& origin, Feature feature);

    QUrl app_;
    QUrl meeting_server_;
};

}  // namespace corvexa::host
