#pragma once

#include "models/view_state.h"
#include "theme/color_scheme.h"

#include <QColor>
#include <QFont>
#include <QString>

#include <optional>

namespace velyn {

// One text style of the type scale. Sizes and letter spacing are logical pixels; `height` is the line
// height as a multiple of the size. An empty family means the toolkit's default face.
struct TextStyle {
    QString family;
    qreal size = 14;
    int weight = 400;
    qreal letterSpacing = 0;
    qreal height = 1.2;
    bool italic = false;
    std::optional<QColor> color;

    // The font for this style at a text scale. A named family keeps the platform's CJK faces behind it, so
    // Chinese and Japanese text in a serif title still draws.
    QFont font(qreal textScale = 1.0) const;
    // One line's height at a text scale.
    qreal lineHeight(qreal textScale = 1.0) const { return size * textScale * height; }

    // Copies with one change each.
    TextStyle adjustSize(int by) const;
    // The colour at alpha 0xCC (`toLight`) or 0x99 (`toLighter`); a style without colour stays without.
    TextStyle toLight() const;
    TextStyle toLighter() const;
    TextStyle toBold() const;
    TextStyle withColor(QColor c) const;

    bool operator==(const TextStyle&) const = default;
};

// The fifteen roles of the type scale.
struct TextTheme {
    TextStyle displayLarge, displayMedium, displaySmall;
    TextStyle headlineLarge, headlineMedium, headlineSmall;
    TextStyle titleLarge, titleMedium, titleSmall;
    TextStyle bodyLarge, bodyMedium, bodySmall;
    TextStyle labelLarge, labelMedium, labelSmall;

    bool operator==(const TextTheme&) const = default;
};

// A complete theme of one brightness: the colour roles, the design's fixed colours and the type scale.
struct TavoTheme {
    Brightness brightness = Brightness::dark;
    QColor seed; // the accent the scheme grows from
    ColorScheme scheme;

    QColor text;          // body and display text, app-bar icons and title
    QColor muted;         // unselected navigation, input hint
    QColor page;          // page and app-bar background
    QColor card;          // card and bottom-sheet background
    QColor navigationBar; // card colour at alpha 240
    QColor navigationIndicator;
    QColor selectedTint; // the fill behind a selected or enabled element, beside the accent (`seed`)
    QColor inputFill;
    QColor switchThumbSelected, switchThumbUnselected;
    QColor switchTrackSelected, switchTrackUnselected;

    TextTheme textTheme;

    bool isDark() const { return brightness == Brightness::dark; }

    // A new theme on every call: the generated roles with the design's colours laid over them.
    static TavoTheme dark();
    static TavoTheme light();
    static TavoTheme of(Brightness brightness) { return brightness == Brightness::dark ? dark() : light(); }

    bool operator==(const TavoTheme&) const = default;
};

} // namespace velyn
