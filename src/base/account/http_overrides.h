#pragma once

#include <QList>
#include <QNetworkProxy>
#include <QNetworkProxyFactory>
#include <QString>
#include <QUrl>

#include <functional>

namespace velyn {

// What the proxy rule reads of the application at every request.
struct ProxyRouteState {
    int mixedPort = 7890; // the core's mixed port from the settings document
    bool isStart = false; // whether the proxy is running
};

// The process-wide HTTP connection settings: every HTTP client of the program asks this rule, at every
// request, whether to go through the running proxy core or directly. Certificates are always verified in
// the standard way; nothing here or elsewhere turns that off.
class VelynHttpOverrides {
public:
    // Reads the settings and the running state; throws when they cannot be read yet (before the controller
    // is attached), which fails the request that asked.
    using StateReader = std::function<ProxyRouteState()>;

    // Installs the rule for the whole process, replacing any earlier one: every HTTP client asks it at
    // every request (see newProxyFactory), and it is Qt's application proxy factory for any other
    // connection. Before it is installed, and after uninstall, connections go direct.
    static void install(StateReader reader);
    static void uninstall();
    static bool isInstalled();

    // The per-client proxy finder that every HttpClient is made with. Unlike Qt's application-wide
    // lookup, which sends every local name direct, it asks the rule for "localhost" too.
    static QNetworkProxyFactory* newProxyFactory();

    // "DIRECT" or "PROXY localhost:<mixed port>". Logs the decision with the address's origin only, never
    // its path or query, which may carry a subscription token. Throws what the state reader throws.
    static QString handleFindProxy(const QUrl& address);

    // The proxies Qt should use for a directive of handleFindProxy.
    static QList<QNetworkProxy> proxiesFor(const QString& directive);

    // Why the rule last failed to answer (the request then fails with "no proxy decision").
    static QString lastRuleFailure();
};

} // namespace velyn
