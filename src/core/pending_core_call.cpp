/*
 * Passes one reply from settle to wait, which resumes on the queued signal, returns at once if
 * already settled, or times out.
 */
#include "core/pending_core_call.h"

#include <QCoroSignal>

namespace velyn {

bool matchesReplyKind(const Json& value, CoreReplyKind kind) {
    switch (kind) {
    case CoreReplyKind::any: return true;
    case CoreReplyKind::boolean: return value.is_boolean();
    case CoreReplyKind::text: return value.is_string();
    case CoreReplyKind::object: return value.is_object();
    }
    return false;
}

void PendingCoreCall::settle(std::optional<CoreLine> reply) {
    if (m_settled) return;
    m_settled = true;
    m_reply = std::move(reply);
    QMetaObject::invokeMethod(this, &PendingCoreCall::settled, Qt::QueuedConnection);
}

QCoro::Task<std::optional<CoreLine>> PendingCoreCall::wait(std::chrono::milliseconds timeout) {
    // Once settled, the signal may already have fired, and waiting for it would only run into the
    // timeout.
    if (!m_settled) {
        const auto signalled = co_await qCoro(this, &PendingCoreCall::settled, timeout);
        // A timeout does not settle the call.
        if (!signalled) co_return std::nullopt;
    }
    co_return m_reply;
}

} // namespace velyn
