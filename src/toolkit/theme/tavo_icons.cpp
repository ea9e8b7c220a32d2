/*
 * Builds the SVG text of the line icons. Each icon function supplies only its shapes, on a 24-unit
 * grid, and passes them through make to TavoIcons::svg, which wraps them in one shared template
 * with the stroke colour and the size. The result pairs that text with the same size, which the
 * renderer uses as the side of the target square. The functions keep no state, so equal arguments
 * give equal icons. A new shape must stay inside 0 to 24, with room for half the stroke, or it is
 * cut at the edge.
 */
#include "theme/tavo_icons.h"

#include <QLocale>

namespace velyn {

namespace {

// Sides of the finished square, not grid units. The grid shrinks to fit, and the stroke with it: 2
// units become 1.5 at size 18 and about 1.17 at size 14.
constexpr qreal kSmallIcon = 18;
constexpr qreal kCalendarSize = 14;
constexpr QRgb kSearchColor = 0xFF98A2B3;
constexpr QRgb kSpeedTestColor = 0xFF1677FF;

// Bodies with filled dots carry this mark where the dot's colour goes.
const QString kFillMark = QStringLiteral("{fill}");

// The size goes in twice, as the SVG's own width and height and as the side kept beside the text,
// so both come from this one argument.
IconSvg make(const QString& body, std::optional<QColor> color, qreal size) {
    return {TavoIcons::svg(body, color, size), size};
}

// Lets the icons below pass plain literals; the bodies must stay within Latin-1.
IconSvg make(const char* body, std::optional<QColor> color, qreal size) {
    return make(QString::fromLatin1(body), color, size);
}

// The cloud's outline, alone and struck through.
constexpr const char* kCloudOutline =
    "<path d=\"M7 18 C3.5 18 2.5 13 6 12 C6 7.5 11.5 5.5 13.5 9 C16.5 6.5 20.5 9.5 18.5 12.5 C22 13.5 21 18 "
    "17.5 18 Z\"/>";

} // namespace

// rgb() sets the alpha byte to 0xFF, so the mask has to remove it before formatting: 0xFF1677FF
// becomes "#1677ff". The padding to six digits matters for dark colours, as 0x0000FF would
// otherwise come out as "#ff".
QString TavoIcons::hexColor(const QColor& color) {
    return QStringLiteral("#%1").arg(color.rgb() & 0xFFFFFF, 6, 16, QLatin1Char('0'));
}

// QString::number ignores the user's locale, so the decimal sign is a point, as SVG requires. 18
// is first written "18" and gets ".0"; 22.5 is left alone, and so is a number in exponent form,
// where an added ".0" would spoil it.
QString TavoIcons::sizeText(qreal size) {
    QString text = QString::number(size, 'g', QLocale::FloatingPointShortest);
    if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')))
        text += QStringLiteral(".0");
    return text;
}

// The viewBox stays at 24 units whatever the size, so one set of coordinates serves every size.
// Stroke, line caps and joins are set on the root and inherited by the shapes, and so is fill
// "none"; a shape that wants something else has to say so itself.
QString TavoIcons::svg(const QString& body, std::optional<QColor> color, qreal size) {
    const QString hex = hexColor(color.value_or(QColor::fromRgba(kDefaultColor)));
    const QString s = sizeText(size);
    QString filledBody = body;
    // Replaces each mark in the body, so dots take the very colour of the stroke; a body without
    // marks passes through unchanged.
    filledBody.replace(kFillMark, hex);
    // The three-argument arg() fills all places in one pass, so a percent sign inside the body
    // would not be taken for a place to fill.
    return QStringLiteral("<svg width=\"%1\" height=\"%1\" viewBox=\"0 0 24 24\" fill=\"none\"\n"
                          "     stroke=\"%2\"\n"
                          "     stroke-width=\"2\" stroke-linecap=\"round\" stroke-linejoin=\"round\">\n"
                          "%3\n"
                          "</svg>")
        .arg(s, hex, filledBody);
}

// The two halves of the lid meet in corners at (2, 12) and (22, 12); the control points at the top
// and bottom lie level with the curve's peak, which keeps it smooth there.
IconSvg TavoIcons::eye(std::optional<QColor> color) {
    return make(
        "<path d=\"M2 12 C5 6.5 8.5 4 12 4 C15.5 4 19 6.5 22 12 C19 17.5 15.5 20 12 20 C8.5 20 5 17.5 2 "
        "12 Z\"/>\n"
        "<circle cx=\"12\" cy=\"12\" r=\"3\"/>",
        color, kSmallIcon);
}

// The outline is split into an upper-right and a lower-left piece that end short of the diagonal
// bar, and the pupil keeps only its lower-left arc, so that nothing crosses the bar.
IconSvg TavoIcons::eyeOff(std::optional<QColor> color) {
    return make("<path d=\"M3 3 L21 21\"/>\n"
                "<path d=\"M10.5 5.4 C11 5.3 11.5 5.2 12 5.2 C15.5 5.2 19 7.7 22 13\"/>\n"
                "<path d=\"M6.2 7.5 C4.4 9 3 11 2 13 C5 18.5 8.5 21 12 21 C13.7 21 15.4 20.4 17.1 19.3\"/>\n"
                "<path d=\"M9.5 10.5 A3 3 0 0 0 13.5 14.5\"/>",
                color, kSmallIcon);
}

// The shackle is an exact half circle: its ends, 8 and 16, lie two radii of 4 apart, and its top
// is at y 4. Both legs stop at y 11, on the body's upper edge.
IconSvg TavoIcons::lock(std::optional<QColor> color) {
    return make("<rect x=\"4.5\" y=\"11\" width=\"15\" height=\"9\" rx=\"2\"/>\n"
                "<path d=\"M8 11 V8 A4 4 0 0 1 16 8 V11\"/>",
                color, kSmallIcon);
}

IconSvg TavoIcons::mail(std::optional<QColor> color) {
    return make("<rect x=\"3\" y=\"5.5\" width=\"18\" height=\"13\" rx=\"2\"/>\n"
                "<path d=\"M3.5 6.5 L12 13 L20.5 6.5\"/>",
                color, kSmallIcon);
}

// Takes no colour or size, unlike most icons here. The handle starts at (16, 16), about 7.07 from
// the lens centre, which is inside the ring's stroke (5.5 to 7.5), so the two join without a gap.
IconSvg TavoIcons::search() {
    return make("<circle cx=\"11\" cy=\"11\" r=\"6.5\"/>\n"
                "<path d=\"M16 16 L21 21\"/>",
                QColor::fromRgba(kSearchColor), kSmallIcon);
}

// The ends of the dial are 16 units apart on a radius of 9; the large-arc flag takes the long way
// round, over the top. The dot covers the foot of the needle at (12, 17).
IconSvg TavoIcons::speedTest() {
    return make("<path d=\"M4 17 A9 9 0 1 1 20 17\"/>\n"
                "<path d=\"M12 17 L16 9\"/>\n"
                "<circle cx=\"12\" cy=\"17\" r=\"1.2\" fill=\"{fill}\"/>",
                QColor::fromRgba(kSpeedTestColor), kSmallIcon);
}

IconSvg TavoIcons::chevronRight(std::optional<QColor> color) {
    return make("<path d=\"M9 5 L16 12 L9 19\"/>", color, kSmallIcon);
}

IconSvg TavoIcons::log(std::optional<QColor> color) {
    return make("<rect x=\"4\" y=\"3\" width=\"16\" height=\"18\" rx=\"2\"/>\n"
                "<path d=\"M8 8 H16\"/>\n"
                "<path d=\"M8 12 H16\"/>\n"
                "<path d=\"M8 16 H13\"/>",
                color, kSmallIcon);
}

IconSvg TavoIcons::rocket(std::optional<QColor> color) {
    return make("<path d=\"M12 3 C8 7 6 11 6 14 L6 18 L10 18 C13 18 17 16 21 12 C17 8 13 6 12 3 Z\"/>\n"
                "<circle cx=\"13.5\" cy=\"10.5\" r=\"1.5\"/>\n"
                "<path d=\"M6 18 L4 22\"/>",
                color, kSmallIcon);
}

// The two rings run from y 3 to 7 and so cross the sheet's upper edge at y 5.
IconSvg TavoIcons::calendar(std::optional<QColor> color) {
    return make("<rect x=\"3.5\" y=\"5\" width=\"17\" height=\"16\" rx=\"2\"/>\n"
                "<path d=\"M3.5 10 H20.5\"/>\n"
                "<path d=\"M8 3 V7\"/>\n"
                "<path d=\"M16 3 V7\"/>",
                color, kCalendarSize);
}

// The second arc and arrowhead are the first pair turned by half a circle about (12, 12): each
// coordinate is 24 minus its partner, as 18.5 and 5.5. Change both pairs together.
IconSvg TavoIcons::refresh(QColor color, qreal size) {
    return make("<path d=\"M3 12 A9 9 0 0 1 18.5 5.5\"/>\n"
                "<path d=\"M18.5 2 V6 H14.5\"/>\n"
                "<path d=\"M21 12 A9 9 0 0 1 5.5 18.5\"/>\n"
                "<path d=\"M5.5 22 V18 H9.5\"/>",
                color, size);
}

// The two curved meridians mirror each other about x 12, reaching 16.5 and 7.5, and meet at the
// ring's top and bottom.
IconSvg TavoIcons::globe(QColor color, qreal size) {
    return make("<circle cx=\"12\" cy=\"12\" r=\"9\"/>\n"
                "<path d=\"M3 12 H21\"/>\n"
                "<path d=\"M12 3 C15 6 16.5 9 16.5 12 C16.5 15 15 18 12 21\"/>\n"
                "<path d=\"M12 3 C9 6 7.5 9 7.5 12 C7.5 15 9 18 12 21\"/>",
                color, size);
}

// A single closed line: along the floor it turns up at x 14 and down again at x 10, which leaves
// the doorway open at the bottom.
IconSvg TavoIcons::home(std::optional<QColor> color, std::optional<qreal> size) {
    return make("<path d=\"M3 11 L12 3 L21 11 V21 H14 V14 H10 V21 H3 Z\"/>", color,
                size.value_or(kDefaultSize));
}

// The knobs are stroked as well as filled, so radius 2 shows as 3 units.
IconSvg TavoIcons::settings(std::optional<QColor> color, std::optional<qreal> size) {
    return make("<path d=\"M4 6 H20\"/>\n"
                "<circle cx=\"9\" cy=\"6\" r=\"2\" fill=\"{fill}\"/>\n"
                "<path d=\"M4 12 H20\"/>\n"
                "<circle cx=\"15\" cy=\"12\" r=\"2\" fill=\"{fill}\"/>\n"
                "<path d=\"M4 18 H20\"/>\n"
                "<circle cx=\"8\" cy=\"18\" r=\"2\" fill=\"{fill}\"/>",
                color, size.value_or(kDefaultSize));
}

// The shoulders peak at y 13, one unit below the head's lowest point at 12, so the strokes of the
// two touch.
IconSvg TavoIcons::user(std::optional<QColor> color, std::optional<qreal> size) {
    return make("<circle cx=\"12\" cy=\"8\" r=\"4\"/>\n"
                "<path d=\"M4 21 C4 16.6 7.6 13 12 13 C16.4 13 20 16.6 20 21\"/>",
                color, size.value_or(kDefaultSize));
}

IconSvg TavoIcons::clock(std::optional<QColor> color, std::optional<qreal> size) {
    return make("<circle cx=\"12\" cy=\"12\" r=\"9\"/>\n"
                "<path d=\"M12 7 V12 L15.5 14.2\"/>",
                color, size.value_or(kDefaultSize));
}

// With its stroke the centre dot reaches 2.4 units out and the inner ring begins at 4, which
// leaves 1.6 units clear between them.
IconSvg TavoIcons::globalMode(std::optional<QColor> color, std::optional<qreal> size) {
    return make("<circle cx=\"12\" cy=\"12\" r=\"9\"/>\n"
                "<circle cx=\"12\" cy=\"12\" r=\"5\"/>\n"
                "<circle cx=\"12\" cy=\"12\" r=\"1.4\" fill=\"{fill}\"/>",
                color, size.value_or(kDefaultSize));
}

// The branches end at y 16, inside the lower dots, whose stroked edge begins at 17.5 - 2.4 = 15.1;
// moving a dot down by more than about a unit would detach it.
IconSvg TavoIcons::ruleMode(std::optional<QColor> color, std::optional<qreal> size) {
    return make("<path d=\"M12 3 V10\"/>\n"
                "<path d=\"M12 10 L7 16\"/>\n"
                "<path d=\"M12 10 L17 16\"/>\n"
                "<circle cx=\"12\" cy=\"3\" r=\"1.4\" fill=\"{fill}\"/>\n"
                "<circle cx=\"7\" cy=\"17.5\" r=\"1.4\" fill=\"{fill}\"/>\n"
                "<circle cx=\"17\" cy=\"17.5\" r=\"1.4\" fill=\"{fill}\"/>",
                color, size.value_or(kDefaultSize));
}

// The spikes go 7 units above and below the base line at y 12.
IconSvg TavoIcons::activity(std::optional<QColor> color, std::optional<qreal> size) {
    return make("<path d=\"M3 12 H7 L10 5 L14 19 L17 12 H21\"/>", color, size.value_or(kDefaultSize));
}

IconSvg TavoIcons::arrowDown(std::optional<QColor> color, std::optional<qreal> size) {
    return make("<path d=\"M12 5 V19\"/>\n"
                "<path d=\"M6 13 L12 19 L18 13\"/>",
                color, size.value_or(kDefaultSize));
}

// This is arrowDown mirrored top to bottom: y 19 becomes 5 and 13 becomes 11.
IconSvg TavoIcons::arrowUp(std::optional<QColor> color, std::optional<qreal> size) {
    return make("<path d=\"M12 19 V5\"/>\n"
                "<path d=\"M6 11 L12 5 L18 11\"/>",
                color, size.value_or(kDefaultSize));
}

IconSvg TavoIcons::cloud(Color color, Size size) {
    return make(kCloudOutline, color, size.value_or(kDefaultSize));
}

// Joined as a QString, so the call goes to the QString overload of make; the outline is shared
// with cloud, and a change to it alters both icons.
IconSvg TavoIcons::cloudOff(Color color, Size size) {
    return make(QString::fromLatin1(kCloudOutline) + QStringLiteral("\n<path d=\"M3 3 L21 21\"/>"), color,
                size.value_or(kDefaultSize));
}

// The upper line starts at y 17, the top of the lower-left circle (19 - 2), and the second branch
// leaves it at (6, 12).
IconSvg TavoIcons::route(Color color, Size size) {
    return make("<circle cx=\"6\" cy=\"19\" r=\"2\"/>\n"
                "<circle cx=\"18\" cy=\"5\" r=\"2\"/>\n"
                "<path d=\"M6 17 V12 C6 9 9 8 12 8 L16 6\"/>\n"
                "<path d=\"M6 12 L14 18 H18\"/>",
                color, size.value_or(kDefaultSize));
}

// One ellipse gives both meridians; its vertical radius of 9 equals the ring's, so they touch at
// the poles.
IconSvg TavoIcons::earth(Color color, Size size) {
    return make("<circle cx=\"12\" cy=\"12\" r=\"9\"/>\n"
                "<path d=\"M3 12 H21\"/>\n"
                "<ellipse cx=\"12\" cy=\"12\" rx=\"4\" ry=\"9\"/>",
                color, size.value_or(kDefaultSize));
}

IconSvg TavoIcons::hub(Color color, Size size) {
    return make("<circle cx=\"12\" cy=\"12\" r=\"3\"/>\n"
                "<circle cx=\"5\" cy=\"5\" r=\"2\"/>\n"
                "<circle cx=\"19\" cy=\"5\" r=\"2\"/>\n"
                "<circle cx=\"5\" cy=\"19\" r=\"2\"/>\n"
                "<circle cx=\"19\" cy=\"19\" r=\"2\"/>\n"
                "<path d=\"M6.5 6.5 L10 10\"/>\n"
                "<path d=\"M17.5 6.5 L14 10\"/>\n"
                "<path d=\"M6.5 17.5 L10 14\"/>\n"
                "<path d=\"M17.5 17.5 L14 14\"/>",
                color, size.value_or(kDefaultSize));
}

// The bullets switch the inherited stroke off, so radius 1.2 is what shows; with the stroke they
// would grow to 2.2.
IconSvg TavoIcons::bulletList(Color color, Size size) {
    return make("<circle cx=\"4.5\" cy=\"6\" r=\"1.2\" fill=\"{fill}\" stroke=\"none\"/>\n"
                "<path d=\"M9 6 H20\"/>\n"
                "<circle cx=\"4.5\" cy=\"12\" r=\"1.2\" fill=\"{fill}\" stroke=\"none\"/>\n"
                "<path d=\"M9 12 H20\"/>\n"
                "<circle cx=\"4.5\" cy=\"18\" r=\"1.2\" fill=\"{fill}\" stroke=\"none\"/>\n"
                "<path d=\"M9 18 H20\"/>",
                color, size.value_or(kDefaultSize));
}

// The knobs are stroked too and show at 2.8 units, a little smaller than those of settings.
IconSvg TavoIcons::sliders(Color color, Size size) {
    return make("<path d=\"M4 6 H20\"/>\n"
                "<path d=\"M4 12 H20\"/>\n"
                "<path d=\"M4 18 H20\"/>\n"
                "<circle cx=\"9\" cy=\"6\" r=\"1.8\" fill=\"{fill}\"/>\n"
                "<circle cx=\"15\" cy=\"12\" r=\"1.8\" fill=\"{fill}\"/>\n"
                "<circle cx=\"7\" cy=\"18\" r=\"1.8\" fill=\"{fill}\"/>",
                color, size.value_or(kDefaultSize));
}

// The ticks start 4.5 units from the centre, the outer edge of the ring's stroke (3.5 + 1), so
// they join the ring.
IconSvg TavoIcons::appSettings(Color color, Size size) {
    return make("<rect x=\"3\" y=\"3\" width=\"18\" height=\"18\" rx=\"4\"/>\n"
                "<circle cx=\"12\" cy=\"12\" r=\"3.5\"/>\n"
                "<path d=\"M12 5.5 V7.5\"/>\n"
                "<path d=\"M12 16.5 V18.5\"/>\n"
                "<path d=\"M5.5 12 H7.5\"/>\n"
                "<path d=\"M16.5 12 H18.5\"/>",
                color, size.value_or(kDefaultSize));
}

// Legs and feelers are mirrored about x 12, so a pair's x values add up to 24, as 7 and 17.
IconSvg TavoIcons::beetle(Color color, Size size) {
    return make("<ellipse cx=\"12\" cy=\"14.5\" rx=\"5\" ry=\"6.5\"/>\n"
                "<circle cx=\"12\" cy=\"6\" r=\"2.5\"/>\n"
                "<path d=\"M12 10 V21\"/>\n"
                "<path d=\"M7 12 L3 10\"/>\n"
                "<path d=\"M17 12 L21 10\"/>\n"
                "<path d=\"M7 16 H3\"/>\n"
                "<path d=\"M17 16 H21\"/>\n"
                "<path d=\"M10 4 L8 2\"/>\n"
                "<path d=\"M14 4 L16 2\"/>",
                color, size.value_or(kDefaultSize));
}

// The paint dots have no stroke, as in bulletList, and keep their radius of 1.3.
IconSvg TavoIcons::palette(Color color, Size size) {
    return make("<path d=\"M12 21 C6 21 3 16.5 3 12 C3 6.5 7 3 12 3 C17 3 21 6.5 21 11 C21 14 18.5 15 16.5 15 "
                "H14.5 C12.5 15 12 17.5 13.3 18.7 C14.3 19.8 13.8 21 12 21\"/>\n"
                "<circle cx=\"7.5\" cy=\"11\" r=\"1.3\" fill=\"{fill}\" stroke=\"none\"/>\n"
                "<circle cx=\"10\" cy=\"7\" r=\"1.3\" fill=\"{fill}\" stroke=\"none\"/>\n"
                "<circle cx=\"15\" cy=\"7.5\" r=\"1.3\" fill=\"{fill}\" stroke=\"none\"/>",
                color, size.value_or(kDefaultSize));
}

// The crossbar at y 18 fits between the slanted legs, which are at about 13.35 and 19.65 there.
IconSvg TavoIcons::language(Color color, Size size) {
    return make("<path d=\"M3 5 H13\"/>\n"
                "<path d=\"M8 3 V5\"/>\n"
                "<path d=\"M11 5 C10 10 7 13 4 15\"/>\n"
                "<path d=\"M6 9 L11 14\"/>\n"
                "<path d=\"M12 21 L16.5 11 L21 21\"/>\n"
                "<path d=\"M13.5 18 H19.5\"/>",
                color, size.value_or(kDefaultSize));
}

// The inner line runs from the tip (21, 3) to (10, 13.5), a corner of the outline, so the two have
// to move together.
IconSvg TavoIcons::plane(Color color, Size size) {
    return make("<path d=\"M21 3 L3 10.5 L10 13.5 L13.5 21 Z\"/>\n"
                "<path d=\"M21 3 L10 13.5\"/>",
                color, size.value_or(kDefaultSize));
}

IconSvg TavoIcons::code(Color color, Size size) {
    return make("<path d=\"M9 7 L4 12 L9 17\"/>\n"
                "<path d=\"M15 7 L20 12 L15 17\"/>",
                color, size.value_or(kDefaultSize));
}

// The shoulders are an exact half circle, 16 units wide on a radius of 8, peaking at y 14.
IconSvg TavoIcons::person(Color color, Size size) {
    return make("<circle cx=\"12\" cy=\"8\" r=\"4\"/>\n"
                "<path d=\"M20 22 A8 8 0 0 0 4 22\"/>",
                color, size.value_or(kDefaultSize));
}

// The crossbar ends on the letter's legs, which at y 13.5 have reached x 10.33 and 13.67.
IconSvg TavoIcons::brightnessAuto(Color color, Size size) {
    return make("<circle cx=\"12\" cy=\"12\" r=\"8\"/>\n"
                "<path d=\"M9.5 16 L12 8.5 L14.5 16\"/>\n"
                "<path d=\"M10.3 13.5 H13.7\"/>",
                color, size.value_or(kDefaultSize));
}

// The diagonal rays use 0.7071 of the distance on each axis: 12 + 7 * 0.7071 = 16.95 and 12 + 9 *
// 0.7071 = 18.36.
IconSvg TavoIcons::sun(Color color, Size size) {
    // Eight rays every 45 degrees, from 7 to 9 units off the centre.
    return make("<circle cx=\"12\" cy=\"12\" r=\"4\"/>\n"
                "<path d=\"M19 12 H21\"/>\n"
                "<path d=\"M16.95 16.95 L18.36 18.36\"/>\n"
                "<path d=\"M12 19 V21\"/>\n"
                "<path d=\"M7.05 16.95 L5.64 18.36\"/>\n"
                "<path d=\"M5 12 H3\"/>\n"
                "<path d=\"M7.05 7.05 L5.64 5.64\"/>\n"
                "<path d=\"M12 5 V3\"/>\n"
                "<path d=\"M16.95 7.05 L18.36 5.64\"/>",
                color, size.value_or(kDefaultSize));
}

// The path is not closed by a command; it returns to its starting point (20, 14.5), where the
// round caps hide the seam.
IconSvg TavoIcons::moon(Color color, Size size) {
    return make("<path d=\"M20 14.5 C18.5 19 13.5 21.5 9 20 C4 18.5 2 12.5 4.5 8 C6 5.5 8.5 4 11 3.5 "
                "C8.5 7.5 9.5 13 13.5 15 C15.5 16 18 15.8 20 14.5\"/>",
                color, size.value_or(kDefaultSize));
}

IconSvg TavoIcons::check(Color color, Size size) {
    return make("<path d=\"M5 12.5 L10 17.5 L19.5 7\"/>", color, size.value_or(kDefaultSize));
}

IconSvg TavoIcons::checkCircle(Color color, Size size) {
    return make("<circle cx=\"12\" cy=\"12\" r=\"9\"/>\n"
                "<path d=\"M8 12.5 L11 15.5 L16.5 9.5\"/>",
                color, size.value_or(kDefaultSize));
}

IconSvg TavoIcons::plusCircle(Color color, Size size) {
    return make("<circle cx=\"12\" cy=\"12\" r=\"9\"/>\n"
                "<path d=\"M12 8 V16\"/>\n"
                "<path d=\"M8 12 H16\"/>",
                color, size.value_or(kDefaultSize));
}

// With angles counted from the right, 60 degrees gives (12 + 8 * 0.5, 12 - 8 * 0.866) = (16,
// 5.072). The large-arc flag must be 1 for the 270 degrees; 0 would draw a short arc of another
// circle.
IconSvg TavoIcons::reload(Color color, Size size) {
    // Three quarters of a ring of radius 8, from 60 degrees anticlockwise to 330, and the arrowhead's corner.
    return make("<path d=\"M16 5.072 A8 8 0 1 0 18.928 16\"/>\n"
                "<path d=\"M16 3 V7.1 H20\"/>",
                color, size.value_or(kDefaultSize));
}

// The long sides both run at 45 degrees, about 4.24 units apart, so the shaft keeps an even width.
IconSvg TavoIcons::edit(Color color, Size size) {
    return make("<path d=\"M4 20 L8 19 L19 8 L16 5 L5 16 Z\"/>", color, size.value_or(kDefaultSize));
}

IconSvg TavoIcons::logOut(Color color, Size size) {
    return make("<path d=\"M9 21 H5 C4 21 3 20 3 19 V5 C3 4 4 3 5 3 H9\"/>\n"
                "<path d=\"M16 17 L21 12 L16 7\"/>\n"
                "<path d=\"M21 12 H9\"/>",
                color, size.value_or(kDefaultSize));
}

IconSvg TavoIcons::chevronSmall(Color color, Size size) {
    return make("<path d=\"M9 6 L15 12 L9 18\"/>", color, size.value_or(kDefaultSize));
}

// The bar's ends lie 6 * 1.414 = 8.49 from the centre, right on the ring of radius 8.5.
IconSvg TavoIcons::block(Color color, Size size) {
    return make("<circle cx=\"12\" cy=\"12\" r=\"8.5\"/>\n"
                "<path d=\"M6 6 L18 18\"/>",
                color, size.value_or(kDefaultSize));
}

// The arrow's tip stays 4 units below the bar.
IconSvg TavoIcons::alignTop(Color color, Size size) {
    return make("<path d=\"M5 4 H19\"/>\n"
                "<path d=\"M12 20 V8\"/>\n"
                "<path d=\"M7 13 L12 8 L17 13\"/>",
                color, size.value_or(kDefaultSize));
}

IconSvg TavoIcons::saveAs(Color color, Size size) {
    return make("<path d=\"M4 14 V20 H20 V14\"/>\n"
                "<path d=\"M12 3 V15\"/>\n"
                "<path d=\"M7 10 L12 15 L17 10\"/>",
                color, size.value_or(kDefaultSize));
}

// Each line is 12 units long and starts 2 further right than the one above; the top one ends at x
// 15, short of the cross that begins at 17.
IconSvg TavoIcons::clearAll(Color color, Size size) {
    return make("<path d=\"M3 7 H15\"/>\n"
                "<path d=\"M5 12 H17\"/>\n"
                "<path d=\"M7 17 H19\"/>\n"
                "<path d=\"M17 4 L21 8\"/>\n"
                "<path d=\"M21 4 L17 8\"/>",
                color, size.value_or(kDefaultSize));
}

} // namespace velyn
