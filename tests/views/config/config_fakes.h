#pragma once

#include "common/completer.h"
#include "config/config_services.h"

#include <QList>
#include <QSet>

#include <optional>

namespace velyn::test {

// The page's services: ports listed in `inUse` are taken; every check is recorded; `gate`, when set,
// holds each check open until completed.
class FakeConfigServices final : public ConfigServices {
public:
    QCoro::Task<bool> isPortInUse(qint64 port) override {
        checked << port;
        if (gate) {
            const Completer<void> wait = *gate;
            co_await wait;
        }
        co_return inUse.contains(port);
    }

    QSet<qint64> inUse;
    QList<qint64> checked;
    std::optional<Completer<void>> gate;
};

} // namespace velyn::test
