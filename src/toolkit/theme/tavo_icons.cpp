#include "theme/tavo_icons.h"

#include <QLocale>

namespace velyn {

namespace {

constexpr qreal kSmallIcon = 18;
constexpr qreal kCalendarSize = 14;
constexpr QRgb kSearchColor = 0xFF98A2B3;
constexpr QRgb kSpeedTestColor = 0xFF1677FF;

// Bodies with filled dots carry this mark where the dot's colour goes.
const QString kFillMark = QStringLiteral("{fill}");

IconSvg make(const char* body, std::optional<QColor> color, qreal size) {
    return {TavoIcons::svg(QString::fromLatin1(body), color, size), size};
}

} // namespace

QString TavoIcons::hexColor(const QColor& color) {
    return QStringLiteral("#%1").arg(color.rgb() & 0xFFFFFF, 6, 16, QLatin1Char('0'));
}

QString TavoIcons::sizeText(qreal size) {
    QString text = QString::number(size, 'g', QLocale::FloatingPointShortest);
    if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')))
        text += QStringLiteral(".0");
    return text;
}

QString TavoIcons::svg(const QString& body, std::optional<QColor> color, qreal size) {
    const QString hex = hexColor(color.value_or(QColor::fromRgba(kDefaultColor)));
    const QString s = sizeText(size);
    QString filledBody = body;
    filledBody.replace(kFillMark, hex);
    return QStringLiteral("<svg width=\"%1\" height=\"%1\" viewBox=\"0 0 24 24\" fill=\"none\"\n"
                          "     stroke=\"%2\"\n"
                          "     stroke-width=\"2\" stroke-linecap=\"round\" stroke-linejoin=\"round\">\n"
                          "%3\n"
                          "</svg>")
        .arg(s, hex, filledBody);
}

IconSvg TavoIcons::eye(std::optional<QColor> color) {
    return make(
        "<path d=\"M2 12 C5 6.5 8.5 4 12 4 C15.5 4 19 6.5 22 12 C19 17.5 15.5 20 12 20 C8.5 20 5 17.5 2 "
        "12 Z\"/>\n"
        "<circle cx=\"12\" cy=\"12\" r=\"3\"/>",
        color, kSmallIcon);
}

IconSvg TavoIcons::eyeOff(std::optional<QColor> color) {
    return make("<path d=\"M3 3 L21 21\"/>\n"
                "<path d=\"M10.5 5.4 C11 5.3 11.5 5.2 12 5.2 C15.5 5.2 19 7.7 22 13\"/>\n"
                "<path d=\"M6.2 7.5 C4.4 9 3 11 2 13 C5 18.5 8.5 21 12 21 C13.7 21 15.4 20.4 17.1 19.3\"/>\n"
                "<path d=\"M9.5 10.5 A3 3 0 0 0 13.5 14.5\"/>",
                color, kSmallIcon);
}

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

IconSvg TavoIcons::search() {
    return make("<circle cx=\"11\" cy=\"11\" r=\"6.5\"/>\n"
                "<path d=\"M16 16 L21 21\"/>",
                QColor::fromRgba(kSearchColor), kSmallIcon);
}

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

IconSvg TavoIcons::calendar(std::optional<QColor> color) {
    return make("<rect x=\"3.5\" y=\"5\" width=\"17\" height=\"16\" rx=\"2\"/>\n"
                "<path d=\"M3.5 10 H20.5\"/>\n"
                "<path d=\"M8 3 V7\"/>\n"
                "<path d=\"M16 3 V7\"/>",
                color, kCalendarSize);
}

IconSvg TavoIcons::refresh(QColor color, qreal size) {
    return make("<path d=\"M3 12 A9 9 0 0 1 18.5 5.5\"/>\n"
                "<path d=\"M18.5 2 V6 H14.5\"/>\n"
                "<path d=\"M21 12 A9 9 0 0 1 5.5 18.5\"/>\n"
                "<path d=\"M5.5 22 V18 H9.5\"/>",
                color, size);
}

IconSvg TavoIcons::globe(QColor color, qreal size) {
    return make("<circle cx=\"12\" cy=\"12\" r=\"9\"/>\n"
                "<path d=\"M3 12 H21\"/>\n"
                "<path d=\"M12 3 C15 6 16.5 9 16.5 12 C16.5 15 15 18 12 21\"/>\n"
                "<path d=\"M12 3 C9 6 7.5 9 7.5 12 C7.5 15 9 18 12 21\"/>",
                color, size);
}

IconSvg TavoIcons::home(std::optional<QColor> color, std::optional<qreal> size) {
    return make("<path d=\"M3 11 L12 3 L21 11 V21 H14 V14 H10 V21 H3 Z\"/>", color,
                size.value_or(kDefaultSize));
}

IconSvg TavoIcons::settings(std::optional<QColor> color, std::optional<qreal> size) {
    return make("<path d=\"M4 6 H20\"/>\n"
                "<circle cx=\"9\" cy=\"6\" r=\"2\" fill=\"{fill}\"/>\n"
                "<path d=\"M4 12 H20\"/>\n"
                "<circle cx=\"15\" cy=\"12\" r=\"2\" fill=\"{fill}\"/>\n"
                "<path d=\"M4 18 H20\"/>\n"
                "<circle cx=\"8\" cy=\"18\" r=\"2\" fill=\"{fill}\"/>",
                color, size.value_or(kDefaultSize));
}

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

IconSvg TavoIcons::globalMode(std::optional<QColor> color, std::optional<qreal> size) {
    return make("<circle cx=\"12\" cy=\"12\" r=\"9\"/>\n"
                "<circle cx=\"12\" cy=\"12\" r=\"5\"/>\n"
                "<circle cx=\"12\" cy=\"12\" r=\"1.4\" fill=\"{fill}\"/>",
                color, size.value_or(kDefaultSize));
}

IconSvg TavoIcons::ruleMode(std::optional<QColor> color, std::optional<qreal> size) {
    return make("<path d=\"M12 3 V10\"/>\n"
                "<path d=\"M12 10 L7 16\"/>\n"
                "<path d=\"M12 10 L17 16\"/>\n"
                "<circle cx=\"12\" cy=\"3\" r=\"1.4\" fill=\"{fill}\"/>\n"
                "<circle cx=\"7\" cy=\"17.5\" r=\"1.4\" fill=\"{fill}\"/>\n"
                "<circle cx=\"17\" cy=\"17.5\" r=\"1.4\" fill=\"{fill}\"/>",
                color, size.value_or(kDefaultSize));
}

IconSvg TavoIcons::activity(std::optional<QColor> color, std::optional<qreal> size) {
    return make("<path d=\"M3 12 H7 L10 5 L14 19 L17 12 H21\"/>", color, size.value_or(kDefaultSize));
}

IconSvg TavoIcons::arrowDown(std::optional<QColor> color, std::optional<qreal> size) {
    return make("<path d=\"M12 5 V19\"/>\n"
                "<path d=\"M6 13 L12 19 L18 13\"/>",
                color, size.value_or(kDefaultSize));
}

IconSvg TavoIcons::arrowUp(std::optional<QColor> color, std::optional<qreal> size) {
    return make("<path d=\"M12 19 V5\"/>\n"
                "<path d=\"M6 11 L12 5 L18 11\"/>",
                color, size.value_or(kDefaultSize));
}

} // namespace velyn
