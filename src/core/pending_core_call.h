#pragma once

#include "core/core_wire.h"

#include <QCoroTask>
#include <QObject>

#include <chrono>
#include <optional>

namespace velyn {

// The JSON kind a command's reply value must have; a reply of another kind settles nothing.
enum class CoreReplyKind { any, boolean, text, object };

bool matchesReplyKind(const Json& value, CoreReplyKind kind);

// The slot in which one command waits for its reply. It settles once, with the reply or with none;
// later settlements change nothing. Waiters are resumed from the event loop, never from inside
// `settle`, so that whoever settles (the line handler, a shutdown) is not re-entered by them.
class PendingCoreCall : public QObject {
    Q_OBJECT
public:
    explicit PendingCoreCall(CoreReplyKind expected) : m_expected(expected) {}

    CoreReplyKind expected() const { return m_expected; }
    bool isSettled() const { return m_settled; }
    const std::optional<CoreLine>& reply() const { return m_reply; }

    void settle(std::optional<CoreLine> reply);

    // The reply, or none when it has not come within `timeout`.
    QCoro::Task<std::optional<CoreLine>> wait(std::chrono::milliseconds timeout);

signals:
    void settled();

private:
    CoreReplyKind m_expected;
    bool m_settled = false;
    std::optional<CoreLine> m_reply;
};

} // namespace velyn
