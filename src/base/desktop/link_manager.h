#pragma once

#include <QMetaObject>
#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

namespace velyn {

// Addresses that the system opens with the program (deep links).
class AppLinkSource : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

signals:
    void linkOpened(const QUrl& link);
};

// The links that the operating system hands to the application as open requests (on macOS the URL
// scheme handler arrives as a file-open event).
class FileOpenLinkSource final : public AppLinkSource {
    Q_OBJECT
public:
    explicit FileOpenLinkSource(QObject* parent = nullptr);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

// The profile address that a deep link offers: the decoded "url" parameter of a link whose host is
// exactly "install-config", when it is an http or https address; otherwise nothing.
std::optional<QString> profileAddressFromLink(const QUrl& link);

// Listens to deep links and passes on the profile addresses they offer.
class LinkManager {
public:
    explicit LinkManager(AppLinkSource& source);
    ~LinkManager();
    LinkManager(const LinkManager&) = delete;
    LinkManager& operator=(const LinkManager&) = delete;

    // Replaces an earlier listener: at most one is subscribed.
    void initAppLinksListen(std::function<void(const QString&)> onProfileAddress);
    void destroy();
    bool isListening() const { return static_cast<bool>(m_subscription); }

private:
    AppLinkSource& m_source;
    QMetaObject::Connection m_subscription;
};

} // namespace velyn
