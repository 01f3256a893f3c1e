/*
 * Decides whether an origin asking for capture or screen devices is granted them, comparing it
 * with the app's origin and the meeting server's origin.
 */
#include "media_grants.h"

#include "navigation_policy.h"

namespace corvexa::host {
namespace {

int port_of(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    return url.port(scheme == QStringLiteral("https")  ? 443
                    : scheme == QStringLiteral("http") ? 80
                                                       : -1);
}

}  // namespace

bool grants_media(const QUrl& origin, MediaFeature feature, const QUrl& meeting_server,
                  const QUrl& app) {
    const bool capture = feature == MediaFeature::Microphone || feature == MediaFeature::Camera ||
                         feature == MediaFeature::CameraAndMicrophone;
    // Checked before the meeting server, so the app's page gets the camera and microphone even in
    // a build without one; screen features never pass this branch.
    if (capture && is_app_origin(origin, app)) {
        return true;
    }
    if (!meeting_server.isValid() || meeting_server.host().isEmpty() || !origin.isValid() ||
        origin.host().isEmpty()) {
        return false;
    }
    const QString scheme = origin.scheme().toLower();
    if (scheme != QStringLiteral("https") && scheme != QStringLiteral("http")) {
        return false;
    }
    // Scheme and host are compared ignoring case, and ports with defaults filled in.
    return scheme == meeting_server.scheme().toLower() &&
           origin.host().compare(meeting_server.host(), Qt::CaseInsensitive) == 0 &&
           port_of(origin) == port_of(meeting_server);
}

}  // namespace corvexa::host
