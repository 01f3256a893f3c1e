/*
 * Creates the named web profile with its persistent storage and cache in subfolders of the app
 * data folder, forced persistent cookies, and the asset scheme served from the context's assets.
 */
#include "web_profile.h"

#include <QDir>
#include <QStandardPaths>

#include "asset_scheme_handler.h"

namespace corvexa::host {

std::unique_ptr<QWebEngineProfile> make_web_profile(const AppContext& context) {
    // This is the same folder that run() makes owner-only before calling here, so the profile's
    // files land inside it.
    const QString data_folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    auto profile = std::make_unique<QWebEngineProfile>(
        QString::fromUtf8(kWebProfileName.data(), static_cast<qsizetype>(kWebProfileName.size())));
    profile->setPersistentStoragePath(QDir(data_folder).filePath(QStringLiteral("webview")));
    profile->setCachePath(QDir(data_folder).filePath(QStringLiteral("webview-cache")));
    profile->setPersistentCookiesPolicy(QWebEngineProfile::ForcePersistentCookies);
    // The profile owns the handler.
    profile->installUrlSchemeHandler(
        QByteArray(kAssetScheme.data(), static_cast<qsizetype>(kAssetScheme.size())),
        new AssetSchemeHandler(*context.assets, profile.get()));
    return profile;
}

}  // namespace corvexa::host
