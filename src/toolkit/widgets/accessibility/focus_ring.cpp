#include "widgets/accessibility/focus_ring.h"

#include "theme/theme_manager.h"

#include <QAbstractButton>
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

FocusRing::FocusRing(QWidget* target)
    : QWidget(target->window())
    , m_target(target) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    target->installEventFilter(this);
    follow();
    show();
}

void FocusRing::setSideRoom(QWidget& control, int room) {
    control.setProperty(kSideRoomProperty, room);
}

void FocusRing::follow() {
    if (!m_target || !m_target->isVisible() || !m_target->hasFocus() || fillsItsWindow(m_target)) {
        deleteLater();
        return;
    }
    const QPoint origin = m_target->mapTo(window(), QPoint(0, 0));
    const int sideGap = kRingGap + m_target->property(kSideRoomProperty).toInt();
    setGeometry(QRect(origin, m_target->size()).adjusted(-sideGap, -kRingGap, sideGap, kRingGap));
    raise();
    update();
}

bool FocusRing::eventFilter(QObject* watched, QEvent* event) {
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
