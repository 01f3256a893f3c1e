// Who may use the camera, the microphone and the screen: the meeting frame of the build's meeting
// server, and for the camera and the microphone (the composer's photo and voice recorder) the
// app's own page. Every other origin asking for them is refused.
#pragma once

#include <QUrl>
#include <optional>

namespace corvexa::host {

enum class MediaFeature { Microphone, Camera, CameraAndMicrophone, Screen, ScreenWithAudio };

// Whether `origin` gets `feature`: when it is the origin (scheme, host and port) of
// `meeting_server` (never when the build has none: empty), or, for the camera and the microphone
// only, the origin of `app` (the address of the UI's root).
[[nodiscard]] bool grants_media(const QUrl& origin, MediaFeature feature,
                                const QUrl& meeting_server, const QUrl& app);

}  // namespace corvexa::host
