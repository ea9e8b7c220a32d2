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
// assembled from one template, the icon's elements and the wanted colour. Nothing is cached here: the
// renderer (svg_icon.h) keeps the pictures it has drawn.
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

    // Icon builders drawn at the size and in the colour of the place that shows them (see drawIcon).
    using Size = std::optional<qreal>;
    using Color = std::optional<QColor>;
    // Places and services.
    static IconSvg cloud(Color color = std::nullopt, Size size = std::nullopt);
    static IconSvg cloudOff(Color color = std::nullopt, Size size = std::nullopt);
    static IconSvg route(Color color = std::nullopt, Size size = std::nullopt);
    static IconSvg earth(Color color = std::nullopt, Size size = std::nullopt);
    static IconSvg hub(Color color = std::nullopt, Size size = std::nullopt);
    static IconSvg bulletList(Color color = std::nullopt, Size size = std::nullopt);
    static IconSvg sliders(Color color = std::nullopt, Size size = std::nullopt);
    static IconSvg appSettings(Color color = std::nullopt, Size size = std::nullopt);
    static IconSvg beetle(Color color = std::nullopt, Size size = std::nullopt);
    static IconSvg palette(Color color = std::nullopt, Size size = std::nullopt);
    static IconSvg language(Color color = std::nullopt, Size size = std::nullopt);
    static IconSvg plane(Color color = std::nullopt, Size size = std::nullopt);
    static IconSvg code(Color color = std::nullopt, Size size = std::nullopt);
    static IconSvg person(Color color = std::nullopt, Size size = std::nullopt);
    // Looks: following the system, light and dark.
    static IconSvg brightnessAuto(Color color = std::nullopt, Size size = std::nullopt);
    static IconSvg sun(Color color = std::nullopt, Size size = std::nullopt);
    static IconSvg moon(Color color = std::nullopt, Size size = std::nullopt);
    // Marks and actions.
    static IconSvg check(Color color = std::nullopt, Size size = std::nullopt);
    static IconSvg checkCircle(Color color = std::nullopt, Size size = std::nullopt);
    static IconSvg plusCircle(Color color = std::nullopt, Size size = std::nullopt);
    static IconSvg reload(Color color = std::nullopt, Size size = std::nullopt);
    static IconSvg edit(Color color = std::nullopt, Size size = std::nullopt);
    static IconSvg logOut(Color color = std::nullopt, Size size = std::nullopt);
    // A shorter, narrower chevron than chevronRight: a row's "more" mark.
    static IconSvg chevronSmall(Color color = std::nullopt, Size size = std::nullopt);
    // A circle with a bar across: stop.
    static IconSvg block(Color color = std::nullopt, Size size = std::nullopt);
    // An arrow up to a bar: back to the top.
    static IconSvg alignTop(Color color = std::nullopt, Size size = std::nullopt);
    // An arrow down into a tray: save as.
    static IconSvg saveAs(Color color = std::nullopt, Size size = std::nullopt);
    // Three lines and a cross beside them: clear everything.
    static IconSvg clearAll(Color color = std::nullopt, Size size = std::nullopt);
};

} // namespace velyn
