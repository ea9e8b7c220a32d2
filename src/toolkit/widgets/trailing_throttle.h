#pragma once

#include <QObject>

#include <chrono>
#include <functional>

namespace velyn {

class UiTimer;

// A trailing throttle on the toolkit's time: the first request of a burst opens a window, further requests
// inside it are dropped, and `fire` runs once when the window ends. Owned by its page, so a window that
// ends after the page has gone runs nothing.
class TrailingThrottle final : public QObject {
    Q_OBJECT
public:
    TrailingThrottle(std::chrono::milliseconds window, std::function<void()> fire, QObject* parent = nullptr);

    void request();
    bool isPending() const;

private:
    UiTimer* m_timer;
    std::function<void()> m_fire;
    std::chrono::milliseconds m_window;
};

} // namespace velyn
