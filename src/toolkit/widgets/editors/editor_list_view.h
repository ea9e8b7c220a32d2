#pragma once

#include "widgets/editors/input_list_item.h"

#include <QAbstractItemDelegate>
#include <QAbstractItemView>
#include <QPixmap>

#include <chrono>
#include <optional>

namespace velyn {

class UiTimer;
namespace motion {
class AnimationController;
}

// Paints the rows of an editor list from the rows of an EditorItemModel.
class EditorRowDelegate final : public QAbstractItemDelegate {
    Q_OBJECT
public:
    using QAbstractItemDelegate::QAbstractItemDelegate;

    // The row's look; `isDecorator` for the floating copy of a dragged row.
    static CommonSelectedInputListItem lookOf(const QModelIndex& index, bool isDecorator = false);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

// The editor's reorderable list: card-shaped rows of one height with 16 pixels of space above and at the
// sides and 80 below. A row is dragged after a long press (there are no handles); while it is dragged, its
// floating copy follows the pointer, grown slightly, and the rows it passes make room. Keyboard: the arrows
// move the current row, Alt with an arrow moves the row itself, Space toggles its selection, Enter acts as a
// tap, Delete asks to delete the selection. The view only reports what the user asked for; the editor
// decides.
class EditorListView final : public QAbstractItemView {
    Q_OBJECT
public:
    struct Spacing {
        int top = 16;
        int sides = 16;
        int bottom = 80;
    };
    static constexpr std::chrono::milliseconds kLongPress{500};
    static constexpr std::chrono::milliseconds kLift{200};
    // How long the rows take to make room when the dragged row moves on to another place.
    static constexpr std::chrono::milliseconds kShift{150};

    explicit EditorListView(QWidget* parent = nullptr);
    ~EditorListView() override;

    void setModel(QAbstractItemModel* model) override;

    QRect visualRect(const QModelIndex& index) const override;
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;
    QModelIndex indexAt(const QPoint& point) const override;

    int rowHeight() const;
    // The row being dragged, or -1; and where it would land if dropped now (its index after the move).
    int draggedRow() const { return m_drag ? m_drag->row : -1; }
    int dropPosition() const;
    // How far the dragged row has lifted, 0 to 1.
    qreal lift() const;

signals:
    void toggleRequested(int row);
    void editRequested(int row);
    void deleteRequested();
    // `newIndex` counts the gap in the list before the removal of the moved row.
    void reorderRequested(int oldIndex, int newIndex);

protected:
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
    int horizontalOffset() const override { return 0; }
    int verticalOffset() const override;
    bool isIndexHidden(const QModelIndex&) const override { return false; }
    void setSelection(const QRect&, QItemSelectionModel::SelectionFlags) override {}
    QRegion visualRegionForSelection(const QItemSelection&) const override { return {}; }
    void updateGeometries() override;

    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    struct Press {
        int row;
        QPoint at;
    };
    struct Drag {
        int row;
        int grabOffset; // from the row's top to the pointer
        int pointerY;   // in the viewport
        QPixmap picture;
        // The drop position the rows are heading for, and where each row started from.
        int shownPosition;
        QList<qreal> shiftFrom;
    };

    // Where a row is drawn at rest, in the viewport.
    QRect restingRect(int row) const;
    // Where a row is drawn now: the rows between the dragged row and its drop position make room.
    QRect shownRect(int row) const;
    QRect dragRect() const;
    // How far a row is moved to make room: for the dragged row's drop position, and as shown now.
    int roomOffset(int row, int position) const;
    qreal shownOffset(int row) const;
    void followPointer(int pointerY);
    int count() const;
    void tap(int row, const QPoint& at);
    void startDrag();
    void endDrag(bool drop);
    void autoScroll(int pointerY);
    void requestMove(int row, int position);
    void restoreCurrent();

    EditorRowDelegate* m_delegate;
    UiTimer* m_longPress;
    motion::AnimationController* m_lift;
    motion::AnimationController* m_shift;
    std::optional<Press> m_press;
    std::optional<Drag> m_drag;
    bool m_pastTapSlop = false;
    bool m_keyboardFocus = false;
    int m_currentBeforeReset = -1;
    std::optional<int> m_currentAfterReset;
};

} // namespace velyn
