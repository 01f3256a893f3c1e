// The baseline of the start-up benchmark: a Qt WebEngine window of the client's size whose page
// runs one inline script. Prints "READY" once the script ran; closes then, or with --hold once
// standard input ends.
#include <QApplication>
#include <QSocketNotifier>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <cstdio>
#include <string_view>

#include <unistd.h>

int main(int argc, char** argv) {
    const bool hold = argc > 1 && std::string_view(argv[1]) == "--hold";
    QApplication application(argc, argv);
    QWebEngineView view;
    view.resize(415, 900);
    QObject::connect(view.page(), &QWebEnginePage::titleChanged, &view, [&](const QString& title) {
        if (title != QStringLiteral("ready")) {
            return;
        }
        std::fputs("READY\n", stdout);
        std::fflush(stdout);
        if (!hold) {
            view.close();
            return;
        }
        auto* input = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, &view);
        QObject::connect(input, &QSocketNotifier::activated, &view, [&view, input] {
            char buffer[256];
            if (::read(STDIN_FILENO, buffer, sizeof buffer) <= 0) {
                input->setEnabled(false);
                view.close();
            }
        });
    });
    view.setHtml(
        QStringLiteral("<!doctype html><html><head><title>page</title></head><body>"
                       "<p>Sign in</p><script>document.title = 'ready';</script>"
                       "</body></html>"));
    view.show();
    return QApplication::exec();
}
