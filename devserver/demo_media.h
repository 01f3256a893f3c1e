// The demo's media, made in code so the tree holds no binary files: small PNG pictures (palette
// colours, flat areas, so the run-length deflate below keeps each to a few KB) and a short WAV
// tone (16-bit PCM).
#pragma once

#include <cstdint>
#include <string>

namespace corvexa::devserver {

enum class DemoPicture {
    book_cover,       // 160 x 240
    bookshop_window,  // 240 x 160
    mountain_page,    // 240 x 160
    seaside_page,     // 240 x 160
};

[[nodiscard]] std::string demo_png(DemoPicture picture);

// Two notes, about 1.2 s, mono 8 kHz: a voice message that plays.
[[nodiscard]] std::string demo_tone_wav();

}  // namespace corvexa::devserver
