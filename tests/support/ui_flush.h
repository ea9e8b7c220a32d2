#pragma once

#include <QApplication>
#include <QEvent>

namespace velyn::test {

// Delivers what is queued (posted events, deferred deletions), without moving time: Qt starts a new
// animation's ticking from the event loop, and layers, pages and sheets end there. A few rounds, because a
// deletion may post more work and that work may delete again.
inline void flushQueued() {
    for (int i = 0; i < 3; ++i) {
        QApplication::processEvents();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

} // namespace velyn::test
