#pragma once

#include <QColor>
#include <QString>

#include <functional>
#include <optional>

namespace velyn {

// One stroke icon ready to render: its SVG text and the square it is drawn into.
struct IconSvg {
    QString text;
    qreal size = 0;

    bool operator==(const IconSvg&) const = default;
};

// Makes an icon in a colour (none: the default) at a size (none: 22).
using IconBuilder = std::function<IconSvg(std::optional<QColor> color, std::optional<qreal> size)>;

// The program's own line icons: a 24-unit grid, round 2-unit strokes, no fill. Each is a short SVG text
// assembled from one template, the icon's elements and the wanted colour; nothing is cached.
class TavoIcons {
public:
    static constexpr QRgb kDefaultColor = 0xFF1B2430;
    static constexpr qreal kDefaultSize = 22;

    // The common step: the template around `body`, stroked (and its dots filled) in `color`, the default
    // colour when none is given.
    static QString svg(const QString& body, std::optional<QColor> color, qreal size);
    // "#" and the six lower-case hex digits of red, green and blue; the alpha is dropped.
    static QString hexColor(const QColor& color);
    // The shortest decimal form with at least one digit after the point ("18.0", "22.5").
    static QString sizeText(qreal size);

    static IconSvg eye(std::optional<QColor> color = std::nullopt);
    static IconSvg eyeOff(std::optional<QColor> color = std::nullopt);
    static IconSvg lock(std::optional<QColor> color = std::nullopt);
    static IconSvg mail(std::optional<QColor> color = std::nullopt);
    static IconSvg search();
    static IconSvg speedTest();
    static IconSvg chevronRight(std::optional<QColor> color = std::nullopt);
    static IconSvg log(std::optional<QColor> color = std::nullopt);
    static IconSvg rocket(std::optional<QColor> color = std::nullopt);
    static IconSvg calendar(std::optional<QColor> color = std::nullopt);
    static IconSvg refresh(QColor color, qreal size);
    static IconSvg globe(QColor color, qreal size);

    // These nine are also handed around as icon builders (see IconBuilder).
    static IconSvg home(std::optional<QColor> color = std::nullopt, std::optional<qreal> size = std::nullopt);
    static IconSvg settings(std::optional<QColor> color = std::nullopt,
                            std::optional<qreal> size = std::nullopt);
    static IconSvg user(std::optional<QColor> color = std::nullopt, std::optional<qreal> size = std::nullopt);
    static IconSvg clock(std::optional<QColor> color = std::nullopt,
                         std::optional<qreal> size = std::nullopt);
    static IconSvg globalMode(std::optional<QColor> color = std::nullopt,
                              std::optional<qreal> size = std::nullopt);
    static IconSvg ruleMode(std::optional<QColor> color = std::nullopt,
                            std::optional<qreal> size = std::nullopt);
    static IconSvg activity(std::optional<QColor> color = std::nullopt,
                            std::optional<qreal> size = std::nullopt);
    static IconSvg arrowDown(std::optional<QColor> color = std::nullopt,
                             std::optional<qreal> size = std::nullopt);
    static IconSvg arrowUp(std::optional<QColor> color = std::nullopt,
                           std::optional<qreal> size = std::nullopt);
};

} // namespace velyn
