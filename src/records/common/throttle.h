#pragma once

#include "enum/enums.h"

#include <QtGlobal>

#include <chrono>
#include <functional>
#include <map>
#include <memory>

class QTimer;

namespace velyn {

namespace detail {

// One single-shot timer per tag, made on first use and kept; both tools below keep their windows in it.
// Timers fire on the event loop of the thread that made them (the main thread).
class TagTimers {
public:
    explicit TagTimers(std::function<void(FunctionTag)> onFire);
    ~TagTimers();
    TagTimers(const TagTimers&) = delete;
    TagTimers& operator=(const TagTimers&) = delete;

    void start(FunctionTag tag, std::chrono::milliseconds duration);
    void stop(FunctionTag tag);

private:
    std::function<void(FunctionTag)> m_onFire;
    std::map<FunctionTag, std::unique_ptr<QTimer>> m_timers;
};

} // namespace detail

// Lets through the first call of a burst per tag and drops the rest until its window has closed.
class Throttler {
public:
    Throttler();

    // Returns true when the call was dropped because the tag's window is open, false when it was accepted.
    // A trailing call (fire false) runs `function` when the window ends and frees the tag after it has
    // returned; a leading call (fire true) runs it at once and keeps the tag busy for `duration`.
    bool call(FunctionTag tag, std::function<void()> function,
              std::chrono::milliseconds duration = std::chrono::milliseconds(600), bool fire = false);

    // Closes the tag's window without running its pending function; only rendering's pause is ever
    // cancelled (when the window comes back before the pause took effect).
    void cancel(FunctionTag tag = FunctionTag::renderPause);

private:
    void onWindowEnd(FunctionTag tag);

    struct Window {
        quint64 serial = 0;
        std::function<void()> trailing; // empty for a leading call
    };
    detail::TagTimers m_timers;
    std::map<FunctionTag, Window> m_windows; // a tag is busy while it has an entry
    quint64 m_nextSerial = 0;
};

// Runs only the last call of a burst per tag, `duration` after it.
//
// Both tools are owned by the object whose functions they hold (a member declared before anything those
// functions touch), so pending calls and their timers end with it; there is no process-wide instance.
class Debouncer {
public:
    Debouncer();

    // Replaces the tag's pending call, if any, and arms its timer anew. Arguments travel inside
    // `function` (a lambda capturing them), so the last call's arguments are the ones used. The tag is
    // free again before `function` runs, so it may debounce its own tag.
    void call(FunctionTag tag, std::function<void()> function,
              std::chrono::milliseconds duration = std::chrono::milliseconds(600));

    // Runs the tag's pending call now rather than at the end of its wait (work that must not be lost when
    // the program ends); false when none is pending.
    bool flush(FunctionTag tag);

private:
    void onFire(FunctionTag tag);

    detail::TagTimers m_timers;
    std::map<FunctionTag, std::function<void()>> m_pending;
};

} // namespace velyn
