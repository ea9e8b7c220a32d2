#pragma once

#include <QObject>

#include <memory>

namespace velyn {

// Keeps `value` for as long as `owner` lives. It is held by a child object made now, so it goes after the
// children the owner already has (a page's rows, which use it) and never before them.
template <typename T> void keepWith(QObject& owner, std::unique_ptr<T> value) {
    class Keeper final : public QObject {
    public:
        Keeper(std::unique_ptr<T> kept, QObject& parent)
            : QObject(&parent)
            , m_kept(std::move(kept)) {}

    private:
        std::unique_ptr<T> m_kept;
    };
    new Keeper(std::move(value), owner);
}

} // namespace velyn
