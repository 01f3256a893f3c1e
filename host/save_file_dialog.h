// The core's save-file picker on the desktop: the native "Save as" dialog, shown on the GUI
// thread over the active window, starting in the Documents folder with the suggested name.
#pragma once

#include "keys/save_file.h"

namespace corvexa::host {

// Call on the GUI thread, after the QApplication exists; the picker itself may be called from the
// core's thread.
[[nodiscard]] keys::SaveFilePicker native_save_file_picker();

}  // namespace corvexa::host
