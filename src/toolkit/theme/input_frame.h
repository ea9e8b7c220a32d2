#pragma once

#include <QRect>

class QPainter;

namespace velyn {

// What the frame of a text input shows.
struct InputFrameState {
    bool focused = false;
    bool enabled = true;
    bool hovered = false;
    bool error = false; // the text was refused
};

// The filled outlined input: fill, then a border inside the edge that thickens and turns primary with
// focus. Every text input is framed by this, whether the style draws it or a field of its own.
void paintInputFrame(QPainter& painter, const QRect& rect, InputFrameState state);

} // namespace velyn
