#include "smoke_probe.h"

#include <QTimer>
#include <QWebEnginePage>
#include <cstdio>
#include <memory>

namespace corvexa::host {
namespace {

constexpr int kPollIntervalMs = 100;
constexpr int kMaxPolls = 300;

// Evaluated in the page: null until the UI marks itself rendered, then what it shows.
constexpr auto kReportScript = R"JS(
(() => {
  const ready = document.documentElement.dataset.pageReady;
  if (!ready) return null;
  const name = document.querySelector('[data-testid="product-name"]');
  return JSON.stringify({
    ready,
    title: document.title,
    path: location.pathname,
    origin: location.origin,
    productName: name ? name.textContent.trim() : null,
    innerWidth: window.innerWidth,
    innerHeight: window.innerHeight,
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
            if (result.isValid() && !result.isNull()) {
                print_report(result.toString());
                view->close();
            } else if (attempts_left <= 0) {
                print_report(QStringLiteral("{\"ready\":null}"));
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
