/*
 * Shows one child and fades between still pictures when it is replaced. setChild pictures both
 * widgets, deletes the old one and hides the new one; the progress object then drives the
 * repaints, and its finish drops the pictures and shows the live child. With motion off, that
 * finish arrives inside setChild itself.
 */
#include "widgets/cross_fade_box.h"

#include <QPainter>

namespace velyn {

CrossFadeBox::CrossFadeBox(QWidget* parent)
    : QWidget(parent) {
    connect(&m_progress, &TransitionProgress::changed, this, qOverload<>(&QWidget::update));
    connect(&m_progress, &TransitionProgress::finished, this, [this] {
        m_outgoing = QPixmap();
        m_incoming = QPixmap();
        if (m_child)
            m_child->show();
        update();
    });
}

QPixmap CrossFadeBox::snapshot(QWidget* widget) const {
    return widget ? widget->grab() : QPixmap();
}

void CrossFadeBox::setChild(QWidget* child) {
    QWidget* old = m_child;
    // A card swiped aside leaves without fading back in where it started.
    m_outgoing = old && old->isVisible() && old->pos().isNull() ? snapshot(old) : QPixmap();
    delete old;
    m_child = child;
    if (child) {
        child->setParent(this);
        placeChild();
        m_incoming = snapshot(child);
        // The explicit hide also keeps the child from appearing early if the box is shown during
        // the fade.
        child->hide();
    } else {
        m_incoming = QPixmap();
    }
    // After an earlier fade the value rests at 1, where forward would count as already arrived and
    // skip the fade.
    m_progress.set(0);
    m_progress.forward(kDuration);
}

void CrossFadeBox::placeChild() {
    if (!m_child)
        return;
    const int height =
        m_child->hasHeightForWidth() ? m_child->heightForWidth(width()) : m_child->sizeHint().height();
    m_child->setGeometry(0, 0, width(), height);
}

void CrossFadeBox::resizeEvent(QResizeEvent*) {
    placeChild();
}

void CrossFadeBox::paintEvent(QPaintEvent*) {
    if (!m_progress.isRunning())
        return;
    QPainter painter(this);
    const qreal t = m_progress.value();
    if (!m_outgoing.isNull()) {
        painter.setOpacity(1 - t);
        painter.drawPixmap(0, 0, m_outgoing);
    }
    if (!m_incoming.isNull()) {
        painter.setOpacity(t);
        painter.drawPixmap(0, 0, m_incoming);
    }
}

} // namespace velyn
