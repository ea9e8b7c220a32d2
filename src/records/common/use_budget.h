#pragma once

#include <QList>

#include <chrono>

namespace velyn {

class Clock;

// Allows at most `count` uses within any span of `window`, on the program's wall clock unless given
// another.
class UseBudget {
public:
    UseBudget(int count, std::chrono::milliseconds window)
        : m_count(count)
        , m_window(window) {}

    // Counts a use and says yes while the window holds fewer than `count` earlier ones.
    bool take();
    void reset() { m_uses.clear(); }
    void setClock(const Clock* clock) { m_clock = clock; }

private:
    int m_count;
    std::chrono::milliseconds m_window;
    const Clock* m_clock = nullptr;
    QList<qint64> m_uses; // milliseconds since the epoch
};

} // namespace velyn
