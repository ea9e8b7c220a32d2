#include "views/gallery_hooks.h"

namespace velyn::gallery {

// HOOK(theme): return TavoTypography's largeTitle, title1, title2, title3 and displayEm here. Until then the
// gallery shows the names with default-valued styles.
QList<NamedTextStyle> serifStyles() {
    return {{QStringLiteral("largeTitle"), {}},
            {QStringLiteral("title1"), {}},
            {QStringLiteral("title2"), {}},
            {QStringLiteral("title3"), {}},
            {QStringLiteral("displayEm"), {}}};
}

const QStringList& strokeIconNames() {
    static const QStringList names{
        QStringLiteral("eye"),          QStringLiteral("eyeOff"),     QStringLiteral("lock"),
        QStringLiteral("mail"),         QStringLiteral("search"),     QStringLiteral("speedTest"),
        QStringLiteral("chevronRight"), QStringLiteral("log"),        QStringLiteral("rocket"),
        QStringLiteral("calendar"),     QStringLiteral("refresh"),    QStringLiteral("globe"),
        QStringLiteral("home"),         QStringLiteral("settings"),   QStringLiteral("user"),
        QStringLiteral("clock"),        QStringLiteral("globalMode"), QStringLiteral("ruleMode"),
        QStringLiteral("activity"),     QStringLiteral("arrowDown"),  QStringLiteral("arrowUp")};
    return names;
}

// HOOK(icons): answer with the TavoIcons SVG text builder for `name` here.
QByteArray strokeIconSvg(const QString& /*name*/, const QColor& /*color*/, qreal /*size*/) {
    return {};
}

} // namespace velyn::gallery
