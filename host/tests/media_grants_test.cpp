// Only the configured meeting server's origin gets the camera, the microphone or the screen.
#include "media_grants.h"

#include <gtest/gtest.h>

namespace corvexa::host {
namespace {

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
        {"app://corvexa", "https://meet.example.org", false},  // the app's own page
        {"", "https://meet.example.org", false},
        {"null", "https://meet.example.org", false},  // an opaque origin
    };
    const MediaFeature features[] = {MediaFeature::Microphone, MediaFeature::Camera,
                                     MediaFeature::CameraAndMicrophone, MediaFeature::Screen,
                                     MediaFeature::ScreenWithAudio};
    for (const Case& one : cases) {
        for (const MediaFeature feature : features) {
            EXPECT_EQ(grants_media(QUrl(QString::fromUtf8(one.origin)), feature,
                                   QUrl(QString::fromUtf8(one.server))),
                      one.granted)
                << one.origin << " / " << one.server << " / " << static_cast<int>(feature);
        }
    }
}

}  // namespace
}  // namespace corvexa::host
