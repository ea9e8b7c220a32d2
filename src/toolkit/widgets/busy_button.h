#pragma once

#include "widgets/spinner.h"

#include <QAbstractButton>
#include <QColor>

#include <functional>

class QPainter;

namespace velyn {

// A full-width button in one colour: filled, outlined or text. While busy a spinner stands in for the
// label (or, with `BusyPlace::leading`, for the leading icon, the label staying). It paints itself; the
// areas that use it set their own sizes.
class BusyButton final : public QAbstractButton {
    Q_OBJECT
public:
    enum class Kind { filled, outlined, text };
    enum class BusyPlace { label, leading };
    // Paints a leading icon into the box, in the colour given; kept as a painter so that the button does
    // not need to know any area's icon set.
    using IconPainter = std::function<void(QPainter&, const QRectF&, const QColor&)>;

    BusyButton(Kind kind, QColor color, int height, QWidget* parent = nullptr);

    Kind kind() const { return m_kind; }
    QColor color() const { return m_color; }
    void setColor(QColor color);
    void setRadius(qreal radius);
    void setFontSize(qreal size);
    // The width asked for: a fixed one, or (when not set) the label's own with room around it.
    void setPreferredWidth(int width) { m_preferredWidth = width; }
    void setLeadingIcon(IconPainter icon);
    bool hasLeadingIcon() const { return static_cast<bool>(m_icon); }

    // The outline drawn at this opacity of the colour (1 unless set).
    void setBorderAlpha(qreal alpha);
    // Drawn faint (border at 30 %, label at 50 % of the colour) when set; an outlined button with nothing
    // left to do.
    void setFaint(bool faint);
    bool isFaint() const { return m_faint; }
    // The whole button drawn at this opacity while disabled and not busy (1 unless set).
    void setDisabledOpacity(qreal opacity) { m_disabledOpacity = opacity; }
    // A filled button's fill drawn at this opacity while disabled (1 unless set).
    void setDisabledFillAlpha(qreal alpha) { m_disabledFillAlpha = alpha; }

    void setSpinnerLook(SpinnerLook look) { m_spinnerLook = look; }
    void setBusyPlace(BusyPlace place) { m_busyPlace = place; }
    // A busy button takes no taps when set.
    void setDisabledWhileBusy(bool disabled) { m_disabledWhileBusy = disabled; }
    void setBusy(bool busy);
    bool isBusy() const { return m_busy; }
    bool isSpinning() const { return m_turn->isTurning(); }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QFont labelFont() const;

    Kind m_kind;
    QColor m_color;
    int m_height;
    int m_preferredWidth = 0;
    qreal m_radius = 14;
    qreal m_fontSize = 15;
    qreal m_borderAlpha = 1;
    qreal m_disabledOpacity = 1;
    qreal m_disabledFillAlpha = 1;
    bool m_faint = false;
    bool m_busy = false;
    bool m_disabledWhileBusy = false;
    SpinnerLook m_spinnerLook = SpinnerLook::open;
    BusyPlace m_busyPlace = BusyPlace::label;
    IconPainter m_icon;
    SpinnerTurn* m_turn;
};

} // namespace velyn
