#pragma once

// What the purchase and invitation tests share: the backend in memory behind the pages' `api`, and the
// JSON case tables and the stand-in backend's shop fixture.

#include "common/completer.h"
#include "common/error_text.h"
#include "common/json.h"

#include <QFile>
#include <QStringList>

#include <QCoroTask>

#include <deque>
#include <functional>
#include <optional>
#include <vector>

namespace velyn::test {

inline Json readJsonFile(const char* path) {
    QFile file(QString::fromUtf8(path));
    if (!file.open(QIODevice::ReadOnly))
        return Json();
    return parseJson(QString::fromUtf8(file.readAll()));
}

inline const Json& shopCases() {
    static const Json cases = readJsonFile(VELYN_SHOP_CASES);
    return cases;
}

inline const Json& shopFixture() {
    static const Json fixture = readJsonFile(VELYN_SHOP_FIXTURE);
    return fixture;
}

// The backend's authenticated calls in memory. Every call is recorded ("GET /plans"), the bodies sent as
// compact JSON text; `answer` gives the reply or throws the failure; while `gate` is set, calls wait for it.
class FakeShopApi {
public:
    QCoro::Task<Json> call(QByteArray method, QString path, std::optional<Json> body) {
        calls << QString::fromLatin1(method) + QLatin1Char(' ') + path;
        if (body)
            bodies << dumpJson(*body);
        if (gate) {
            const Completer<void> held = *gate;
            co_await held;
        }
        co_return answer(QString::fromLatin1(method), path);
    }

    // Calls to one path, counted.
    int count(const QString& call) const { return int(calls.count(call)); }

    QStringList calls;
    QStringList bodies;
    std::function<Json(const QString& method, const QString& path)> answer =
        [](const QString&, const QString&) { return Json::object(); };
    std::optional<Completer<void>> gate;
};

// A failure as the account service raises it: a text for the user.
[[noreturn]] inline void failWith(const QString& text) {
    throw UserFacingError(text);
}

} // namespace velyn::test
