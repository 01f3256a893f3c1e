// Only the configured meeting server's origin gets the camera, the microphone or the screen; the
// app's own page gets the camera and the microphone.
#include "media_grants.h"

#include <gtest/gtest.h>

namespace corvexa::host {
namespace {

// The app's own origin, passed as the last argument of grants_media; the first test expects it to
// change nothing for foreign origins.
const QUrl kApp(QStringLiteral("app://corvexa/"));

// An origin matches only on the same scheme, host and port; the host is compared
// case-insensitively, an explicit :443 equals no port, and a trailing slash on the server is
// ignored. A host that only starts with the server's host gets nothing, and neither does an empty
// origin or the opaque "null" origin.
TEST(MediaGrants, OnlyTheMeetingServersOriginGetsCaptureDevices) {
    struct Case {
        const char* origin;
        const char* server;
        bool granted;
    };
    const Case cases[] = {
        {"https://meet.example.org", "https://meet.example.org", true},
        {"https://MEET.example.org:443", "https://meet.example.org/", true},
        {"http://127.0.0.1:8787", "http://127.0.0.1:8787", true},
        {"https://meet.example.org", "", false},                          // no meeting server
        {"https://evil.example.org", "https://meet.example.org", false},  // another host
        {"https://meet.example.org.evil.net", "https://meet.example.org", false},
        {"http://meet.example.org", "https://meet.example.org", false},        // another scheme
        {"https://meet.example.org:8443", "https://meet.example.org", false},  // another port
        {"http://127.0.0.1:8788", "http://127.0.0.1:8787", false},
        {"", "https://meet.example.org", false},
        {"null", "https://meet.example.org", false},  // an opaque origin
    };
    // All five features, screen capture included, follow the same origin rule for the meeting
    // server.
    const MediaFeature features[] = {MediaFeature::Microphone, MediaFeature::Camera,
                                     MediaFeature::CameraAndMicrophone, MediaFeature::Screen,
                                     MediaFeature::ScreenWithAudio};
    // Each case runs against every feature, so a grant or a refusal must not depend on the feature
    // asked for.
    for (const Case& one : cases) {
        for (const MediaFeature feature : features) {
            EXPECT_EQ(grants_media(QUrl(QString::fromUtf8(one.origin)), feature,
                                   QUrl(QString::fromUtf8(one.server)), kApp),
                      one.granted)
                << one.origin << " / " << one.server << " / " << static_cast<int>(feature);
        }
    }
}

// The app's origin gets the camera and the microphone at any path but never screen capture;
// another app host, https with the same host, and a local dev address are all refused.
TEST(MediaGrants, TheAppsOwnPageGetsTheCameraAndTheMicrophoneOnly) {
    struct Case {
        const char* origin;
        MediaFeature feature;
        bool granted;
    };
    const Case cases[] = {
        {"app://corvexa", MediaFeature::Microphone, true},
        {"app://corvexa", MediaFeature::Camera, true},
        {"app://corvexa", MediaFeature::CameraAndMicrophone, true},
        {"app://corvexa/chats/chat/5", MediaFeature::Microphone, true},
        {"app://corvexa", MediaFeature::Screen, false},
        {"app://corvexa", MediaFeature::ScreenWithAudio, false},
        {"app://other", MediaFeature::Microphone, false},
        {"https://corvexa", MediaFeature::Microphone, false},
        {"http://localhost:5173", MediaFeature::Camera, false},
    };
    for (const Case& one : cases) {
        // The cases are tried both with an empty and with a configured meeting server, so the
        // app's own grant must not hinge on the server setting.
        for (const char* server : {"", "https://meet.example.org"}) {
            EXPECT_EQ(grants_media(QUrl(QString::fromUtf8(one.origin)), one.feature,
                                   QUrl(QString::fromUtf8(server)), kApp),
                      one.granted)
                << one.origin << " / " << static_cast<int>(one.feature);
        }
    }
    // A development build serving the UI from a local address grants that origin.
    EXPECT_TRUE(grants_media(QUrl(QStringLiteral("http://localhost:5173")),
                             MediaFeature::Microphone, QUrl(),
                             QUrl(QStringLiteral("http://localhost:5173/"))));
}

}  // namespace
}  // namespace corvexa::host
