#pragma once

#include "account/http_client.h"
#include "models/values.h"

#include <QList>
#include <QString>

#include <QCoroTask>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace velyn {

class EndpointResolver;

// One public IP-information service: its address and the reader of its JSON reply.
struct IpLookupService {
    QString address;
    std::function<IpInfo(const Json&)> read;
};

// The seven services, in the order they are asked.
const QList<IpLookupService>& defaultIpLookupServices();

// The desktop browser's user agent that the program's own lookups send.
inline constexpr const char* kBrowserUserAgent =
    "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/120.0.0.0 "
    "Safari/537.36";

struct RequestOptions {
    QList<IpLookupService> ipServices = defaultIpLookupServices();
    std::chrono::milliseconds ipLookupLimit{3500};
    std::chrono::milliseconds connectTimeout = std::chrono::seconds(6);
    // A server that stops sending for this long ends the profile download or the version check.
    std::chrono::milliseconds inactivityTimeout = std::chrono::seconds(25);
    // The overall limits of the lookups and the version check, and of a profile download.
    TransferLimits lookups = TransferLimits::apiReply();
    TransferLimits downloads = TransferLimits::download();
};

// The program's HTTP traffic outside the account requests: profile downloads, the public IP lookup and
// the version check.
class Request {
public:
    using TextSource = std::function<QString()>;

    // `downloadUserAgent` is read when each profile download starts; `programVersion` is the program's own.
    Request(EndpointResolver& resolver, TextSource downloadUserAgent, TextSource programVersion,
            RequestOptions options = {});

    static Request& instance();
    // The controller's user agent for profile downloads (its core settings' own, else the package's).
    void setDownloadUserAgent(TextSource source) { m_downloadUserAgent = std::move(source); }

    // A GET of the address with the body as bytes. Fails with the localised "unknown network error" for a
    // failure the HTTP client cannot classify, with the localised "network exception" for a status
    // outside 200 to 299, and with the HTTP client's own failure otherwise.
    QCoro::Task<HttpResponse> getFileResponseForUrl(QString url);

    // The file name that a download's "content-disposition" header gives; none when it gives none or a
    // malformed one.
    static std::optional<QString> fileNameOf(const HttpResponse& response);

    // Asks every lookup service at once and yields the first address that any of them gives; nothing when
    // all fail; the error "cancelled" when the token is cancelled meanwhile. Never fails.
    QCoro::Task<Result<IpInfo>> checkIp(std::optional<CancelToken> token = std::nullopt);

    // The application is quitting: every running request and lookup is aborted now, while Qt's network
    // still works, and no lookup starts after (checkIp yields "cancelled"). The program's instance does it
    // when the event loop quits; otherwise requests in flight would end during the process's teardown,
    // where Qt can no longer find its TLS backend and says so on the console.
    void closeForQuit();

    // The backend's version reply when it names a newer version than the program's; nothing otherwise.
    // Never fails.
    QCoro::Task<std::optional<Json>> checkAppVersionConfig();

private:
    EndpointResolver& m_resolver;
    TextSource m_downloadUserAgent;
    TextSource m_programVersion;
    RequestOptions m_options;
    std::shared_ptr<HttpClient> m_client;
    std::shared_ptr<HttpClient> m_downloadClient;
    bool m_quitting = false;
};

} // namespace velyn
