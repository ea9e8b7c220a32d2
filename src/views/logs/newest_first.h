#pragma once

#include "widgets/motion/animation_controller.h"

#include <QAbstractListModel>
#include <QList>
#include <QPointer>

#include <chrono>
#include <functional>
#include <optional>

class QAbstractItemView;
class QScrollBar;

namespace velyn {

// How a bounded list, oldest first, has moved on since an earlier snapshot of it: `dropped` of the
// oldest items have gone and `appended` new ones came at the end. None when the new list does not
// continue the old one: it keeps none of the old items (emptied, replaced, or more came than it holds), or
// it is not the old one moved on (filtered differently).
struct ListMove {
    qsizetype dropped = 0;
    qsizetype appended = 0;
    bool operator==(const ListMove&) const = default;
};

template <typename T> std::optional<ListMove> listMove(const QList<T>& before, const QList<T>& after) {
    if (before.isEmpty())
        return ListMove{0, after.size()};
    // Keeping none of the old items is no continuation: the rows start over.
    for (qsizetype dropped = 0; dropped < before.size(); ++dropped) {
        const qsizetype kept = before.size() - dropped;
        if (kept > after.size())
            continue;
        if (kept > 0 && !(before[dropped] == after[0] && before.last() == after[kept - 1]))
            continue;
        bool same = true;
        for (qsizetype i = 1; same && i + 1 < kept; ++i)
            same = before[dropped + i] == after[i];
        if (same)
            return ListMove{dropped, after.size() - kept};
    }
    return std::nullopt;
}

// A list model that shows a bounded list, held oldest first, newest at the top (row 0). Taking a newer
// snapshot of the list removes the rows of the items that dropped out at the bottom and inserts the new
// ones at the top, so the view repaints only what moved and keeps its selection; only a list that does not
// continue the shown one resets the model.
template <typename T> class NewestFirstModel : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : int(m_items.size());
    }

    // The item of a row, row 0 being the newest.
    const T& at(int row) const { return m_items.at(m_items.size() - 1 - row); }
    // Oldest first, as given.
    const QList<T>& items() const { return m_items; }

    // Returns how many rows came in at the top; none when the model was reset.
    std::optional<qsizetype> setItems(QList<T> items) {
        const std::optional<ListMove> move = listMove(m_items, items);
        if (!move) {
            beginResetModel();
            m_items = std::move(items);
            endResetModel();
            return std::nullopt;
        }
        if (move->dropped > 0) {
            const int first = int(m_items.size() - move->dropped);
            beginRemoveRows({}, first, int(m_items.size()) - 1);
            m_items.remove(0, move->dropped);
            endRemoveRows();
        }
        if (move->appended > 0) {
            beginInsertRows({}, 0, int(move->appended) - 1);
            m_items = std::move(items);
            endInsertRows();
        } else {
            m_items = std::move(items);
        }
        return move->appended;
    }

    // `setItems`, or when `reset` a fresh start: the model is emptied first, so that a new selection (a new
    // search, another filter) is taken whole and never read as rows arriving at the top.
    std::optional<qsizetype> showItems(QList<T> items, bool reset) {
        if (!reset)
            return setItems(std::move(items));
        setItems({});
        setItems(std::move(items));
        return std::nullopt;
    }

private:
    QList<T> m_items;
};

// Keeps a list whose newest row is at the top pinned there while following is on: turned on, the list
// goes to the top at once; rows arriving while on bring the top into view over 200 ms, easing out. While
// following is off, rows arriving at the top move the view down by their height, so the rows the user is
// reading stay in place. A scroll by the user (wheel, drag, keys) turns following off through `onCancel`.
class FollowNewest final : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kDuration{200};

    FollowNewest(QAbstractItemView& view, std::function<void()> onCancel);

    void setEnabled(bool enabled);
    bool isEnabled() const { return m_enabled; }
    // After the model took a snapshot that put `inserted` rows at the top, or none when it started over.
    void rowsArrived(std::optional<qsizetype> inserted);
    bool isAnimating() const { return m_progress.isAnimating(); }

private:
    void toTop();
    QScrollBar* bar() const;

    QPointer<QAbstractItemView> m_view;
    std::function<void()> m_onCancel;
    motion::AnimationController m_progress;
    int m_from = 0;
    bool m_enabled = false;
    bool m_moving = false; // our own scrolling: not the user's
};

} // namespace velyn
