#pragma once

#include "account/http_client.h"

#include <optional>

namespace velyn::test {

// Counts the requests of a client that have started and those that have settled, answered or failed, as its
// last interceptor. The client's own hooks go on without waiting, so a request counts as started as soon as
// its caller has sent it; and the last hook runs just before the caller goes on. A caller that handles the
// answer without waiting again (a status poll) has handled it once the settled count has grown.
class SettledRequests final : public HttpInterceptor {
public:
    QCoro::Task<void> onRequest(HttpRequest&) override {
        ++m_started;
        co_return;
    }
    QCoro::Task<HttpResponse> onResponse(HttpResponse response) override {
        ++m_settled;
        co_return response;
    }
    QCoro::Task<std::optional<HttpResponse>> onError(HttpException&, HttpRequest&) override {
        ++m_settled;
        co_return std::nullopt;
    }

    int settled() const { return m_settled; }
    bool inFlight() const { return m_settled < m_started; }

private:
    int m_started = 0;
    int m_settled = 0;
};

} // namespace velyn::test
