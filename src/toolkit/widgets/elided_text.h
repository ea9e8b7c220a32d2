#pragma once

#include <QFont>
#include <QStringList>

namespace velyn {

// `text` wrapped at `width` into at most `maxLines` lines; when it needs more, the last line shown ends in
// an ellipsis. Outside texts are laid out as they are, never as markup.
QStringList elidedLines(const QString& text, const QFont& font, qreal width, int maxLines);

} // namespace velyn
