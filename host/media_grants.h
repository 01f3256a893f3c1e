// Who may use the camera, the microphone and the screen: only the meeting frame of the build's
// meeting server. Every other origin asking for them is refused (the app's own page included).
#pragma once

#include <QUrl>
#include <optional>

namespace corvexa::host {

enum class MediaFeature { Microphone, Camera, CameraAndMicrophone, Screen, ScreenWithAudio };

// Whether `origin` gets `feature`: only when it is the origin (scheme, host and port) of
// `meeting_server`; never when the build has no meeting server (empty).
[[nodiscard]] bool grants_media(const QUrl& origin, MediaFeature feature,
                                const QUrl& meeting_server);

}  // namespace corvexa::host
