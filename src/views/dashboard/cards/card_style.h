#pragma once

#include "theme/tavo_icons.h"
#include "theme/tavo_theme.h"
#include "widgets/spinner.h"

#include <QColor>
#include <QFont>
#include <QObject>
#include <QPixmap>
#include <QPointer>
#include <QRectF>
#include <QWidget>

#include <chrono>
#include <functional>

class QPainter;

namespace velyn {

class UiTimer;

namespace cards {

// The neutral colours of the dashboard's cards in one theme. The colours that signal a state are fixed
// (`toneColor`, card_logic.h).
struct CardPalette {
    QColor accent;          // 0xFF4D96FF dark, 0xFF1677FF light
    QColor primaryText;     // 0xFFEEF2F7 dark, 0xFF1B2430 light
    QColor muted;           // 0xFF95A0B2 dark, 0xFF667085 light
    QColor tintedFill;      // a selected or enabled element: 0xFFDCEAFF dark, 0xFFE8F1FF light
    QColor stale;           // an old node list: 0xFFE6A04A dark, 0xFFD18B2A light
    QColor tileBorder;      // the TUN tile: 0xFF262D3A dark, 0xFFD3DAE4 light
    QColor tileOffFill;     // the TUN tile while off: 0xFF323A49 dark, 0xFFE3E8EF light
    QColor sheetBackground; // the mode help sheet: 0xFF10141B dark, 0xFFF3F6FA light

    static CardPalette of(const TavoTheme& theme);
    static CardPalette current();
};

// The body face at a size and weight, at the text scale in effect.
QFont cardFont(qreal size, int weight);
// The figures' monospaced face (tabular digits), at the text scale in effect.
QFont monoFont(qreal size, int weight);

// A stroke icon at its own size with its top-left corner at `topLeft`; rendered once per icon, colour,
// size and pixel ratio and kept.
void paintIcon(QPainter& painter, const IconSvg& icon, const QPointF& topLeft);
// `icon` drawn at `size` instead of the size it was made for.
IconSvg resized(IconSvg icon, qreal size);
// The outlined light bulb of the notices (not one of the program's stroke icons).
IconSvg lightBulbIcon(QColor color, qreal size);
// The outlined question mark in a circle of the mode help button.
IconSvg helpOutlineIcon(QColor color, qreal size);

// A circular progress spinner: a three-quarter arc in `box`, turned by `turn` (0..1).
inline void paintSpinner(QPainter& painter, const QRectF& box, const QColor& color, qreal stroke, qreal turn) {
    paintSpinnerArc(painter, box, color, stroke, turn, SpinnerLook::open);
}

// The cards' spinners take a second a turn.
inline constexpr std::chrono::milliseconds kSpinnerTurn{1000};

// Runs `refresh` once a minute while `widget` is shown, and once when it is shown again: for texts that
// age with the clock (days left, "3 minutes ago") and would otherwise wait for the next change of state.
class MinuteRefresh final : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kPeriod{60'000};

    MinuteRefresh(QWidget* widget, std::function<void()> refresh);

    bool isRunning() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* m_widget;
    std::function<void()> m_refresh;
    UiTimer* m_timer;
};

// Text cut to one line of `width` with an ellipsis when it is longer.
QString elidedLine(const QString& text, const QFont& font, qreal width);

} // namespace cards
} // namespace velyn
