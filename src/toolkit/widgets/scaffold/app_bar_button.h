#pragma once

#include "widgets/cards/icon_glyph.h"

#include <QAbstractButton>

#include <functional>
#include <optional>

namespace velyn {

// An icon button of an app bar: a glyph in the bar's icon colour (the theme's text colour unless the bar
// gives its own), a round hover and press tint.
class AppBarButton final : public QAbstractButton {
    Q_OBJECT
public:
    explicit AppBarButton(IconGlyph glyph, QWidget* parent = nullptr);

    // What the button is read by, in the current language (kept current when the language changes): an
    // icon-only button has no label of its own to read.
    void setLabel(std::function<QString()> label);

    void setIconColor(std::optional<QColor> color);
    QColor iconColor() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    IconGlyph m_glyph;
    std::optional<QColor> m_color;
    std::function<QString()> m_label;
    bool m_hovered = false;
};

// What the bars' buttons are read by, in the current language.
namespace bar_labels {
QString back();
QString close();
QString clearSearch();
} // namespace bar_labels

// The glyphs of the bars.
namespace bar_glyphs {
void back(QPainter& painter, const QRectF& box, const QColor& color);
void close(QPainter& painter, const QRectF& box, const QColor& color);
void search(QPainter& painter, const QRectF& box, const QColor& color);
} // namespace bar_glyphs

} // namespace velyn
