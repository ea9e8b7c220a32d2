#pragma once

#include "theme/color_scheme.h"

#include <QAbstractButton>
#include <QPainterPath>
#include <QString>

#include <optional>

class QPainter;

namespace velyn {

// The sizes of the editor rows and their check box.
struct InputListItemStyle {
    qreal outerRadius = 24; // the top corners of the first row, the bottom corners of the last
    int horizontalPadding = 16;
    int verticalPadding = 14; // at least, above and below the text
    int trailingGap = 16;     // between the text and the trailing check box
    int textGap = 2;          // between title and subtitle
    int dividerIndent = 14;   // on both sides
    int checkBoxSize = 24;    // the check box's square
    int checkBoxMark = 18;    // the drawn circle within it
    qreal checkBoxBorder = 2;
};
const InputListItemStyle& inputListItemStyle();

// A rectangle whose corners are superellipse-like curves of the given radii: top corners `top`, bottom
// corners `bottom`; a radius of 0 leaves the corner square. The curves flatten out into the edges more
// gently than circular arcs.
QPainterPath superellipseRect(const QRectF& rect, qreal top, qreal bottom);

// A check box showing `value`; with `isCircle` its outline is a circle. `toggled` reports a change.
class CommonCheckBox final : public QAbstractButton {
    Q_OBJECT
public:
    explicit CommonCheckBox(bool value = false, bool isCircle = true, QWidget* parent = nullptr);

    bool value() const { return isChecked(); }
    bool isCircle() const { return m_isCircle; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    // The look in a square box, for the views that paint rows themselves.
    static void paint(QPainter& painter, const QRectF& box, bool value, bool isCircle,
                      const ColorScheme& scheme);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_isCircle;
};

// A card-shaped editor row: consecutive rows form one block whose outer corners are rounded (the first
// row's top, the last row's bottom), with a divider between rows. The floating copy of a dragged row
// (`isDecorator`) has no outline and no divider. A value that knows its size and paints itself.
struct CommonInputListItem {
    bool isDecorator = false;
    bool isFirst = false;
    bool isLast = false;
    QString title;
    std::optional<QString> subtitle;
    // Drawn at the row's end, vertically centred, in a square of this side; 0 for none.
    int trailingSize = 0;
    bool isSelected = false;

    int height() const;
    QPainterPath outline(const QRectF& row) const;
    QRectF trailingRect(const QRectF& row) const;
    // Paints everything but the trailing view.
    void paint(QPainter& painter, const QRectF& row, const ColorScheme& scheme) const;
};

// An editor row with a round check box at its end. While the editor is selecting, a tap on the row toggles
// its selection; otherwise it edits the row. The check box always toggles.
struct CommonSelectedInputListItem {
    enum class Tap { none, select, edit };

    bool isSelected = false;
    bool isSelecting = false;
    QString title;
    std::optional<QString> subtitle;
    bool isFirst = false;
    bool isLast = false;
    bool isDecorator = false;

    CommonInputListItem item() const;
    // What a tap at `point` in a row at `row` does.
    Tap tapAt(const QRectF& row, const QPointF& point) const;
    QRectF checkBoxRect(const QRectF& row) const { return item().trailingRect(row); }
    void paint(QPainter& painter, const QRectF& row, const ColorScheme& scheme) const;
};

} // namespace velyn
