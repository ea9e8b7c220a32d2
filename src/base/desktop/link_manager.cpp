/*
 * Carries an opened link from a system event to a callback that takes a profile address. The
 * application-wide event filter turns file-open events into linkOpened(), and LinkManager's one
 * subscription runs the link through profileAddressFromLink(). A link that offers no acceptable
 * address is logged and goes no further.
 */
#include "desktop/link_manager.h"

#include "common/print.h"

#include <QCoreApplication>
#include <QFileOpenEvent>
#include <QUrlQuery>

namespace velyn {

FileOpenLinkSource::FileOpenLinkSource(QObject* parent)
    : AppLinkSource(parent) {
    if (QCoreApplication* app = QCoreApplication::instance())
        app->installEventFilter(this);
}

bool FileOpenLinkSource::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FileOpen) {
        const QUrl link = static_cast<QFileOpenEvent*>(event)->url();
        // Plain files are left to the normal handling; for links, returning true ends the event's
        // delivery.
        if (!link.isLocalFile()) {
            emit linkOpened(link);
            return true;
        }
    }
    return AppLinkSource::eventFilter(watched, event);
}

std::optional<QString> profileAddressFromLink(const QUrl& link) {
    // QUrl lowercases the host as it parses, so Install-Config matches too.
    if (link.host() != QLatin1String("install-config"))
        return std::nullopt;
    const QUrlQuery query(link);
    if (!query.hasQueryItem(QStringLiteral("url")))
        return std::nullopt;
    // An ampersand within the address must arrive as %26: from url=X?a=1&b=2 only X?a=1 is read.
    const QString address = query.queryItemValue(QStringLiteral("url"), QUrl::FullyDecoded);
    // Only web addresses become profiles; anything else (file:, javascript:, ...) is refused.
    const QUrl url(address, QUrl::TolerantMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() ||
        (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
        return std::nullopt;
    }
    // The caller gets the decoded text, not the form that tolerant parsing may have corrected.
    return address;
}

LinkManager::LinkManager(AppLinkSource& source)
    : m_source(source) {}

LinkManager::~LinkManager() {
    destroy();
}

void LinkManager::initAppLinksListen(std::function<void(const QString&)> onProfileAddress) {
    commonPrint().log(QStringLiteral("initAppLinksListen"));
    destroy();
    m_subscription = QObject::connect(&m_source, &AppLinkSource::linkOpened,
                                      [callback = std::move(onProfileAddress)](const QUrl& link) {
                                          commonPrint().log(QStringLiteral("onAppLink: ") + link.toString());
                                          if (const auto address = profileAddressFromLink(link))
                                              callback(*address);
                                      });
}

void LinkManager::destroy() {
    if (m_subscription)
        QObject::disconnect(m_subscription);
    // An empty handle makes isListening() false and lets a second destroy() do nothing.
    m_subscription = {};
}

} // namespace velyn

#include "moc_link_manager.cpp"
