/*
 * Lets Qt's text layout break a text into lines and returns them as trimmed strings, stopping at
 * the line limit and shortening that last line to fit an ellipsis.
 */
#include "widgets/elided_text.h"

#include <QFontMetricsF>
#include <QTextLayout>

namespace velyn {

QStringList elidedLines(const QString& source, const QFont& font, qreal width, int maxLines) {
    QStringList lines;
    if (source.isEmpty() || maxLines <= 0)
        return lines;
    QString text = source;
    // The layout breaks lines at the separator character, not at a newline. The swap is one for
    // one, so positions still match `text`.
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    const auto lineText = [&text](const QTextLine& line) {
        QString part = text.mid(line.textStart(), line.textLength());
        part.remove(QChar::LineSeparator);
        return part.trimmed();
    };
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        const bool more = line.textStart() + line.textLength() < text.size();
        // With a limit of 2 this applies to the second line, and only if text remains after it.
        if (lines.size() == maxLines - 1 && more) {
            // The last line shown says that the text goes on.
            const QFontMetricsF metrics(font);
            const QString ellipsis(QChar(0x2026));
            QString last = lineText(line);
            // When not even the ellipsis fits, the loop ends with an empty text and the ellipsis
            // stands alone.
            while (!last.isEmpty() && metrics.horizontalAdvance(last + ellipsis) > width)
                last.chop(1);
            lines.append(last + ellipsis);
            break;
        }
        lines.append(lineText(line));
    }
    layout.endLayout();
    return lines;
}

} // namespace velyn
