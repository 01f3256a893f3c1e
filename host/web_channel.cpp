#include "web_channel.h"

#include "app_page.h"
#include "navigation_policy.h"

#include <QFile>
#include <QWebChannel>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>

namespace corvexa::host {
namespace {

// Qt WebChannel ships its client script as a resource of the library.
QString web_channel_client_script() {
    QFile file(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    return QString::fromUtf8(file.readAll());
}

}  // namespace

PageEvents& attach_core_channel(QWebEnginePage& page, app::CoreRuntime& core) {
    auto* channel = new QWebChannel(&page);
    channel->registerObject(QStringLiteral("core"), new CoreBridgeEndpoint(core, channel));
    auto* events = new PageEvents(channel);
    channel->registerObject(QStringLiteral("page"), events);
    page.setWebChannel(channel);
    // Only documents of the app's own origin get the channel (the app page keeps its main frame
    // there; this holds for any page).
    if (const auto* app_page = qobject_cast<AppPage*>(&page)) {
        const QUrl app = app_page->app();
        QObject::connect(&page, &QWebEnginePage::urlChanged, channel,
                         [&page, channel, app](const QUrl& url) {
                             QWebChannel* wanted = is_app_origin(url, app) ? channel : nullptr;
                             if (page.webChannel() != wanted) {
                                 page.setWebChannel(wanted);
                             }
                         });
    }

    QWebEngineScript client;
    client.setName(QStringLiteral("qwebchannel"));
    // The marker tells the UI to wait for the channel's transport, which the engine installs a
    // little after the page's first scripts run.
    client.setSourceCode(
        web_channel_client_script() +
        QStringLiteral("\nwindow.corvexaDesktopHost = { bridge: 'qwebchannel' };\n"));
    client.setInjectionPoint(QWebEngineScript::DocumentCreation);
    client.setWorldId(QWebEngineScript::MainWorld);
    client.setRunsOnSubFrames(false);
    page.scripts().insert(client);
    return *events;
}

}  // namespace corvexa::host
