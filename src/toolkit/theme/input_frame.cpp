#include "theme/input_frame.h"

#include "theme/component_style.h"
#include "theme/theme_manager.h"

#include <QPainter>

namespace velyn {

void paintInputFrame(QPainter& painter, const QRect& rect, InputFrameState state) {
    const TavoTheme& theme = currentTheme();
    const ComponentStyle::Input& input = componentStyle().input;
    const qreal border = state.focused ? input.focusedBorderWidth : input.borderWidth;
    // A refused text is marked whatever else holds; under the pointer the border darkens to the outline,
    // as a field that can be clicked.
    const QColor borderColor = state.error     ? theme.scheme.error
                               : state.focused ? theme.scheme.primary
                               : state.hovered ? theme.scheme.outline
                                               : theme.scheme.outlineVariant;
    const QRectF box = QRectF(rect).adjusted(border / 2, border / 2, -border / 2, -border / 2);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(state.enabled ? 1.0 : 0.6);
    painter.setBrush(theme.inputFill);
    painter.setPen(QPen(borderColor, border));
    painter.drawRoundedRect(box, input.radius, input.radius);
    painter.restore();
}

} // namespace velyn
