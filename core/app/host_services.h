// What the program hosting the core lends it: the pieces of the desktop (or of the browser host)
// that the core cannot reach by itself.
#pragma once

#include "base/open_file.h"
#include "keys/save_file.h"

namespace corvexa::app {

struct HostServices {
    // Asks the person where to save a file the core writes (the window's save dialog, the browser
    // host's downloads folder); none: the core cannot save files.
    keys::SaveFilePicker save_file;
    // Asks the person which file to read (the window's open dialog, the browser host's named
    // file); none: the core cannot read files the person picks.
    OpenFilePicker open_file;
};

}  // namespace corvexa::app
