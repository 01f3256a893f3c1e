#include "smoke_probe.h"

#include <QTimer>
#include <QWebEnginePage>
#include <cstdio>
#include <memory>

namespace corvexa::host {
namespace {

constexpr int kPollIntervalMs = 100;
constexpr int kMaxPolls = 300;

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

void poll(QWebEngineView* view, int attempts_left) {
    view->page()->runJavaScript(
        QString::fromUtf8(kReportScript), [view, attempts_left](const QVariant& result) {
            const QString report = result.toString();
            if (report.contains(QStringLiteral("\"complete\":true")) || attempts_left <= 0) {
                print_report(report.isEmpty() ? QStringLiteral("{\"complete\":false}") : report);
                view->close();
            } else {
                QTimer::singleShot(kPollIntervalMs, view,
                                   [view, attempts_left] { poll(view, attempts_left - 1); });
            }
        });
}

}  // namespace

void attach_smoke_probe(QWebEngineView& view) {
    QObject::connect(&view, &QWebEngineView::loadFinished, &view,
                     [view = &view](bool) { poll(view, kMaxPolls); });
}

}  // namespace corvexa::host
