/*
 * One value running from 0 to 1 drives the barrier's dim, the backdrop's opacity and the content's
 * placement, so the three stay in step. Opening takes the blurred snapshot if the barrier wants
 * one, then runs the value up; closing runs it down and reports when it has reached 0. A left
 * click counts as a tap on the barrier if it starts and ends outside the content.
 */
#include "widgets/modal_layer.h"

#include "widgets/backdrop_blur.h"

#include <QMouseEvent>
#include <QPainter>

namespace velyn {

ModalLayer::ModalLayer(QWidget* content, BarrierStyle barrier, TransitionTimes times)
    : OverlayLayer(Kind::modal)
    , m_content(content)
    , m_barrier(std::move(barrier))
    , m_times(times) {
    m_content->setParent(this);
    connect(&m_progress, &motion::AnimationController::valueChanged, this, [this](qreal t) {
        placeContent(t);
        update();
    });
}

QColor ModalLayer::barrierColour() const {
    QColor colour = m_barrier.colour;
    // Scales the colour's own alpha: 0.5 at a curve value of 0.5 paints with 0.25.
    colour.setAlphaF(colour.alphaF() * m_barrier.curve.valueForProgress(m_progress.value()));
    return colour;
}

void ModalLayer::open() {
    if (m_barrier.blur && host())
        m_backdrop = blurredBackdrop(host()->captureBelow(this).toImage());
    m_progress.setValue(0);
    m_progress.forward(m_times.forward);
}

void ModalLayer::runClosing(std::function<void()> done) {
    // Shared so that the lambda can disconnect itself, which keeps `done` to one call. Connected
    // before `reverse`, which emits `completed` synchronously when motion is off or the value is
    // already 0.
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = connect(&m_progress, &motion::AnimationController::completed, this, [this, connection, done] {
        if (m_progress.value() > 0)
            return;
        QObject::disconnect(*connection);
        done();
    });
    m_progress.reverse(m_times.reverse);
}

bool ModalLayer::isInsideContent(const QPoint& point) const {
    return m_content->geometry().contains(point);
}

void ModalLayer::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const qreal t = m_barrier.curve.valueForProgress(m_progress.value());
    if (!m_backdrop.isNull()) {
        painter.setOpacity(t);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRectF(rect()), m_backdrop);
        painter.setOpacity(1);
    }
    painter.fillRect(rect(), barrierColour());
    paintContentTransition(painter, m_progress.value());
}

void ModalLayer::mousePressEvent(QMouseEvent* event) {
    m_pressOutside = event->button() == Qt::LeftButton && !isInsideContent(event->position().toPoint());
    event->accept();
}

void ModalLayer::mouseReleaseEvent(QMouseEvent* event) {
    // Needs both ends outside, so a drag that starts in the content and ends on the barrier
    // dismisses nothing.
    const bool tap = m_pressOutside && !isInsideContent(event->position().toPoint());
    m_pressOutside = false;
    event->accept();
    if (tap && m_barrier.dismissible && !isClosing())
        dismiss();
}

} // namespace velyn

#include "moc_modal_layer.cpp"
