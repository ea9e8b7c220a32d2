/*
 * Hands the gallery the serif text styles and the SVG text of the stroke icons, both taken from
 * the theme's own builders. A single table pairs each icon name with its builder and feeds both
 * the name list and the lookup by name, so a listed name is sure to find a builder. The table and
 * the name list are made once, on first use, and then shared; the SVG text is built again on each
 * call.
 */
#include "gallery/gallery_hooks.h"

#include "theme/tavo_icons.h"
#include "theme/typography.h"

#include <QHash>

#include <functional>

namespace velyn::gallery {

QList<NamedTextStyle> serifStyles() {
    return {{QStringLiteral("largeTitle"), TavoTypography::largeTitle()},
            {QStringLiteral("title1"), TavoTypography::title1()},
            {QStringLiteral("title2"), TavoTypography::title2()},
            {QStringLiteral("title3"), TavoTypography::title3()},
            {QStringLiteral("displayEm"), TavoTypography::displayEm()}};
}

namespace {

// Each icon as the gallery draws it: in the given colour where the icon takes one (search and speedTest keep
// their fixed colours, calendar its fixed size), at the given size where it takes one.
using GalleryIcon = std::function<IconSvg(const QColor& color, qreal size)>;

// The lambdas bring builders with different parameters to one signature. A row whose builder takes
// no size drops that argument: eye asked for at 24 or at 48 makes the same call, while refresh
// passes the size on. Row order is the order of the names.
const QList<std::pair<QString, GalleryIcon>>& galleryIcons() {
    static const QList<std::pair<QString, GalleryIcon>> icons{
        {QStringLiteral("eye"), [](const QColor& c, qreal) { return TavoIcons::eye(c); }},
        {QStringLiteral("eyeOff"), [](const QColor& c, qreal) { return TavoIcons::eyeOff(c); }},
        {QStringLiteral("lock"), [](const QColor& c, qreal) { return TavoIcons::lock(c); }},
        {QStringLiteral("mail"), [](const QColor& c, qreal) { return TavoIcons::mail(c); }},
        {QStringLiteral("search"), [](const QColor&, qreal) { return TavoIcons::search(); }},
        {QStringLiteral("speedTest"), [](const QColor&, qreal) { return TavoIcons::speedTest(); }},
        {QStringLiteral("chevronRight"), [](const QColor& c, qreal) { return TavoIcons::chevronRight(c); }},
        {QStringLiteral("log"), [](const QColor& c, qreal) { return TavoIcons::log(c); }},
        {QStringLiteral("rocket"), [](const QColor& c, qreal) { return TavoIcons::rocket(c); }},
        {QStringLiteral("calendar"), [](const QColor& c, qreal) { return TavoIcons::calendar(c); }},
        {QStringLiteral("refresh"), [](const QColor& c, qreal s) { return TavoIcons::refresh(c, s); }},
        {QStringLiteral("globe"), [](const QColor& c, qreal s) { return TavoIcons::globe(c, s); }},
        {QStringLiteral("home"), [](const QColor& c, qreal s) { return TavoIcons::home(c, s); }},
        {QStringLiteral("settings"), [](const QColor& c, qreal s) { return TavoIcons::settings(c, s); }},
        {QStringLiteral("user"), [](const QColor& c, qreal s) { return TavoIcons::user(c, s); }},
        {QStringLiteral("clock"), [](const QColor& c, qreal s) { return TavoIcons::clock(c, s); }},
        {QStringLiteral("globalMode"), [](const QColor& c, qreal s) { return TavoIcons::globalMode(c, s); }},
        {QStringLiteral("ruleMode"), [](const QColor& c, qreal s) { return TavoIcons::ruleMode(c, s); }},
        {QStringLiteral("activity"), [](const QColor& c, qreal s) { return TavoIcons::activity(c, s); }},
        {QStringLiteral("arrowDown"), [](const QColor& c, qreal s) { return TavoIcons::arrowDown(c, s); }},
        {QStringLiteral("arrowUp"), [](const QColor& c, qreal s) { return TavoIcons::arrowUp(c, s); }},
    };
    return icons;
}

} // namespace

const QStringList& strokeIconNames() {
    // Derived from the table, so a new row there is enough to list an icon. The list is filled on
    // the first call only, and the reference handed out stays valid afterwards.
    static const QStringList names = [] {
        QStringList list;
        for (const auto& [name, icon] : galleryIcons())
            list.append(name);
        return list;
    }();
    return names;
}

QByteArray strokeIconSvg(const QString& name, const QColor& color, qreal size) {
    for (const auto& [iconName, icon] : galleryIcons()) {
        // Names compare with case, so "eyeoff" does not find "eyeOff". The first match wins; of
        // two rows sharing a name, the second would be listed but its builder never called.
        if (iconName == name)
            return icon(color, size).text.toUtf8();
    }
    // An unknown name gives an empty array, which the caller can test for.
    return {};
}

} // namespace velyn::gallery
