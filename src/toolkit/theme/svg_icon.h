#pragma once

#include "theme/icon_cache.h"
#include "theme/tavo_icons.h"

#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QWidget>

#include <memory>

class QPainter;
class QSvgRenderer;

namespace velyn {

// Draws a stroke icon's SVG text into a square of the given size at the device's pixel ratio.
QImage renderIconImage(const IconSvg& icon, qreal devicePixelRatio = 1.0);
// The same picture as a pixmap, from the shared cache: drawn once per icon and ratio, however often asked.
QPixmap renderIcon(const IconSvg& icon, qreal devicePixelRatio = 1.0);
// The same as an icon for buttons, menus and the tray, sharp on standard and high-density screens.
QIcon toIcon(const IconSvg& icon);

// Draws the icon `build` makes into `box` (a square of the box's smaller side, centred in it) in `color`,
// from the pictures `cache` keeps. The set writes colours without alpha, so the colour's alpha is laid on
// as opacity, over the whole icon at once.
void drawIcon(QPainter& painter, const IconBuilder& build, const QRectF& box, const QColor& color,
              IconCache& cache = IconCache::shared());

// A widget that shows one stroke icon at the icon's size. It keeps the icon parsed, so a repaint only draws;
// drawn as vectors straight onto the widget, it stays sharp wherever the icon's square falls.
class SvgIcon final : public QWidget {
    Q_OBJECT
public:
    explicit SvgIcon(IconSvg icon = {}, QWidget* parent = nullptr);
    ~SvgIcon() override;

    const IconSvg& icon() const { return m_icon; }
    void setIcon(IconSvg icon);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void parseIcon();

    IconSvg m_icon;
    std::unique_ptr<QSvgRenderer> m_renderer;
};

} // namespace velyn
