/*
 * Works out and paints the translucent layer that answers hover and press, reading the state from
 * the widget at each paint and storing none.
 */
#include "widgets/state_layer.h"

#include <QAbstractButton>
#include <QPainter>
#include <QPainterPath>

namespace velyn {

QColor stateLayerColor(const QColor& content, bool hovered, bool pressed) {
    QColor layer = content;
    // Pressed wins over hovered, since a held button is usually under the pointer too. The alpha
    // of `content` is replaced, not scaled.
    layer.setAlpha(pressed ? StateLayer::pressedAlpha : hovered ? StateLayer::hoverAlpha : 0);
    return layer;
}

bool isHovered(const QWidget& control) {
    return control.isEnabled() && control.underMouse();
}

bool isPressed(const QWidget& control) {
    // The cast gives null for a widget that is no button, which then counts as not pressed.
    const auto* button = qobject_cast<const QAbstractButton*>(&control);
    return control.isEnabled() && button && button->isDown();
}

void paintStateLayer(QPainter& painter, const QPainterPath& shape, const QColor& content,
                     const QWidget& control) {
    const QColor layer = stateLayerColor(content, isHovered(control), isPressed(control));
    if (layer.alpha() == 0)
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(shape, layer);
    painter.restore();
}

} // namespace velyn
