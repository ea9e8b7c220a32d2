/*
 * Runs two long-lived HTTP clients, one for the IP lookups and the version check, the other for
 * profile downloads. An IP check starts a detached coroutine for each configured service; they
 * share one race object, whose first result resumes the caller, and a common token then ends the
 * rest. The version check goes through the endpoint resolver, which tries the request against its
 * origins. Quitting closes both clients and sets a flag that later IP checks read before they
 * start anything.
 */
#include "account/request.h"

#include "account/client_identity.h"
#include "account/endpoints.h"
#include "common/completer.h"
#include "common/detached.h"
#include "common/error_text.h"
#include "common/future_ext.h"
#include "common/print.h"
#include "common/utils.h"
#include "l10n/app_localizations.h"

#include "buildconfig.h"

#include <QCoreApplication>

namespace velyn {

const QList<IpLookupService>& defaultIpLookupServices() {
    // Built at the first call and then shared by reference. Each row ties an address to the reader
    // for that service's own JSON layout, so the two must be changed together.
    static const QList<IpLookupService> services{
        {QStringLiteral("https://ipwho.is/"), &IpInfo::fromLookup1Json},
        {QStringLiteral("https://api.myip.com/"), &IpInfo::fromLookup2Json},
        {QStringLiteral("https://ipapi.co/json"), &IpInfo::fromLookup3Json},
        {QStringLiteral("https://ident.me/json"), &IpInfo::fromLookup4Json},
        {QStringLiteral("http://ip-api.com/json"), &IpInfo::fromLookup5Json},
        {QStringLiteral("https://api.ip.sb/geoip"), &IpInfo::fromLookup6Json},
        {QStringLiteral("https://ipinfo.io/json"), &IpInfo::fromLookup7Json},
    };
    return services;
}

Request::Request(EndpointResolver& resolver, TextSource downloadUserAgent, TextSource programVersion,
                 RequestOptions options)
    : m_resolver(resolver)
    , m_downloadUserAgent(std::move(downloadUserAgent))
    , m_programVersion(std::move(programVersion))
    , m_options(std::move(options)) {
    HttpClientOptions lookups;
    lookups.connectTimeout = m_options.connectTimeout;
    // The version check uses this client too, so these limits and the browser user agent below
    // apply to it as well.
    lookups.sendTimeout = lookups.receiveTimeout = m_options.inactivityTimeout;
    m_options.lookups.applyTo(lookups);
    lookups.headers.set("User-Agent", kBrowserUserAgent);
    m_client = HttpClient::create(lookups);

    // Profile downloads accept only 2xx as well; every phase is bounded by the inactivity limit.
    HttpClientOptions downloads;
    // With the default options a download may take 25 s to connect, against 6 s for a lookup.
    downloads.connectTimeout = downloads.sendTimeout = downloads.receiveTimeout = m_options.inactivityTimeout;
    m_options.downloads.applyTo(downloads);
    m_downloadClient = HttpClient::create(downloads);
}

Request& Request::instance() {
    static Request request(
        EndpointResolver::instance(), [] { return packageInfoUa(); },
        [] { return QString::fromUtf8(build::version); });
    // The static makes the connection once, however often instance() is called. It is tried only
    // at the first call, so the application object must exist by then for the quit hook to be
    // installed.
    static const bool closesAtQuit = [] {
        if (QCoreApplication* app = QCoreApplication::instance())
            QObject::connect(app, &QCoreApplication::aboutToQuit, app, [] { request.closeForQuit(); });
        return true;
    }();
    Q_UNUSED(closesAtQuit);
    return request;
}

void Request::closeForQuit() {
    // Set before the clients close, so that code resumed by the closing already finds the flag
    // when it calls checkIp again.
    m_quitting = true;
    m_client->close();
    m_downloadClient->close();
}

QCoro::Task<HttpResponse> Request::getFileResponseForUrl(QString url) {
    HttpRequest request = m_downloadClient->newRequest("GET", url);
    request.responseType = ResponseType::bytes;
    request.headers.set("User-Agent", m_downloadUserAgent().toUtf8());
    // Kept outside the handler so that each kind of failure is logged once, before it is sorted
    // below.
    std::exception_ptr failure;
    try {
        co_return co_await m_downloadClient->fetch(request);
    } catch (...) {
        failure = std::current_exception();
    }
    commonPrint().log(QStringLiteral("getFileResponseForUrl error ") + errorText(failure));
    // Rethrown only to sort it by type. A 404 arrives as badResponse and becomes the network
    // exception text, a time-out or cancellation leaves unchanged through the bare throw, and
    // anything that is not an HttpException becomes the unknown error. What one handler throws is
    // not caught by the handler after it.
    try {
        std::rethrow_exception(failure);
    } catch (const HttpException& error) {
        if (error.kind() == HttpFailureKind::unknown)
            throw UserFacingError(appLocalizations().unknownNetworkError());
        if (error.kind() == HttpFailureKind::badResponse)
            throw UserFacingError(appLocalizations().networkException());
        throw;
    } catch (...) {
        throw UserFacingError(appLocalizations().unknownNetworkError());
    }
}

std::optional<QString> Request::fileNameOf(const HttpResponse& response) {
    const auto header = response.headers.value("content-disposition");
    if (!header)
        return std::nullopt;
    try {
        return getFileNameForDisposition(QString::fromUtf8(*header));
    } catch (const FormatError&) {
        // A broken name is no reason to fail the download; the profile keeps a name of its own.
        return std::nullopt;
    }
}

namespace {

// Not an HttpException, so lookUp counts it as a failed service and not as a cancellation.
class LookupTimeout : public std::runtime_error {
public:
    LookupTimeout()
        : std::runtime_error("TimeoutException: the lookup took too long") {}
};

// State shared by the lookups of one checkIp call. It is held by shared_ptr because slower lookups
// still report here after checkIp has returned.
struct IpRace {
    Completer<Result<IpInfo>> first;
    int failures = 0;
    int rows = 0;

    // With seven rows the first six failures are only counted and the seventh completes the race
    // with a successful but empty result. A lookup that succeeds never comes here, so the count
    // reaches rows only when none has succeeded.
    void failed() {
        ++failures;
        if (failures == rows)
            first.complete(Result<IpInfo>{std::nullopt, ResultType::success, QString()});
    }
};

// The parameters are taken by value because the coroutine runs detached and can outlive the call
// that started it.
QCoro::Task<void> lookUp(std::shared_ptr<HttpClient> client, IpLookupService service, CancelToken token,
                         std::chrono::milliseconds limit, std::shared_ptr<IpRace> race) {
    HttpRequest request = client->newRequest("GET", service.address);
    request.cancelToken = token;
    bool cancelled = false;
    try {
        TimeoutOptions<HttpResponse> timeout;
        // Bounds the whole lookup, connecting included: by default 3.5 s, although the client
        // alone would allow 6 s for the connection.
        timeout.timeout = limit;
        timeout.onTimeout = []() -> HttpResponse { throw LookupTimeout(); };
        const HttpResponse response = co_await withTimeout(client->fetch(request), std::move(timeout));
        // Any other status, or an empty body, falls through to failed(). An exception from the
        // reader does so through the handler below.
        if (response.status == 200 && !response.body.isEmpty()) {
            race->first.complete(Result<IpInfo>::success(service.read(response.data)));
            co_return;
        }
    } catch (const HttpException& error) {
        cancelled = error.kind() == HttpFailureKind::cancel;
    } catch (const std::exception&) {
        // A time-out, or a reply that its reader refuses: one more failed service.
    }
    // Offered before failed(), so that even the last lookup reports "cancelled" ahead of the empty
    // result. Losers of a decided race also pass here, when the result is already set.
    if (cancelled)
        race->first.complete(Result<IpInfo>::error(QStringLiteral("cancelled")));
    race->failed();
}

} // namespace

QCoro::Task<Result<IpInfo>> Request::checkIp(std::optional<CancelToken> token) {
    if (m_quitting)
        co_return Result<IpInfo>::error(QStringLiteral("cancelled"));
    // The lookups get copies of this token, and it is cancelled at the end. A token given by the
    // caller is therefore used up by this call and cannot serve a later request.
    CancelToken cancel = token.value_or(CancelToken());
    auto race = std::make_shared<IpRace>();
    // Set in full before any lookup starts; counted up in the loop, an early failure could match
    // it (1 == 1) and end the race too soon.
    race->rows = static_cast<int>(m_options.ipServices.size());
    // Without services nobody would complete the race and the await below would never end.
    if (race->rows == 0)
        race->first.complete(Result<IpInfo>{std::nullopt, ResultType::success, QString()});
    for (const IpLookupService& service : m_options.ipServices)
        runDetached(lookUp(m_client, service, cancel, m_options.ipLookupLimit, race),
                      QStringLiteral("checkIp"));
    const Result<IpInfo> result = co_await race->first;
    cancel.cancel();
    co_return result;
}

QCoro::Task<std::optional<Json>> Request::checkAppVersionConfig() {
    try {
        // A named callable: GCC 12 destroys a capturing lambda twice when it is a temporary of a co_await.
        const auto attempt = [client = m_client](QString origin) {
            HttpRequest request =
                client->newRequest("GET", origin + QStringLiteral("/api/client/app-version"));
            request.query = {{QStringLiteral("os"), QString::fromLatin1(clientPlatform)}};
            return client->fetch(request);
        };
        const HttpResponse response = co_await m_resolver.runWithFailover(attempt);
        if (response.status != 200 || !response.data.is_object())
            co_return std::nullopt;
        const auto latest = response.data.find("latest_version");
        if (latest == response.data.end() || latest->is_null())
            co_return std::nullopt;
        const QString version = fromJson<QString>(*latest);
        if (version.isEmpty())
            co_return std::nullopt;
        // Only a strictly newer version counts: a program at 1.4.0 gets nothing for 1.4.0 and the
        // whole reply, not just the number, for 1.5.0.
        if (compareVersions(version, m_programVersion()) > 0)
            co_return response.data;
    } catch (const std::exception& error) {
        commonPrint().log(QStringLiteral("checkAppVersionConfig failed: ") + errorText(error),
                          LogLevel::warning);
    }
    co_return std::nullopt;
}

} // namespace velyn
