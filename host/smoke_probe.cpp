#include "smoke_probe.h"

#include <QSocketNotifier>
#include <QTimer>
#include <QWebEnginePage>
#include <cstdio>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace corvexa::host {
namespace {

// A page that never reports a screen is given up on after this long.
constexpr int kGiveUpMs = 30'000;

// Evaluated in the page: what it shows; complete once the UI marked itself rendered and shows
// what the core answered.
constexpr auto kReportScript = R"JS(
(() => {
  const ready = document.documentElement.dataset.pageReady;
  const version = document.documentElement.dataset.coreVersion;
  return JSON.stringify({
    complete: Boolean(ready && version),
    ready: ready ?? null,
    title: document.title,
    path: location.pathname,
    origin: location.origin,
    coreVersion: version ?? null,
    innerWidth: window.innerWidth,
    innerHeight: window.innerHeight,
    webChannel: typeof QWebChannel === 'function' && Boolean(window.qt && qt.webChannelTransport),
  });
})()
)JS";

void print_report(const QString& report) {
    std::fprintf(stdout, "SMOKE %s\n", report.toUtf8().constData());
    std::fflush(stdout);
}

// Closes `view` once standard input ends; at once where that cannot be watched.
void close_when_input_ends(QWebEngineView* view) {
#ifdef Q_OS_UNIX
    auto* input = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, view);
    QObject::connect(input, &QSocketNotifier::activated, view, [view, input] {
        char buffer[256];
        if (::read(STDIN_FILENO, buffer, sizeof buffer) <= 0) {
            input->setEnabled(false);
            view->close();
        }
    });
#else
    view->close();
#endif
}

// Prints what the page shows, then closes the window (after standard input ends when holding).
void report_and_close(QWebEngineView* view, SmokeProbeOptions options) {
    view->page()->runJavaScript(
        QString::fromUtf8(kReportScript), [view, options](const QVariant& result) {
            const QString text = result.toString();
            print_report(text.isEmpty() ? QStringLiteral("{\"complete\":false}") : text);
            if (options.hold) {
                close_when_input_ends(view);
            } else {
                view->close();
            }
        });
}

}  // namespace

void attach_smoke_probe(QWebEngineView& view, PageEvents& events, SmokeProbeOptions options) {
    auto* give_up = new QTimer(&view);
    give_up->setSingleShot(true);
    QObject::connect(&events, &PageEvents::screenReady, &view, [view = &view, give_up, options] {
        if (give_up->isActive()) {  // the first screen only
            give_up->stop();
            report_and_close(view, options);
        }
    });
    QObject::connect(give_up, &QTimer::timeout, &view,
                     [view = &view, options] { report_and_close(view, options); });
    give_up->start(kGiveUpMs);
}

}  // namespace corvexa::host
