#pragma once

#include "theme/tavo_theme.h"

// The sizes of the shared components, the same in both themes (their colours live in TavoTheme). Logical
// pixels; line heights are multiples of the font size.

namespace velyn {

struct ComponentStyle {
    struct Card {
        qreal radius = 14;
        qreal borderWidth = 1.0; // outlineVariant, inside the edge
    } card;

    struct NavigationBar {
        int height = 58;
        int iconSize = 22;
        qreal labelSize = 10;
        qreal labelLetterSpacing = 0.14;
        qreal labelHeight = 1.2;
        int selectedLabelWeight = 700;
        int labelWeight = 600;
    } navigationBar;

    struct BottomSheet {
        qreal topRadius = 20; // bottom corners square
    } bottomSheet;

    struct Button {
        qreal radius = 12;
        int height = 40;
        int horizontalPadding = 24;
        int textButtonHorizontalPadding = 12;
        int iconSpacing = 8;
    } button;

    // The compact wrappers: tight padding, the tap target shrunk to the button, compact density (8 less
    // in height than a standard button).
    struct CompactFilledButton {
        int horizontalPadding = 8;
        int verticalPadding = 0;
        int densityShrink = 8;
    } compactFilledButton;

    struct CompactIconButton {
        int horizontalPadding = 4;
        int verticalPadding = 0;
        int densityShrink = 8;
        qreal iconSize = 20; // grows with the text scale (`ap`)
    } compactIconButton;

    struct Switch {
        int trackWidth = 52;
        int trackHeight = 32;
        int thumbSelected = 24;
        int thumbUnselected = 16;
        int labelSpacing = 12;
    } switchControl;

    struct Input {
        qreal radius = 12;
        qreal borderWidth = 1.0;        // outlineVariant
        qreal focusedBorderWidth = 1.4; // primary
        int horizontalPadding = 14;
        int verticalPadding = 12;
    } input;

    struct Divider {
        qreal thickness = 0.7;
        int space = 1;
    } divider;

    struct ProgressBar {
        int thickness = 4;
    } progressBar;

    struct FloatingActionButton {
        qreal radius = 16;
    } floatingActionButton;

    // The label of filled and text buttons.
    static TextStyle buttonLabel();
    // The hint of text inputs, in the theme's muted colour.
    static TextStyle inputHint(const TavoTheme& theme);
    // A navigation destination's label.
    TextStyle navigationLabel(const TavoTheme& theme, bool selected) const;
};

// The one instance every widget reads.
const ComponentStyle& componentStyle();

} // namespace velyn
