// The page's own object on the web channel, `page`: the UI tells it when a screen has mounted
// (ui/src/app/pageReady.ts), so the host learns that from the page itself instead of asking it.
#pragma once

#include <QObject>
#include <QString>

namespace corvexa::host {

class PageEvents : public QObject {
    Q_OBJECT
  public:
    using QObject::QObject;

  public slots:
    // Called by the page: the screen of `route_name` has mounted.
    void ready(const QString& route_name);

  signals:
    void screenReady(const QString& route_name);
};

}  // namespace corvexa::host
