#pragma once

#include "theme/tavo_theme.h"

#include <QByteArray>
#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>

namespace velyn::gallery {

// The two parts of the gallery that read pieces of the theme living outside TavoTheme: the serif display
// styles and the stroke icon set. Both are kept behind these functions so that the gallery draws whatever
// the theme provides without knowing where it comes from.

struct NamedTextStyle {
    QString name;
    TextStyle style;
};

// The five serif display styles, in the order of the design.
QList<NamedTextStyle> serifStyles();

// The stroke icons' names, in the set's order.
const QStringList& strokeIconNames();

// The SVG text of the named stroke icon in a colour at a size; empty when no builder answers for it, and
// the gallery then draws a placeholder square in its cell.
QByteArray strokeIconSvg(const QString& name, const QColor& color, qreal size);

} // namespace velyn::gallery
