#include "widgets/motion/decoration_ticker.h"

#include <QCoreApplication>

#include <algorithm>

namespace velyn::motion {

DecorationTicker::DecorationTicker(QObject* parent)
    : QObject(parent) {
    connect(&m_timer, &UiTimer::timeout, this, &DecorationTicker::tick);
}

namespace {
QPointer<DecorationTicker>& theTicker() {
    static QPointer<DecorationTicker> ticker;
    return ticker;
}
} // namespace

DecorationTicker& DecorationTicker::instance() {
    QPointer<DecorationTicker>& ticker = theTicker();
    if (!ticker)
        ticker = new DecorationTicker(QCoreApplication::instance());
    return *ticker;
}

void DecorationTicker::leaveIfAny(QObject* owner) {
    if (DecorationTicker* ticker = theTicker())
        ticker->leave(owner);
}

void DecorationTicker::join(QObject* owner, std::function<void(qint64)> frame) {
    const auto found = std::find_if(m_joined.begin(), m_joined.end(),
                                    [owner](const Joined& joined) { return joined.owner == owner; });
    if (found != m_joined.end())
        found->frame = std::move(frame);
    else
        m_joined.push_back({owner, std::move(frame)});
    // Started by whoever finds it still: a timer of a manual clock that has gone is no longer active.
    if (!m_timer.isActive())
        m_timer.start(kFrame);
}

void DecorationTicker::leave(QObject* owner) {
    std::erase_if(m_joined, [owner](const Joined& joined) { return joined.owner == owner || !joined.owner; });
    if (m_joined.empty())
        m_timer.stop();
}

bool DecorationTicker::hasJoined(const QObject* owner) const {
    return std::any_of(m_joined.cbegin(), m_joined.cend(),
                       [owner](const Joined& joined) { return joined.owner == owner; });
}

int DecorationTicker::joinedCount() const {
    return int(std::count_if(m_joined.cbegin(), m_joined.cend(), [](const Joined& joined) { return joined.owner; }));
}

void DecorationTicker::tick() {
    std::erase_if(m_joined, [](const Joined& joined) { return !joined.owner; });
    const qint64 now = animationClockMillis();
    // A frame may make others leave or join (a pulse that turns round joins again): each owner joined at
    // the start of the tick and still joined gets this frame once, with its frame of now.
    std::vector<QPointer<QObject>> owners;
    owners.reserve(m_joined.size());
    for (const Joined& joined : m_joined)
        owners.push_back(joined.owner);
    for (const QPointer<QObject>& owner : owners) {
        const auto found = std::find_if(m_joined.begin(), m_joined.end(),
                                        [&owner](const Joined& joined) { return owner && joined.owner == owner; });
        if (found == m_joined.end())
            continue;
        const std::function<void(qint64)> frame = found->frame;
        frame(now);
    }
    if (m_joined.empty())
        m_timer.stop();
}

} // namespace velyn::motion

#include "moc_decoration_ticker.cpp"
