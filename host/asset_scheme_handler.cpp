/*
 * Registers the app scheme with host-style syntax and serves each request on it from the asset
 * table. A request's path selects an asset, which is decompressed into a fresh buffer and sent
 * with the asset's content type. Because lookup falls back to the start page, UrlNotFound occurs
 * only when the table lacks one; a stream that fails to decompress gives RequestFailed.
 */
#include "asset_scheme_handler.h"

#include <QBuffer>
#include <QByteArray>
#include <QUrl>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>

#include <span>

#include "app_config.h"
#include "corvexa/assets/decompress.hpp"

namespace corvexa::host {

void register_asset_scheme() {
    QWebEngineUrlScheme scheme(QByteArray(kAssetScheme.data(), kAssetScheme.size()));
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
    // SecureScheme makes pages on it secure contexts, and CorsEnabled lets it be the target of
    // CORS requests.
    scheme.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::LocalAccessAllowed |
                    QWebEngineUrlScheme::CorsEnabled);
    QWebEngineUrlScheme::registerScheme(scheme);
}

AssetSchemeHandler::AssetSchemeHandler(const assets::Table& table, QObject* parent)
    : QWebEngineUrlSchemeHandler(parent), table_(table) {}

void AssetSchemeHandler::requestStarted(QWebEngineUrlRequestJob* job) {
    // Only the path part of the URL is used as the table key; host and query play no part.
    const QByteArray path = job->requestUrl().path().toUtf8();
    const assets::Asset* asset =
        assets::asset_for_request(table_, std::string_view(path.data(), path.size()));
    if (asset == nullptr) {
        job->fail(QWebEngineUrlRequestJob::UrlNotFound);
        return;
    }
    // Decompressed straight into the reply's buffer (the large scripts are not copied again).
    QByteArray bytes(static_cast<qsizetype>(asset->original_size), Qt::Uninitialized);
    if (!assets::decompress_into(*asset, std::span<char>(bytes.data(), asset->original_size))) {
        job->fail(QWebEngineUrlRequestJob::RequestFailed);
        return;
    }
    // The job owns the buffer and releases it when the reply is done.
    auto* body = new QBuffer(job);
    body->setData(bytes);
    job->reply(
        QByteArray(asset->content_type.data(), static_cast<qsizetype>(asset->content_type.size())),
        body);
}

}  // namespace corvexa::host
