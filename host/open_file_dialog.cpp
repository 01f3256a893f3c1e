/*
 * Builds the desktop open-file picker: a callable that may be called from any thread, queues a
 * native Open dialog onto the GUI thread, and passes the chosen file, or nothing, to the given
 * answer.
 */
#include "open_file_dialog.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QPointer>
#include <QStandardPaths>
#include <QStringList>
#include <filesystem>
#include <optional>
#include <string>

namespace corvexa::host {
namespace {

// On Windows the name goes over as a wide string; elsewhere QFile::encodeName gives the local
// file-name encoding.
std::filesystem::path to_path(const QString& chosen) {
#ifdef _WIN32
    return std::filesystem::path(chosen.toStdWString());
#else
    return std::filesystem::path(QFile::encodeName(chosen).toStdString());
#endif
}

// "vCard and CSV files (*.vcf *.csv);;All files (*)"
QString name_filter(const OpenFileKinds& kinds) {
    // Description "Images" with patterns *.png and *.jpg gives "Images (*.png *.jpg);;All files
    // (*)"; with no patterns only "All files (*)" remains.
    QStringList patterns;
    for (const auto& pattern : kinds.patterns) {
        patterns.append(QString::fromStdString(pattern));
    }
    QString filter;
    if (!patterns.isEmpty()) {
        filter = QString::fromStdString(kinds.description) + QStringLiteral(" (") +
                 patterns.join(QLatin1Char(' ')) + QStringLiteral(");;");
    }
    return filter + QStringLiteral("All files (*)");
}

}  // namespace

OpenFilePicker native_open_file_picker() {
    // Queued to the application object, which lives on the GUI thread.
    QPointer<QCoreApplication> application = QCoreApplication::instance();
    // Once the application object is gone the answer is nullopt at once; otherwise the dialog runs
    // later on the GUI thread, which is also where `answer` gets called.
    return [application](OpenFileKinds kinds, OpenFileAnswer answer) {
        if (!application) {
            answer(std::nullopt);
            return;
        }
        QMetaObject::invokeMethod(
            application.data(),
            [filter = name_filter(kinds), answer = std::move(answer)] {
                const QString folder =
                    QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
                const QString chosen = QFileDialog::getOpenFileName(QApplication::activeWindow(),
                                                                    QString(), folder, filter);
                // A cancelled dialog returns an empty name, which becomes nullopt.
                answer(chosen.isEmpty() ? std::nullopt
                                        : std::optional<std::filesystem::path>(to_path(chosen)));
            },
            Qt::QueuedConnection);
    };
}

}  // namespace corvexa::host
