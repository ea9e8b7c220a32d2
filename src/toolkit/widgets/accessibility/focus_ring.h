#pragma once

#include <QPointer>
#include <QWidget>

namespace velyn {

// The visible focus ring of painted controls: one ring for the whole program that follows the keyboard
// focus. When Tab or Shift+Tab moves the focus to a control that paints itself (Qt's own controls draw
// their focus through the style), a rounded ring in the theme's primary colour is drawn around it, above
// its neighbours, until the focus leaves it; a click gives no ring, as on the platform. Around a list or
// grid of the program's own, the ring is drawn around its current row, within the part of the list in view.
class FocusRing final : public QWidget {
    Q_OBJECT
public:
    // Starts following the focus, once per process (the accessibility factory's start-up does it).
    static void install();

    // The control the ring is drawn around now, if any.
    static QWidget* target();
    // Draws the ring around the focused control now, whatever gave it the focus: the keyboard moved within it
    // (the arrow keys in a list reached by a click).
    static void showOn(QWidget* target);

    // A control whose text or mark reaches its own left and right edges (no background of its own) asks
    // for `room` more pixels on those sides, so that the round ends of its ring do not touch the text.
    static void setSideRoom(QWidget& control, int room);

    // A ring around the control, a child of its window; it goes when the control loses the focus.
    explicit FocusRing(QWidget* target);

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Places the ring around the target again; `repaint` false leaves a ring that has not moved as it is.
    void follow(bool repaint = true);
    // The rectangle to ring, in the target's coordinates, and the part of it that may show.
    QRect ringedArea(QRect* visible) const;

    QPointer<QWidget> m_target;
};

} // namespace velyn
