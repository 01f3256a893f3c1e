// Answers the web view's requests on the app:// scheme from the embedded asset table.
#pragma once

#include <QWebEngineUrlSchemeHandler>

#include "corvexa/assets/embedded_table.hpp"
#include "corvexa/assets/serve.hpp"

namespace corvexa::host {

// Registers the scheme with the web engine; must run before the application object exists.
void register_asset_scheme();

class AssetSchemeHandler : public QWebEngineUrlSchemeHandler {
    Q_OBJECT
  public:
    explicit AssetSchemeHandler(const assets::Table& table, QObject* parent = nullptr);

    void requestStarted(QWebEngineUrlRequestJob* job) override;

  private:
    const assets::Table& table_;
};

}  // namespace corvexa::host
