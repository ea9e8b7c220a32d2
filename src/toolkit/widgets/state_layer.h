#pragma once

#include <QColor>

class QPainter;
class QPainterPath;
class QWidget;

namespace velyn {

// The feedback every painted control gives over its face: its content colour at a low alpha while the
// pointer is over it, a little more while it is pressed (the state layers of the design), nothing otherwise.
struct StateLayer {
    static constexpr int hoverAlpha = 0x14;
    static constexpr int pressedAlpha = 0x1F;
};

// The layer's colour for a control in these states, or a transparent colour when there is none to show.
QColor stateLayerColor(const QColor& content, bool hovered, bool pressed);

// Whether the pointer is over an enabled control (a disabled one shows no feedback).
bool isHovered(const QWidget& control);
// Whether an enabled button is held down.
bool isPressed(const QWidget& control);

// Fills `shape` with the layer of `control`'s state, in `content` (the colour of its label or icon).
void paintStateLayer(QPainter& painter, const QPainterPath& shape, const QColor& content,
                     const QWidget& control);

} // namespace velyn
