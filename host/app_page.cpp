/*
 * Maps the web engine's feature-permission requests onto the media grant rule and its main-frame
 * navigations onto the navigation rule, then acts on each verdict. The constructor connects
 * featurePermissionRequested to answer_feature_request, so a capture request is answered through
 * setFeaturePermission while any other request stays pending. acceptNavigationRequest is the
 * engine's own hook and decides every main-frame load. Both decisions use the app root and the
 * meeting server fixed at construction.
 */
#include "app_page.h"

#include <QDebug>
#include <QDesktopServices>
#include <optional>
#include <utility>

#include "media_grants.h"
#include "navigation_policy.h"

namespace corvexa::host {

namespace {

// Only the five capture features map to a MediaFeature; every other feature gives nullopt, which
// the caller leaves unanswered.
std::optional<MediaFeature> media_feature(QWebEnginePage::Feature feature) {
    switch (feature) {
        case QWebEnginePage::MediaAudioCapture:
            return MediaFeature::Microphone;
        case QWebEnginePage::MediaVideoCapture:
            return MediaFeature::Camera;
        case QWebEnginePage::MediaAudioVideoCapture:
            return MediaFeature::CameraAndMicrophone;
        case QWebEnginePage::DesktopVideoCapture:
            return MediaFeature::Screen;
        case QWebEnginePage::DesktopAudioVideoCapture:
            return MediaFeature::ScreenWithAudio;
        default:
            return std::nullopt;
    }
}

}  // namespace

AppPage::AppPage(QWebEngineProfile* profile, QUrl app, QUrl meeting_server, QObject* parent)
    : QWebEnginePage(profile, parent),
      app_(std::move(app)),
      meeting_server_(std::move(meeting_server)) {
    connect(this, &QWebEnginePage::featurePermissionRequested, this,
            &AppPage::answer_feature_request);
}

void AppPage::answer_feature_request(const QUrl& origin, Feature feature) {
    const std::optional<MediaFeature> media = media_feature(feature);
    // Other features (location, notifications, pointer lock) are left unanswered, as before.
    if (!media) {
        return;
    }
    // Granted and refused answers both go back for the same origin and feature the engine asked
    // about.
    if (grants_media(origin, *media, meeting_server_, app_)) {
        setFeaturePermission(origin, feature, PermissionGrantedByUser);
        return;
    }
    // User info is stripped from the origin before it is logged.
    qInfo().noquote() << "Media capture refused to" << origin.toString(QUrl::RemoveUserInfo);
    setFeaturePermission(origin, feature, PermissionDeniedByUser);
}

bool AppPage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool is_main_frame) {
    // Frames inside the page (an embedded video player) get no bridge: they may go anywhere.
    if (!is_main_frame) {
        return true;
    }
    // Only a link click counts as a click for the policy; typed, redirected or scripted
    // navigations pass false.
    switch (main_frame_navigation(url, app_, type == NavigationTypeLinkClicked)) {
        case MainFrameNavigation::Allow:
            return true;
        case MainFrameNavigation::OpenInBrowser:
            // The URL goes to the system's default handler and the web view's own navigation is
            // cancelled, so the page stays where it is.
            QDesktopServices::openUrl(url);
            return false;
        case MainFrameNavigation::Refuse:
            return false;
    }
    // Reached only if main_frame_navigation returns a value outside the three cases; refusing is
    // the fallback.
    return false;
}

}  // namespace corvexa::host
