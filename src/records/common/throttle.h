#pragma once

#include "enum/enums.h"

#include <chrono>
#include <functional>
#include <map>
#include <memory>

class QTimer;

namespace velyn {

// Runs only the last call of a burst per tag, `duration` after it. Each tag has one single-shot timer,
// made on first use and kept; timers fire on the event loop of the thread that made them (the main
// thread).
//
// A debouncer is owned by the object whose functions it holds (a member declared before anything those
// functions touch), so pending calls and their timers end with it; there is no process-wide instance.
class Debouncer {
public:
    Debouncer();
    ~Debouncer();
    Debouncer(const Debouncer&) = delete;
    Debouncer& operator=(const Debouncer&) = delete;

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

    std::map<FunctionTag, std::unique_ptr<QTimer>> m_timers;
    std::map<FunctionTag, std::function<void()>> m_pending;
};

} // namespace velyn
