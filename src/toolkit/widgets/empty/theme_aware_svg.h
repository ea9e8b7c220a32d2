#pragma once

#include "theme/color_scheme.h"

#include <QPixmap>
#include <QString>
#include <QWidget>

#include <optional>

namespace velyn {

// The hexadecimal form a drawing's colour is written in: the ARGB value in lower-case hex without
// zero-padding, less its first two digits (so "rrggbb" for an opaque colour).
QString svgHexColor(const QColor& color);

// The drawing's text with each placeholder colour of the empty-state drawings ("#E8DEF8", "#6750A4",
// "#FDF7FF", "#C4C7C5", in this order) replaced by "#" and the hex form of the scheme's
// secondaryContainer, primary, surface and outlineVariant. Matching is exact: "#e8def8" stays.
QString recolorSvg(QString svgText, const ColorScheme& scheme);

// The text of an asset by its path in the program's bundle ("assets/images/empty/log.svg"); read once and
// kept. None when the bundle has no such asset.
std::optional<QString> loadAssetText(const QString& assetPath);

// An empty-state drawing recoloured to the theme in effect and shown at 200 by 200. A missing asset shows
// the error glyph instead, at its own small size.
class ThemeAwareSvg final : public QWidget {
    Q_OBJECT
public:
    explicit ThemeAwareSvg(QString assetPath, QWidget* parent = nullptr);

    bool hasDrawing() const { return m_text.has_value(); }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void invalidate();
    QPixmap render(qreal devicePixelRatio) const;

    std::optional<QString> m_text;
    QPixmap m_rendered; // for the theme in effect; dropped when it changes
};

} // namespace velyn
