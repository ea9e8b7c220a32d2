#pragma once

#include "theme/tavo_icons.h"
#include "theme/tavo_theme.h"

#include <QPixmap>
#include <QWidget>

#include <optional>

namespace velyn {

// One painted line of a figure card: an optional icon, a value and its unit. The value is cut with an
// ellipsis when the line is too narrow; the unit either stands at the line's far end or follows the value.
class FigureLine final : public QWidget {
    Q_OBJECT
public:
    enum class UnitPlace { end, afterValue };

    FigureLine(UnitPlace place, qreal unitGap, QWidget* parent = nullptr);

    void setIcon(std::optional<IconSvg> icon);
    void setTexts(const QString& value, const QString& unit);
    // The value's style; the unit takes it one step lighter (`unitStyle`).
    void setStyle(const TextStyle& value, const TextStyle& unit);

    const QString& value() const { return m_value; }
    const QString& unit() const { return m_unit; }
    const std::optional<IconSvg>& icon() const { return m_icon; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    qreal lineHeight() const;

    UnitPlace m_place;
    qreal m_unitGap;
    std::optional<IconSvg> m_icon;
    QPixmap m_iconPixmap; // the icon rendered once per icon and pixel ratio
    qreal m_iconRatio = 0;
    QString m_value;
    QString m_unit;
    TextStyle m_valueStyle;
    TextStyle m_unitStyle;
};

} // namespace velyn
