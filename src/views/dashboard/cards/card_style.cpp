/*
 * Supplies the looks the dashboard's cards share: palettes, fonts, two extra icons and line
 * cutting, plus a timer that keeps ageing texts current. Palettes and fonts are values worked out
 * at the call from the current theme and text scale, so one that is kept does not follow a later
 * change. MinuteRefresh is the only part with a lifetime, and it is tied to the widget it watches.
 */
#include "dashboard/cards/card_style.h"

#include "theme/icon_cache.h"
#include "theme/theme_manager.h"
#include "theme/typography.h"
#include "widgets/ui_clock.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>

#include <chrono>

namespace velyn::cards {

namespace {

// The QColor constructor that takes a QRgb ignores the alpha byte; fromRgba keeps it.
QColor rgba(QRgb value) {
    return QColor::fromRgba(value);
}

} // namespace

CardPalette CardPalette::of(const TavoTheme& theme) {
    // The values are matched to the fields by position and all are colours, so a swapped pair
    // would still compile. Keep both lists in the order of the struct.
    if (theme.isDark())
        return {theme.seed,       rgba(0xFFEEF2F7), rgba(0xFF95A0B2), theme.selectedTint,
                rgba(0xFFE6A04A), rgba(0xFF262D3A), rgba(0xFF323A49), rgba(0xFF10141B)};
    return {theme.seed,       rgba(0xFF1B2430), rgba(0xFF667085), theme.selectedTint,
            rgba(0xFFD18B2A), rgba(0xFFD3DAE4), rgba(0xFFE3E8EF), rgba(0xFFF3F6FA)};
}

CardPalette CardPalette::current() {
    return of(currentTheme());
}

QFont cardFont(qreal size, int weight) {
    TextStyle style;
    style.size = size;
    style.weight = weight;
    return style.font(ThemeManager::instance().textScale());
}

QFont monoFont(qreal size, int weight) {
    QFont font = cardFont(size, weight);
    // Replaces the families from cardFont but keeps its size and weight. Qt tries the names in
    // order, and the style hint guides the choice when none is installed.
    font.setFamilies({TavoTypography::monoFamily(), QStringLiteral("Menlo"),
                      QStringLiteral("DejaVu Sans Mono"), QStringLiteral("monospace")});
    font.setStyleHint(QFont::Monospace);
    font.setFixedPitch(true);
    return font;
}

void paintIcon(QPainter& painter, const IconSvg& icon, const QPointF& topLeft) {
    // The ratio comes from the device being painted on, so the icon is rendered for that device's
    // pixels; without a device it falls back to 1.
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    painter.drawImage(topLeft, IconCache::shared().image(icon, ratio));
}

// Works on its own copy: the caller's icon keeps its size, and the SVG text is left as it was.
IconSvg resized(IconSvg icon, qreal size) {
    icon.size = size;
    return icon;
}

IconSvg lightBulbIcon(QColor color, qreal size) {
    return {
        TavoIcons::svg(QStringLiteral("<path d=\"M9 18 H15\"/>\n"
                                      "<path d=\"M10 21.5 H14\"/>\n"
                                      "<path d=\"M8.5 15 C6.6 13.7 5.5 11.7 5.5 9.5 A6.5 6.5 0 0 1 18.5 9.5 "
                                      "C18.5 11.7 17.4 13.7 15.5 15 V18 H8.5 Z\"/>"),
                       color, size),
        size};
}

IconSvg helpOutlineIcon(QColor color, qreal size) {
    return {TavoIcons::svg(QStringLiteral("<circle cx=\"12\" cy=\"12\" r=\"9.5\"/>\n"
                                          "<path d=\"M9.3 9.3 A2.8 2.8 0 1 1 13.2 11.9 C12.4 12.3 12 12.9 12 "
                                          "13.7 V14.2\"/>\n"
                                          "<circle cx=\"12\" cy=\"17.4\" r=\"0.6\" fill=\"{fill}\"/>"),
                           color, size),
            size};
}

MinuteRefresh::MinuteRefresh(QWidget* widget, std::function<void()> refresh)
    : QObject(widget)
    , m_widget(widget)
    , m_refresh(std::move(refresh))
    , m_timer(new UiTimer(this)) {
    // The timer has to repeat, since nothing starts it again after a timeout.
    m_timer->setSingleShot(false);
    connect(m_timer, &UiTimer::timeout, this, [this] { m_refresh(); });
    widget->installEventFilter(this);
    // A widget already on screen sends no Show event for this, so the timer starts here. `refresh`
    // is not called at this point; the first call comes a minute later.
    if (widget->isVisible())
        m_timer->start(kPeriod);
}

bool MinuteRefresh::isRunning() const {
    return m_timer->isActive();
}

bool MinuteRefresh::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_widget) {
        if (event->type() == QEvent::Show) {
            // Refreshing first replaces texts that aged while the widget was hidden, before it
            // handles the event itself. The timer then counts a full minute from here.
            m_refresh();
            m_timer->start(kPeriod);
        } else if (event->type() == QEvent::Hide) {
            m_timer->stop();
        }
    }
    return QObject::eventFilter(watched, event);
}

QString elidedLine(const QString& text, const QFont& font, qreal width) {
    // A negative width, as when padding exceeds a narrow card, is treated as 0.
    return QFontMetricsF(font).elidedText(text, Qt::ElideRight, std::max<qreal>(0, width));
}

} // namespace velyn::cards

#include "moc_card_style.cpp"
