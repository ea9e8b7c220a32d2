#pragma once

#include "theme/tavo_icons.h"

#include <QIcon>
#include <QPixmap>
#include <QWidget>

namespace velyn {

// Draws a stroke icon's SVG text into a square of the given size at the device's pixel ratio.
QPixmap renderIcon(const IconSvg& icon, qreal devicePixelRatio = 1.0);
// The same as an icon for buttons, menus and the tray, sharp on standard and high-density screens.
QIcon toIcon(const IconSvg& icon);

// A widget that shows one stroke icon at the icon's size.
class SvgIcon final : public QWidget {
    Q_OBJECT
public:
    explicit SvgIcon(IconSvg icon = {}, QWidget* parent = nullptr);

    const IconSvg& icon() const { return m_icon; }
    void setIcon(IconSvg icon);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    IconSvg m_icon;
};

} // namespace velyn
