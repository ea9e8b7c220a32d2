/*
 * Measures laid-out text: computeTextSize passes a request to the layout function given at
 * construction, layoutText by default, at the object's fixed text scale. The one-line height
 * getters go through cachedHeight, which measures a role on its first read and keeps the result in
 * a hash.
 */
#include "theme/measure.h"

#include <QTextLayout>

namespace velyn {

namespace {
// Wide enough for any text a screen measures, and far inside what the layout's fixed-point numbers hold.
constexpr qreal kUnboundedWidth = 1'000'000;
} // namespace

Measure::Measure(std::function<const TavoTheme&()> theme, qreal textScale, Layout layout)
    : m_theme(std::move(theme))
    , m_textScale(textScale)
    , m_layout(std::move(layout)) {}

QSizeF Measure::computeTextSize(const QString& text, const TextStyle& style,
                                std::optional<int> maxLines) const {
    return m_layout(text, style, maxLines, m_textScale);
}

// The hash is never cleared, so a role keeps the height of its first read even if m_theme later
// returns another theme. The key alone picks the entry, so each role needs its own.
qreal Measure::cachedHeight(const QString& key, TextStyle TextTheme::*role) const {
    const auto found = m_cache.constFind(key);
    if (found != m_cache.constEnd())
        return *found;
    const qreal height = computeTextSize(QStringLiteral("X"), m_theme().textTheme.*role).height();
    m_cache.insert(key, height);
    return height;
}

qreal Measure::bodyMediumHeight() const {
    return cachedHeight(QStringLiteral("bodyMediumHeight"), &TextTheme::bodyMedium);
}

qreal Measure::bodySmallHeight() const {
    return cachedHeight(QStringLiteral("bodySmallHeight"), &TextTheme::bodySmall);
}

qreal Measure::titleMediumHeight() const {
    return cachedHeight(QStringLiteral("titleMediumHeight"), &TextTheme::titleMedium);
}

QSizeF Measure::layoutText(const QString& text, const TextStyle& style, std::optional<int> maxLines,
                           qreal textScale) {
    QString laidOut = text;
    // QTextLayout breaks at a line separator, not at a newline character; without this a two-line
    // text would be measured as one long line.
    laidOut.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(laidOut, style.font(textScale));
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    int lines = 0;
    qreal width = 0;
    while (!maxLines || lines < *maxLines) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(kUnboundedWidth);
        width = std::max(width, line.naturalTextWidth());
        ++lines;
    }
    layout.endLayout();
    // At line height 20, "a\nb" is 40 tall and with maxLines 1 it is 20; maxLines 0 lays out
    // nothing and still yields 20, with width 0.
    return {width, std::max(lines, 1) * style.lineHeight(textScale)};
}

} // namespace velyn
