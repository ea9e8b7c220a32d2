/*
 * Decides for each connection Qt asks about whether it goes direct or through the local proxy. Qt
 * calls the factory's queryProxy, which rebuilds an address, has handleFindProxy turn it into a
 * text directive and proxiesFor turn that into Qt proxies. The state reader and the last failure
 * sit in one process-wide state that every factory shares. When the rule cannot answer, the
 * request gets a proxy that cannot be used, never a direct connection.
 */
#include "account/http_overrides.h"

#include "account/endpoints.h"
#include "common/print.h"

#include <QCoreApplication>
#include <QNetworkProxyFactory>
#include <QThread>

namespace velyn {

namespace {

// Nothing clears lastFailure, neither a later success nor uninstall, so it tells of the latest
// failure and not of the present state.
struct RuleState {
    VelynHttpOverrides::StateReader reader;
    QString lastFailure;
};

RuleState& ruleState() {
    static RuleState state;
    return state;
}

// A proxy with no capabilities: Qt finds no usable proxy in it and fails the request.
QNetworkProxy unusableProxy() {
    QNetworkProxy proxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), 1);
    proxy.setCapabilities({});
    return proxy;
}

QUrl addressOf(const QNetworkProxyQuery& query) {
    if (query.url().isValid() && !query.url().host().isEmpty())
        return query.url();
    QUrl address;
    address.setScheme(query.protocolTag().isEmpty() ? QStringLiteral("tcp") : query.protocolTag());
    address.setHost(query.peerHostName());
    if (query.peerPort() > 0)
        address.setPort(query.peerPort());
    return address;
}

class RuleFactory final : public QNetworkProxyFactory {
public:
    QList<QNetworkProxy> queryProxy(const QNetworkProxyQuery& query) override {
        // The rule reads the main thread's state; a connection made elsewhere must not touch it.
        if (QCoreApplication::instance() &&
            QThread::currentThread() != QCoreApplication::instance()->thread()) {
            ruleState().lastFailure = QStringLiteral("proxy rule asked outside the main thread");
            commonPrint().log(ruleState().lastFailure, LogLevel::warning);
            return {unusableProxy()};
        }
        // The state reader may throw, and an exception must not unwind through the Qt code that
        // called this method.
        try {
            return VelynHttpOverrides::proxiesFor(VelynHttpOverrides::handleFindProxy(addressOf(query)));
        } catch (const std::exception& error) {
            ruleState().lastFailure = QString::fromUtf8(error.what());
            commonPrint().log(QStringLiteral("proxy rule failed: ") + ruleState().lastFailure,
                              LogLevel::warning);
            return {unusableProxy()};
        }
    }
};

} // namespace

void VelynHttpOverrides::install(StateReader reader) {
    ruleState().reader = std::move(reader);
    QNetworkProxyFactory::setApplicationProxyFactory(new RuleFactory); // Qt takes ownership
}

QNetworkProxyFactory* VelynHttpOverrides::newProxyFactory() {
    return new RuleFactory;
}

void VelynHttpOverrides::uninstall() {
    // Removes only the application-wide factory. Those handed out by newProxyFactory keep working
    // and answer DIRECT once the reader is empty.
    QNetworkProxyFactory::setApplicationProxyFactory(nullptr);
    ruleState().reader = {};
}

bool VelynHttpOverrides::isInstalled() {
    return static_cast<bool>(ruleState().reader);
}

QString VelynHttpOverrides::handleFindProxy(const QUrl& address) {
    // Tested before the reader is called, so this address works even while the reader would throw.
    // The match is on the literal text: "localhost" goes on to the rule.
    if (address.host() == QLatin1String("127.0.0.1"))
        return QStringLiteral("DIRECT");
    if (!ruleState().reader)
        return QStringLiteral("DIRECT");
    const ProxyRouteState state = ruleState().reader();
    commonPrint().log(QStringLiteral("find ") + originOf(address) + QStringLiteral(" proxy:") +
                      (state.isStart ? QStringLiteral("true") : QStringLiteral("false")));
    if (!state.isStart)
        return QStringLiteral("DIRECT");
    return QStringLiteral("PROXY localhost:") + QString::number(state.mixedPort);
}

QList<QNetworkProxy> VelynHttpOverrides::proxiesFor(const QString& directive) {
    static const QString prefix = QStringLiteral("PROXY ");
    if (directive.startsWith(prefix)) {
        const QString hostPort = directive.mid(prefix.size()).trimmed();
        // A colon at position 0 means an empty host and is refused like a missing one. "PROXY
        // localhost:7890" gives host localhost and port 7890, while "PROXY localhost:0" gives the
        // unusable proxy.
        const qsizetype colon = hostPort.lastIndexOf(QLatin1Char(':'));
        bool ok = false;
        const int port = colon > 0 ? hostPort.mid(colon + 1).toInt(&ok) : 0;
        if (ok && port > 0 && port <= 65535)
            return {
                QNetworkProxy(QNetworkProxy::HttpProxy, hostPort.left(colon), static_cast<quint16>(port))};
        return {unusableProxy()};
    }
    return {QNetworkProxy(QNetworkProxy::NoProxy)};
}

QString VelynHttpOverrides::lastRuleFailure() {
    return ruleState().lastFailure;
}

} // namespace velyn
