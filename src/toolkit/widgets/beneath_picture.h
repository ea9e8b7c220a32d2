#pragma once

#include <QObject>
#include <QPixmap>
#include <QPointer>

class QPainter;
class QWidget;

namespace velyn {

// Paints, into `painter` at (0, 0), what the window shows under `widget`'s rectangle without `widget` and
// what is stacked above it: the ancestors' own painting from the nearest one that fills its background,
// and the siblings (with their children) stacked below it on the way.
void paintBeneath(const QWidget& widget, QPainter& painter);

// Lets a widget that draws over other widgets paint opaquely. A translucent widget makes every update of
// its own repaint each widget under it first; an opaque one repaints alone. The picture of what lies under
// the widget stands in for them: kept while nothing under it changes, and taken again when something did.
//
// A change under the widget shows as a paint of a widget beneath that reaches its rectangle (an opaque
// widget only takes that part of the paint away from them, so it borders the rectangle), or as the widget
// moving or resizing; either drops the picture and repaints the widget. `refresh` drops it anyway, for
// changes wholly under the widget, which Qt leaves unpainted.
class BeneathPicture final : public QObject {
public:
    // Sets Qt::WA_OpaquePaintEvent on `widget`, which must then paint the picture first (`paint`).
    explicit BeneathPicture(QWidget& widget);
    ~BeneathPicture() override;

    // Draws the picture at (0, 0), taking it first when it has none.
    void paint(QPainter& painter);
    // The picture, taken first when it has none (null without the widget). A picture taken anew has a new
    // `cacheKey()`: what a widget keeps that was painted over it is stale once that key changes.
    const QPixmap& picture();
    // Drops the picture and repaints the widget.
    void refresh();
    bool hasPicture() const { return !m_picture.isNull(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool liesBeneath(const QWidget& other) const;

    QPointer<QWidget> m_widget;
    QPixmap m_picture;
    bool m_taking = false;
};

} // namespace velyn
