/*
 * Shows an editor's rows as a list of equal heights and turns presses, long presses and keys into
 * requests to select, edit, delete or move rows. A press starts a timer; if it runs out, startDrag
 * fills m_drag, and from then on moves go to followPointer and the release to endDrag. The view
 * does not change the list itself: it emits signals, and the model's reset brings the new rows in.
 * A reset ends a running drag first, because the drag state is indexed by the old rows.
 */
#include "widgets/editors/editor_list_view.h"

#include "theme/color_ext.h"
#include "theme/theme_manager.h"
#include "widgets/drag_scroll.h"
#include "widgets/editors/editor_item_model.h"
#include "widgets/motion/animation_controller.h"
#include "widgets/motion/curves.h"
#include "widgets/motion/proxy_decorator.h"
#include "widgets/scroll.h"
#include "widgets/ui_clock.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>

namespace velyn {

namespace {

// The focus layer of the current row while the keyboard drives the list.
constexpr int kFocusAlpha = 0x1F;
// Near an edge of the view, a dragged row scrolls the list.
constexpr int kAutoScrollEdge = 24;

} // namespace

// ---- EditorRowDelegate ------------------------------------------------------------------------------------

CommonSelectedInputListItem EditorRowDelegate::lookOf(const QModelIndex& index, bool isDecorator) {
    // Painting, row height and tap testing all build the row here, so what is drawn and what is
    // hit stay in step.
    CommonSelectedInputListItem look;
    look.isSelected = index.data(EditorItemModel::SelectedRole).toBool();
    look.isSelecting = index.data(EditorItemModel::SelectingRole).toBool();
    look.title = index.data(Qt::DisplayRole).toString();
    if (const QVariant subtitle = index.data(EditorItemModel::SubtitleRole); subtitle.isValid())
        look.subtitle = subtitle.toString();
    look.isFirst = index.row() == 0;
    look.isLast = index.row() == index.model()->rowCount(index.parent()) - 1;
    look.isDecorator = isDecorator;
    return look;
}

void EditorRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const {
    lookOf(index).paint(*painter, option.rect, currentTheme().scheme);
}

QSize EditorRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    return {option.rect.width(), lookOf(index).item().height()};
}

// ---- EditorListView ---------------------------------------------------------------------------------------

EditorListView::EditorListView(QWidget* parent)
    : QAbstractItemView(parent)
    , m_delegate(new EditorRowDelegate(this))
    , m_longPress(new UiTimer(this))
    , m_lift(new motion::AnimationController(kLift, this))
    , m_shift(new motion::AnimationController(kShift, this)) {
    setItemDelegate(m_delegate);
    // Selected rows belong to the editor and arrive through SelectedRole; the view's selection
    // model carries just the current row.
    setSelectionMode(NoSelection);
    setEditTriggers(NoEditTriggers);
    setDragEnabled(false);
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::StrongFocus);
    CommonScrollBar::install(*this);
    // MouseDragScroll refuses item views that scroll by whole rows, and verticalOffset reads the
    // bar's value as pixels.
    setVerticalScrollMode(ScrollPerPixel);
    viewport()->setAutoFillBackground(false);
    // A drag scrolls the list, unless a long press has lifted a row: then it moves the row.
    MouseDragScroll::install(*this)->setBusy([this] { return m_drag.has_value(); });
    m_longPress->setSingleShot(true);
    connect(m_longPress, &UiTimer::timeout, this, &EditorListView::startDrag);
    // paintEvent reads both animation values, so each step of either needs a repaint.
    connect(m_lift, &motion::AnimationController::valueChanged, viewport(), qOverload<>(&QWidget::update));
    connect(m_shift, &motion::AnimationController::valueChanged, viewport(), qOverload<>(&QWidget::update));
    // The rows' height follows the text scale, their colours the theme.
    connect(&ThemeManager::instance(), &ThemeManager::changed, this, [this] {
        doItemsLayout();
        viewport()->update();
    });
}

EditorListView::~EditorListView() = default;

void EditorListView::setModel(QAbstractItemModel* model) {
    if (QAbstractItemModel* old = this->model())
        disconnect(old, nullptr, this, nullptr);
    QAbstractItemView::setModel(model);
    if (!model)
        return;
    // The editor replaces its working list on every change; the current row stays where it was, or
    // follows the row that was just moved.
    connect(model, &QAbstractItemModel::modelAboutToBeReset, this, [this] {
        // Read before the reset, which leaves the current index invalid.
        m_currentBeforeReset = currentIndex().row();
        endDrag(false);
        m_press.reset();
        m_longPress->stop();
    });
    // Connected after the base class has connected its own reset, so it runs later and the current
    // row it sets is not cleared again.
    connect(model, &QAbstractItemModel::modelReset, this, &EditorListView::restoreCurrent);
}

void EditorListView::restoreCurrent() {
    const int rows = count();
    // A row just moved by requestMove wins over the remembered one. Otherwise the old row is held
    // to the new end: row 4 in a list that shrank to 4 rows becomes 3. An empty list gives -1, and
    // no current row is set.
    const int row = m_currentAfterReset.value_or(std::min(m_currentBeforeReset, rows - 1));
    m_currentAfterReset.reset();
    if (row >= 0 && row < rows)
        selectionModel()->setCurrentIndex(model()->index(row, 0, rootIndex()), QItemSelectionModel::NoUpdate);
    updateGeometries();
    viewport()->update();
}

int EditorListView::count() const {
    return model() ? model()->rowCount(rootIndex()) : 0;
}

int EditorListView::rowHeight() const {
    // The first row's height stands for every row; positions, hit tests and the scroll range all
    // multiply or divide by it.
    if (count() > 0)
        return EditorRowDelegate::lookOf(model()->index(0, 0, rootIndex())).item().height();
    return CommonSelectedInputListItem{}.item().height();
}

int EditorListView::verticalOffset() const {
    return verticalScrollBar()->value();
}

QRect EditorListView::restingRect(int row) const {
    const Spacing spacing;
    const int h = rowHeight();
    // In viewport coordinates, leaving out any shift made for a dragged row. With top spacing 8,
    // height 50 and offset 20, row 2 starts at 8 + 100 - 20 = 88.
    return {spacing.sides, spacing.top + row * h - verticalOffset(), viewport()->width() - 2 * spacing.sides,
            h};
}

int EditorListView::dropPosition() const {
    if (!m_drag)
        return -1;
    const int h = rowHeight();
    // The dragged row's centre, measured from the start of the first row, picks the slot: with
    // height 50, a centre at 130 gives 130 / 50 = 2.
    const int centre = dragRect().center().y() + verticalOffset() - Spacing().top;
    return std::clamp(centre / h, 0, count() - 1);
}

int EditorListView::roomOffset(int row, int position) const {
    // Rows between the old and the new place close the gap by one row. Dragging row 1 to 3 moves
    // rows 2 and 3 up; dragging row 3 to 1 moves rows 1 and 2 down. Needs a running drag.
    const int from = m_drag->row;
    if (from < position && row > from && row <= position)
        return -rowHeight();
    if (from > position && row >= position && row < from)
        return rowHeight();
    return 0;
}

qreal EditorListView::shownOffset(int row) const {
    // Blends from where the row stood at the last change of position to where it belongs now: from
    // 0 to -50, halfway along the eased curve, gives -25.
    const qreal from = m_drag->shiftFrom.value(row);
    const qreal to = roomOffset(row, m_drag->shownPosition);
    return motion::lerp(from, to, motion::curves::easeOut.at(m_shift->value()));
}

QRect EditorListView::shownRect(int row) const {
    const QRect rect = restingRect(row);
    // The dragged row keeps its resting place here; paintEvent draws it separately at dragRect.
    if (!m_drag || row == m_drag->row)
        return rect;
    return rect.translated(0, qRound(shownOffset(row)));
}

void EditorListView::followPointer(int pointerY) {
    m_drag->pointerY = pointerY;
    const int position = dropPosition();
    if (position != m_drag->shownPosition) {
        // The rows set off from where they are shown now, so a change of mind midway is smooth.
        for (int row = 0; row < m_drag->shiftFrom.size(); ++row)
            m_drag->shiftFrom[row] = shownOffset(row);
        // Must come after the loop: shownOffset still needs the old position and the old m_shift
        // value, or the rows would jump.
        m_drag->shownPosition = position;
        m_shift->setValue(0);
        m_shift->forward();
    }
    viewport()->update();
}

QRect EditorListView::dragRect() const {
    const QRect first = restingRect(0);
    const QRect last = restingRect(count() - 1);
    // The grab offset keeps the same point of the row under the pointer: pointer at 130, grabbed
    // 12 below the top, puts the top at 118. The clamp holds the row between the first and last
    // places and needs at least one row, which a drag guarantees.
    const int top = std::clamp(m_drag->pointerY - m_drag->grabOffset, first.top(), last.top());
    return {first.left(), top, first.width(), first.height()};
}

qreal EditorListView::lift() const {
    return m_lift->value();
}

QRect EditorListView::visualRect(const QModelIndex& index) const {
    if (!index.isValid() || index.row() >= count())
        return {};
    return shownRect(index.row());
}

QModelIndex EditorListView::indexAt(const QPoint& point) const {
    const Spacing spacing;
    if (count() == 0 || point.x() < spacing.sides || point.x() >= viewport()->width() - spacing.sides)
        return {};
    const int y = point.y() + verticalOffset() - spacing.top;
    // Integer division rounds towards zero, so without this check a point just above the list
    // would count as row 0.
    if (y < 0)
        return {};
    const int row = y / rowHeight();
    return row < count() ? model()->index(row, 0, rootIndex()) : QModelIndex();
}

void EditorListView::scrollTo(const QModelIndex& index, ScrollHint hint) {
    if (!index.isValid())
        return;
    // The rectangle already has the scroll offset taken off, so its edges are distances to add to
    // the bar's value. QRect's bottom is the last pixel inside, hence the + 1: bottom 429 in a
    // view 400 high scrolls by 30. The bar limits the result to its range.
    const QRect rect = restingRect(index.row());
    const int height = viewport()->height();
    QScrollBar* bar = verticalScrollBar();
    switch (hint) {
    case PositionAtTop:
        bar->setValue(bar->value() + rect.top());
        break;
    case PositionAtBottom:
        bar->setValue(bar->value() + rect.bottom() + 1 - height);
        break;
    case PositionAtCenter:
        bar->setValue(bar->value() + rect.center().y() - height / 2);
        break;
    case EnsureVisible:
        if (rect.top() < 0)
            bar->setValue(bar->value() + rect.top());
        else if (rect.bottom() >= height)
            bar->setValue(bar->value() + rect.bottom() + 1 - height);
        break;
    }
}

void EditorListView::updateGeometries() {
    const Spacing spacing;
    const int content = spacing.top + count() * rowHeight() + spacing.bottom;
    QScrollBar* bar = verticalScrollBar();
    // Content 900 high in a view of 600 can scroll by 300. When everything fits the range is
    // empty, and MouseDragScroll then leaves the drag alone.
    bar->setRange(0, std::max(0, content - viewport()->height()));
    bar->setPageStep(viewport()->height());
    bar->setSingleStep(rowHeight() / 2);
    QAbstractItemView::updateGeometries();
}

QModelIndex EditorListView::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers) {
    const int rows = count();
    if (rows == 0)
        return {};
    const int current = currentIndex().row();
    // At least one row, so paging still moves in a view lower than a row.
    const int page = std::max(1, viewport()->height() / rowHeight());
    int row = current;
    switch (cursorAction) {
    case MoveUp:
    case MovePrevious:
        row = current < 0 ? 0 : current - 1;
        break;
    case MoveDown:
    case MoveNext:
        row = current + 1;
        break;
    case MoveHome:
        row = 0;
        break;
    case MoveEnd:
        row = rows - 1;
        break;
    case MovePageUp:
        row = current - page;
        break;
    case MovePageDown:
        row = current + page;
        break;
    default:
        break;
    }
    // Steps past either end stop at the end. Without a current row, current is -1, and a step down
    // lands on row 0.
    return model()->index(std::clamp(row, 0, rows - 1), 0, rootIndex());
}

void EditorListView::paintEvent(QPaintEvent* event) {
    const int rows = count();
    if (rows == 0)
        return;
    QPainter painter(viewport());
    const int h = rowHeight();
    const int top = verticalOffset() - Spacing().top;
    // One row more on each side: rows making room for a dragged row move by one row.
    const int first = std::max(0, top / h - 1);
    const int last = std::min(rows - 1, (top + viewport()->height()) / h + 1);
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    const int current = currentIndex().row();
    for (int row = first; row <= last; ++row) {
        // Drawn after the loop, so that it lies on top of the others.
        if (m_drag && row == m_drag->row)
            continue;
        option.rect = shownRect(row);
        if (!option.rect.intersects(event->rect()))
            continue;
        const QModelIndex index = model()->index(row, 0, rootIndex());
        m_delegate->paint(&painter, option, index);
        // Keys switch this layer on and a left press switches it off, so it does not show while
        // the mouse is in use.
        if (row == current && m_keyboardFocus && hasFocus()) {
            painter.save();
            painter.setRenderHint(QPainter::Antialiasing);
            painter.fillPath(EditorRowDelegate::lookOf(index).item().outline(option.rect),
                             withAlpha(currentTheme().scheme.onSurface, kFocusAlpha));
            painter.restore();
        }
    }
    if (m_drag) {
        const QPixmap picture = motion::commonProxyDecorator(m_drag->picture, lift());
        const QSizeF size = picture.deviceIndependentSize();
        // Centred by the picture's own size, which need not equal the row's once it has been
        // decorated.
        const QPointF centre = QRectF(dragRect()).center();
        painter.drawPixmap(QRectF(centre - QPointF(size.width() / 2, size.height() / 2), size), picture,
                           QRectF(picture.rect()));
    }
}

void EditorListView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || m_drag) {
        event->ignore();
        return;
    }
    m_keyboardFocus = false;
    const QModelIndex index = indexAt(event->position().toPoint());
    // A press beside the rows must not leave an earlier press behind for the release to tap.
    m_press.reset();
    if (!index.isValid())
        return;
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    m_press = Press{index.row(), event->position().toPoint()};
    m_pastTapSlop = false;
    m_longPress->start(kLongPress);
}

void EditorListView::mouseMoveEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    if (m_drag) {
        // Scrolls first, so that followPointer finds the drop position with the new offset.
        autoScroll(at.y());
        followPointer(at.y());
        return;
    }
    if (m_press && !m_pastTapSlop &&
        (at - m_press->at).manhattanLength() > QApplication::startDragDistance()) {
        // Moving before the long press is over is not a long press, and not a tap either.
        m_pastTapSlop = true;
        m_longPress->stop();
    }
}

void EditorListView::mouseReleaseEvent(QMouseEvent* event) {
    // When a drag turns into scrolling, DragScrollRouter sends a release far outside the view: it
    // stops the timer here, and indexAt finds no row for it, so no tap follows.
    m_longPress->stop();
    const std::optional<Press> press = std::exchange(m_press, std::nullopt);
    if (m_drag) {
        endDrag(true);
        return;
    }
    if (event->button() != Qt::LeftButton || !press || m_pastTapSlop)
        return;
    const QModelIndex index = indexAt(event->position().toPoint());
    // A tap has to end on the row it began on.
    if (index.isValid() && index.row() == press->row)
        tap(index.row(), event->position().toPoint());
}

void EditorListView::mouseDoubleClickEvent(QMouseEvent* event) {
    // Two quick taps are two taps.
    mousePressEvent(event);
}

void EditorListView::tap(int row, const QPoint& at) {
    const QModelIndex index = model()->index(row, 0, rootIndex());
    // The row itself decides from the point what was hit. Enter comes here too, with the row's
    // centre as the point.
    switch (EditorRowDelegate::lookOf(index).tapAt(restingRect(row), at)) {
    case CommonSelectedInputListItem::Tap::select:
        emit toggleRequested(row);
        break;
    case CommonSelectedInputListItem::Tap::edit:
        emit editRequested(row);
        break;
    case CommonSelectedInputListItem::Tap::none:
        break;
    }
}

void EditorListView::startDrag() {
    if (!m_press || m_press->row >= count())
        return;
    const int row = m_press->row;
    const QRect rect = restingRect(row);
    const qreal ratio = devicePixelRatioF();
    // Sized in device pixels, so the picture stays sharp: a row of 300 by 50 at ratio 2 takes 600
    // by 100.
    QPixmap picture((QSizeF(rect.size()) * ratio).toSize());
    picture.setDevicePixelRatio(ratio);
    picture.fill(Qt::transparent);
    {
        // The inner scope ends the painter before the picture is moved into m_drag.
        QPainter painter(&picture);
        EditorRowDelegate::lookOf(model()->index(row, 0, rootIndex()), true)
            .paint(painter, QRectF(QPointF(), QSizeF(rect.size())), currentTheme().scheme);
    }
    // The drag starts in the row's own place with all offsets at 0, so no other row moves until
    // the drop position changes.
    m_drag = Drag{row, m_press->at.y() - rect.top(), m_press->at.y(), std::move(picture),
                  row, QList<qreal>(count(), 0.0)};
    m_shift->setValue(1);
    viewport()->setCursor(Qt::ClosedHandCursor);
    m_lift->forward();
    viewport()->update();
}

void EditorListView::endDrag(bool drop) {
    if (!m_drag)
        return;
    // Has to be read while m_drag is set; afterwards it would be -1.
    const int position = dropPosition();
    const int row = m_drag->row;
    // Cleared before the move is requested: the request can reset the model, which calls endDrag
    // again, and that call then returns at once.
    m_drag.reset();
    m_lift->setValue(0);
    viewport()->unsetCursor();
    viewport()->update();
    if (drop && position != row)
        requestMove(row, position);
}

void EditorListView::requestMove(int row, int position) {
    // Set before the signal, since a reset during the emit runs restoreCurrent, which uses it up.
    m_currentAfterReset = position;
    // The target counts places before the row is taken out, so a move down needs one more: row 1
    // to place 3 is sent as (1, 4), row 3 to place 1 as (3, 1).
    emit reorderRequested(row, position > row ? position + 1 : position);
    // Nothing moved (the editor refused): the current row stays.
    m_currentAfterReset.reset();
}

void EditorListView::autoScroll(int pointerY) {
    QScrollBar* bar = verticalScrollBar();
    // A quarter of a row for each move event near an edge; the bar stops at its ends.
    const int step = rowHeight() / 4;
    if (pointerY < kAutoScrollEdge)
        bar->setValue(bar->value() - step);
    else if (pointerY > viewport()->height() - kAutoScrollEdge)
        bar->setValue(bar->value() + step);
}

void EditorListView::keyPressEvent(QKeyEvent* event) {
    m_keyboardFocus = true;
    const QModelIndex current = currentIndex();
    const bool alt = event->modifiers().testFlag(Qt::AltModifier);
    switch (event->key()) {
    case Qt::Key_Escape:
        if (m_drag) {
            endDrag(false);
            // The button is still down; without a press its release will not count as a tap.
            m_press.reset();
            return;
        }
        // The page's back.
        event->ignore();
        return;
    case Qt::Key_Space:
        if (current.isValid())
            emit toggleRequested(current.row());
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (current.isValid())
            tap(current.row(), restingRect(current.row()).center());
        return;
    case Qt::Key_Delete:
    case Qt::Key_Backspace:
        emit deleteRequested();
        return;
    case Qt::Key_Up:
        // On the first row the key falls through to the base class as an ordinary step, as
        // Alt+Down does on the last.
        if (alt && current.isValid() && current.row() > 0) {
            requestMove(current.row(), current.row() - 1);
            return;
        }
        break;
    case Qt::Key_Down:
        if (alt && current.isValid() && current.row() < count() - 1) {
            requestMove(current.row(), current.row() + 1);
            return;
        }
        break;
    default:
        break;
    }
    QAbstractItemView::keyPressEvent(event);
    // Shows the focus layer even when the key did not change the current row.
    viewport()->update();
}

void EditorListView::focusOutEvent(QFocusEvent* event) {
    // A dialog or another window took the pointer: a drag cannot end with a release any more.
    endDrag(false);
    // With no press left, neither a late release nor the long press can act on the row.
    m_press.reset();
    m_longPress->stop();
    QAbstractItemView::focusOutEvent(event);
}

} // namespace velyn

#include "moc_editor_list_view.cpp"
