#include "asset_scheme_handler.h"

#include <QBuffer>
#include <QByteArray>
#include <QUrl>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>

#include "app_config.h"

namespace corvexa::host {

void register_asset_scheme() {
    QWebEngineUrlScheme scheme(QByteArray(kAssetScheme.data(), kAssetScheme.size()));
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
    scheme.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::LocalAccessAllowed |
                    QWebEngineUrlScheme::CorsEnabled);
    QWebEngineUrlScheme::registerScheme(scheme);
}

AssetSchemeHandler::AssetSchemeHandler(const assets::Table& table, QObject* parent)
    : QWebEngineUrlSchemeHandler(parent), table_(table) {}

void AssetSchemeHandler::requestStarted(QWebEngineUrlRequestJob* job) {
    const QByteArray path = job->requestUrl().path().toUtf8();
    assets::Response response = assets::serve(table_, std::string_view(path.data(), path.size()));
    if (response.status != 200) {
        job->fail(QWebEngineUrlRequestJob::UrlNotFound);
        return;
    }
    // The job owns the buffer and releases it when the reply is done.
    auto* body = new QBuffer(job);
    body->setData(response.body.data(), static_cast<qsizetype>(response.body.size()));
    job->reply(QByteArray(response.content_type.data(),
                          static_cast<qsizetype>(response.content_type.size())),
               body);
}

}  // namespace corvexa::host
