/*
 * Builds the core's save-file picker as a callable that hops to the GUI thread through the
 * application object, runs the native save dialog there, and hands the chosen path, or nullopt, to
 * the caller's callback.
 */
#include "save_file_dialog.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QPointer>
#include <QStandardPaths>
#include <filesystem>
#include <optional>
#include <string>

namespace corvexa::host {
namespace {

// Converts the dialog's choice to a filesystem path with wide characters on Windows and the local
// file-name encoding elsewhere, so non-ASCII names survive.
std::filesystem::path to_path(const QString& chosen) {
#ifdef _WIN32
    return std::filesystem::path(chosen.toStdWString());
#else
    return std::filesystem::path(QFile::encodeName(chosen).toStdString());
#endif
}

}  // namespace

keys::SaveFilePicker native_save_file_picker() {
    // Queued to the application object, which lives on the GUI thread.
    QPointer<QCoreApplication> application = QCoreApplication::instance();
    return [application](std::string suggested_name, keys::SaveFileAnswer answer) {
        // Once the application is gone, the picker answers at once with no path, on the caller's
        // own thread.
        if (!application) {
            answer(std::nullopt);
            return;
        }
        // Queued rather than direct, so the dialog always runs from the GUI thread's event loop
        // even when the core's thread calls the picker; the name and the callback are moved into
        // the queued lambda.
        QMetaObject::invokeMethod(
            application.data(),
            [name = std::move(suggested_name), answer = std::move(answer)] {
                const QString folder =
                    QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
                // For example, the name "notes.txt" becomes "<Documents>/notes.txt" as the
                // dialog's starting selection.
                const QString suggested = QDir(folder).filePath(QString::fromStdString(name));
                const QString chosen = QFileDialog::getSaveFileName(
                    QApplication::activeWindow(), QString(), suggested,
                    QStringLiteral("Text files (*.txt);;All files (*)"));
                // A cancelled dialog returns an empty string, which is reported as nullopt.
                answer(chosen.isEmpty() ? std::nullopt
                                        : std::optional<std::filesystem::path>(to_path(chosen)));
            },
            Qt::QueuedConnection);
    };
}

}  // namespace corvexa::host
