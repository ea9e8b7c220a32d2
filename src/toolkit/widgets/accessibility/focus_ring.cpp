#include "widgets/accessibility/focus_ring.h"

#include "theme/theme_manager.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QFocusEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>

namespace velyn {

namespace {

constexpr int kRingGap = 3;
constexpr qreal kWidth = 2;
constexpr char kSideRoomProperty[] = "velynFocusRingSideRoom";

QPointer<FocusRing> g_ring;

// Controls that paint themselves; Qt's own editors, lists and buttons show their focus through the style.
bool paintsOwnFocus(const QWidget* widget) {
    // Stock buttons and switches too, and a scroll area that is a stop itself (one around text): the style
    // draws no focus frame for them.
    if (qobject_cast<const QAbstractButton*>(widget) || qobject_cast<const QScrollArea*>(widget))
        return true;
    const QMetaObject* meta = widget->metaObject();
    if (meta == &QWidget::staticMetaObject)
        return typeid(*widget) != typeid(QWidget);
    return qstrncmp(meta->className(), "velyn::", 7) == 0;
}

// The window itself, or what fills it (a page or shell that takes the focus to route keys): no control to
// ring. Its ring would lie just outside the window, where only its rounded corners would show, as arcs in
// the window's corners. The focus reaches it along the chain as by Tab when a layer over it hides.
bool fillsItsWindow(const QWidget* widget) {
    const QWidget* window = widget->window();
    if (window == widget)
        return true;
    const QRect area(widget->mapTo(window, QPoint(0, 0)), widget->size());
    return area.contains(window->rect());
}

class FocusWatch final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::FocusIn || !watched->isWidgetType())
            return false;
        auto* widget = static_cast<QWidget*>(watched);
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        delete g_ring.data();
        if ((reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason) && paintsOwnFocus(widget)
            && !fillsItsWindow(widget))
            g_ring = new FocusRing(widget);
        return false;
    }
};

} // namespace

void FocusRing::install() {
    // Called while the application object is still being made, so taken as the core application it is
    // then, not as the widget application it becomes.
    static FocusWatch* watch = [] {
        QCoreApplication* app = QCoreApplication::instance();
        auto* created = new FocusWatch(app);
        app->installEventFilter(created);
        return created;
    }();
    Q_UNUSED(watch);
}

QWidget* FocusRing::target() {
    return g_ring ? g_ring->m_target.data() : nullptr;
}

void FocusRing::showOn(QWidget* target) {
    if (!target || !target->hasFocus() || !paintsOwnFocus(target) || fillsItsWindow(target))
        return;
    if (g_ring && g_ring->m_target == target) {
        g_ring->follow();
        return;
    }
    delete g_ring.data();
    g_ring = new FocusRing(target);
}

FocusRing::FocusRing(QWidget* target)
    : QWidget(target->window())
    , m_target(target) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    target->installEventFilter(this);
    // A list's current row moves and scrolls inside it: the ring goes with it.
    if (auto* view = qobject_cast<QAbstractItemView*>(target)) {
        view->viewport()->installEventFilter(this);
        if (view->selectionModel())
            connect(view->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { follow(); });
    }
    follow();
}

void FocusRing::setSideRoom(QWidget& control, int room) {
    control.setProperty(kSideRoomProperty, room);
}

QRect FocusRing::ringedArea(QRect* visible) const {
    const int side = m_target->property(kSideRoomProperty).toInt();
    *visible = m_target->rect().adjusted(-kRingGap - side, -kRingGap, kRingGap + side, kRingGap);
    const auto* view = qobject_cast<const QAbstractItemView*>(m_target.data());
    if (!view || !view->currentIndex().isValid())
        return m_target->rect().adjusted(-side, 0, side, 0);
    const QWidget* viewport = view->viewport();
    const QRect item = view->visualRect(view->currentIndex());
    *visible = QRect(viewport->mapTo(m_target, QPoint(0, 0)), viewport->size());
    return item.translated(viewport->mapTo(m_target, QPoint(0, 0)));
}

void FocusRing::follow(bool repaint) {
    if (!m_target || !m_target->isVisible() || !m_target->hasFocus() || fillsItsWindow(m_target)) {
        deleteLater();
        return;
    }
    QRect visible;
    const QRect area = ringedArea(&visible).adjusted(-kRingGap, -kRingGap, kRingGap, kRingGap);
    const QPoint origin = m_target->mapTo(window(), QPoint(0, 0));
    // A row scrolled partly out of view shows the part of its ring in view; one wholly out shows none.
    const QRect shown = area.intersected(visible);
    const QRegion mask = shown.isEmpty() ? QRegion(0, 0, 1, 1) : QRegion(shown.translated(-area.topLeft()));
    if (!repaint && geometry() == area.translated(origin) && this->mask() == mask)
        return;
    setGeometry(area.translated(origin));
    setMask(mask);
    setVisible(!shown.isEmpty());
    raise();
    update();
}

bool FocusRing::eventFilter(QObject* watched, QEvent* event) {
    if (m_target && watched != m_target && event->type() == QEvent::Paint) {
        // The list's viewport repaints as it scrolls. Only a move repaints the ring: a ring repainted on each
        // paint of what lies under it would have that repainted again, without end.
        follow(false);
        return false;
    }
    if (watched == m_target) {
        switch (event->type()) {
        case QEvent::FocusOut:
        case QEvent::Hide:
            deleteLater();
            break;
        // A scrolled or moved ancestor repaints the control: the ring follows it there.
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Paint:
            follow();
            break;
        default:
            break;
        }
    }
    return false;
}

void FocusRing::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(kWidth / 2, kWidth / 2, -kWidth / 2, -kWidth / 2);
    // Round controls get a round ring; the others a ring with the program's card radius.
    const qreal radius = std::min<qreal>(box.height() / 2, 14 + kRingGap);
    painter.setPen(QPen(currentTheme().scheme.primary, kWidth));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(box, radius, radius);
}

} // namespace velyn

#include "moc_focus_ring.cpp"
