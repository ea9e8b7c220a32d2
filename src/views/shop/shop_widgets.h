#pragma once

#include "theme/tavo_theme.h"
#include "widgets/accessibility/choices.h"
#include "widgets/busy_button.h"
#include "widgets/spinner.h"

#include <QAbstractButton>
#include <QColor>
#include <QLabel>
#include <QStringList>
#include <QWidget>

#include <chrono>
#include <functional>

class QPainter;

// The small elements the purchase and invitation pages share: the selectable card, the buttons and the
// spinner in their sizes and the line icons they need.

namespace velyn {

namespace shop {

inline constexpr QRgb kBlue = 0xFF1677FF;
inline constexpr QRgb kGreen = 0xFF34C759;
inline constexpr QRgb kAmber = 0xFFD18B2A;
inline constexpr QRgb kWeChatGreen = 0xFF07C160;

// The muted text colour of a theme.
QColor mutedColor(const TavoTheme& theme);
QColor withAlpha(QColor color, qreal alpha);
// A label font of `size` points at `weight`, at the theme's text scale.
QFont shopFont(qreal size, int weight = 400);
// A label's text colour, whatever role it draws with (a label in a button draws with the button's).
void setTextColor(QWidget* label, const QColor& color);
// A label for outside text: plain text only, never rich text.
QLabel* plainLabel(const QString& text, QWidget* parent = nullptr);

enum class ShopIcon { close, check, wallet, chat, gift, giftFilled, send, copy, megaphone };
// Draws a line icon into `box` (a 24-unit grid scaled to the box), in `color`.
void paintShopIcon(QPainter& painter, ShopIcon icon, const QRectF& box, const QColor& color);

// A spinning arc for progress on a page or in a card: a short arc over a faint ring.
Spinner* shopSpinner(int size, QColor color, qreal stroke, QWidget* parent = nullptr);

// A page's button, `height` high: filled, outlined or text, in one colour; a spinner replaces its label
// while busy; drawn at 40 % while disabled.
BusyButton* shopButton(BusyButton::Kind kind, QColor color, const QString& label, int height,
                       QWidget* parent = nullptr);
// One of the shop's icons, for a button's leading icon.
BusyButton::IconPainter shopIconPainter(ShopIcon icon);

// The body a page shows while its first reply is awaited: a spinner (object name loadingSpinner) centred.
QWidget* loadingBody(QColor color);
// The body a page shows when its reply could not be fetched: the failure in `text` (object name
// errorText, centred and wrapped) over a retry button (object name retry) that calls `retry`.
struct ErrorBody {
    QWidget* body;
    QLabel* text;
};
ErrorBody errorBody(QColor color, std::function<void()> retry);

// The whole tappable area of a row: radius 14; a highlighted card has a blue border 1.6 wide over a blue
// fill (8 % light, 18 % dark), any other a hairline border on the card colour. Its children are laid out
// by the caller and let clicks through to it. It is one of a set of choices (a plan, a period, a method):
// read as a radio button, checked while highlighted.
class ShopCard final : public QAbstractButton, public AccessibleChoice {
    Q_OBJECT
public:
    explicit ShopCard(QWidget* parent = nullptr);

    void setHighlighted(bool highlighted);
    bool isHighlighted() const { return m_highlighted; }
    bool isChosen() const override { return m_highlighted; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_highlighted = false;
};

} // namespace shop
} // namespace velyn
