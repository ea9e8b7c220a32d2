#pragma once

#include "theme/tavo_theme.h"

#include <QPalette>
#include <QProxyStyle>

class QAbstractButton;

namespace velyn {

// The palette of the stock controls in a theme.
QPalette themePalette(const TavoTheme& theme);

// The program's look for the stock controls the screens use, drawn from the theme in effect: push buttons
// as filled buttons (flat ones as text buttons), check boxes as switches, line and text edits as filled
// outlined inputs, combo boxes as the same inputs with a chevron at their end, progress bars in primary,
// dividers and frames as thin outlineVariant lines. Everything else comes from the Fusion style underneath.
class TavoStyle final : public QProxyStyle {
    Q_OBJECT
public:
    // A text edit with this property set to true keeps its bare look: a field that draws its own outline
    // around it (OutlinedField) would otherwise show the input's frame and padding inside its own.
    static constexpr const char* bareEditorProperty = "velynBareEditor";
    // A line edit with this text property shows it inside its field, before the text: a currency sign or a
    // unit that belongs to the value.
    static constexpr const char* prefixProperty = "velynPrefix";
    // The width of the chevron's place at the end of a combo box.
    static constexpr int comboArrowWidth = 20;

    TavoStyle();

    void polish(QWidget* widget) override;
    void unpolish(QWidget* widget) override;
    using QProxyStyle::polish;
    using QProxyStyle::unpolish;

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget = nullptr) const override;
    QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl subControl,
                         const QWidget* widget = nullptr) const override;
    int pixelMetric(PixelMetric metric, const QStyleOption* option = nullptr,
                    const QWidget* widget = nullptr) const override;
    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& contentsSize,
                           const QWidget* widget = nullptr) const override;
    QRect subElementRect(SubElement element, const QStyleOption* option,
                         const QWidget* widget = nullptr) const override;
    // Password fields mask with "•".
    int styleHint(StyleHint hint, const QStyleOption* option = nullptr, const QWidget* widget = nullptr,
                  QStyleHintReturn* returnData = nullptr) const override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

// Installs the program's look on the running QApplication before its first window: the shipped serif
// faces, TavoStyle, the palette of every window and the body font, all following ThemeManager's changes.
void installThemeOnApplication();

// The compact wrappers: one button at a time gets the tight style.
// Filled: padding 8 left and right, none above and below, compact height.
void CommonMinFilledButtonTheme(QAbstractButton& button);
// Icon: padding 4 left and right, none above and below, compact height, icon of `ap(20)` (unless the
// button sets its own icon size).
void CommonMinIconButtonTheme(QAbstractButton& button);

} // namespace velyn
