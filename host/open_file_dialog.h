// The core's open-file picker on the desktop: the native "Open" dialog, shown on the GUI thread
// over the active window, starting in the Documents folder and listing the kinds of file asked for.
#pragma once

#include "base/open_file.h"

namespace corvexa::host {

// Call on the GUI thread, after the QApplication exists; the picker itself may be called from the
// core's thread.
[[nodiscard]] OpenFilePicker native_open_file_picker();

}  // namespace corvexa::host
