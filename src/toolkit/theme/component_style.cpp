/*
 * Supplies the shared component sizes and builds text styles from them, taking colours from the
 * theme passed in.
 */
#include "theme/component_style.h"

namespace velyn {

const ComponentStyle& componentStyle() {
    // Built on the first call and constant afterwards, so references to it can be kept.
    static const ComponentStyle style;
    return style;
}

// Sets no colour, so the button has to choose one.
TextStyle ComponentStyle::buttonLabel() {
    TextStyle style;
    style.size = 15;
    style.weight = 500;
    style.letterSpacing = -0.005;
    style.height = 1.3;
    return style;
}

TextStyle ComponentStyle::inputHint(const TavoTheme& theme) {
    TextStyle style;
    style.size = 15;
    style.weight = 400;
    style.letterSpacing = -0.005;
    style.height = 1.45;
    style.color = theme.muted;
    return style;
}

TextStyle ComponentStyle::navigationLabel(const TavoTheme& theme, bool selected) const {
    TextStyle style;
    style.size = navigationBar.labelSize;
    style.letterSpacing = navigationBar.labelLetterSpacing;
    style.height = navigationBar.labelHeight;
    // Selection changes only weight and colour, 700 against 600 by default; size and spacing stay
    // the same.
    style.weight = selected ? navigationBar.selectedLabelWeight : navigationBar.labelWeight;
    style.color = selected ? theme.scheme.primary : theme.muted;
    return style;
}

} // namespace velyn
