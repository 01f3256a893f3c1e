// What the program hosting the core lends it: the pieces of the desktop (or of the browser host)
// that the core cannot reach by itself.
#pragma once

#include "keys/save_file.h"

namespace corvexa::app {

struct HostServices {
    // Asks the person where to save a file the core writes (the window's save dialog, the browser
    // host's downloads folder); none: the core cannot save files.
    keys::SaveFilePicker save_file;
};

}  // namespace corvexa::app
