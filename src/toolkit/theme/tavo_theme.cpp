/*
 * Builds the dark and the light theme from two tables of fixed colours, and turns text styles into
 * fonts. build() starts with the generated scheme of a brightness, overwrites the roles the design
 * pins, and then derives the component colours from the result, so its order matters. The
 * TextStyle helpers return changed copies and leave the original as it was.
 */
#include "theme/tavo_theme.h"

#include "theme/color_ext.h"
#include "theme/scheme_tables.h"
#include "theme/typography.h"

namespace velyn {

// ---- Text styles -----------------------------------------------------------------------------------------

QFont TextStyle::font(qreal textScale) const {
    QFont f;
    // An empty family leaves the font on the application's default. Otherwise the serif fallbacks
    // follow the named family, for characters it lacks.
    if (!family.isEmpty())
        f.setFamilies(QStringList{family} + TavoTypography::serifFallbackFamilies());
    // Rounded to whole pixels and kept at 1 or more, because Qt rejects a pixel size of 0 or less.
    // A size of 14 at scale 1.25 is 17.5 and becomes 18.
    f.setPixelSize(qMax(1, qRound(size * textScale)));
    f.setWeight(QFont::Weight(weight));
    f.setItalic(italic);
    // An absolute distance, so unlike the size it does not grow with textScale.
    f.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
    return f;
}

TextStyle TextStyle::adjustSize(int by) const {
    TextStyle copy = *this;
    // A negative value makes the text smaller; there is no lower limit until font() applies its
    // own.
    copy.size += by;
    return copy;
}

TextStyle TextStyle::toLight() const {
    TextStyle copy = *this;
    // A style without a colour stays without one, so whoever draws the text still chooses it.
    if (copy.color)
        copy.color = opacity80(*copy.color);
    return copy;
}

TextStyle TextStyle::toLighter() const {
    TextStyle copy = *this;
    if (copy.color)
        copy.color = opacity60(*copy.color);
    return copy;
}

TextStyle TextStyle::toBold() const {
    TextStyle copy = *this;
    copy.weight = 700;
    return copy;
}

TextStyle TextStyle::withColor(QColor c) const {
    TextStyle copy = *this;
    copy.color = c;
    return copy;
}

// ---- Themes ----------------------------------------------------------------------------------------------

namespace {

// The design's own colours of one brightness: the pinned scheme roles, then the fixed colours of the
// components (the text colour belongs to the type scale). The card colour doubles as the navigation bar's, at
// alpha 240.
struct DesignColors {
    QRgb seed, primary, onPrimary, secondary, surface, surfaceContainerHighest, outline, outlineVariant,
        error;
    QRgb muted, card, inputFill, selectedTint;
    QRgb switchThumbSelected, switchThumbUnselected, switchTrackUnselected;
    // None: primary at alpha 46.
    std::optional<QRgb> navigationIndicator;
};

// Out of 255: 240 is about 94 per cent opaque, and the 46 of the indicator about 18.
constexpr int kNavigationBarAlpha = 240;
constexpr int kNavigationIndicatorAlpha = 46;

// Values are written as alpha, red, green, blue, with FF for opaque. The empty navigationIndicator
// makes build() derive that colour from primary.
const DesignColors kDark{
    .seed = 0xFF4D96FF,
    .primary = 0xFF4D96FF,
    .onPrimary = 0xFF10141B,
    .secondary = 0xFF5E7259,
    .surface = 0xFF10141B,
    .surfaceContainerHighest = 0xFF1A1F29,
    .outline = 0xFF323A49,
    .outlineVariant = 0xFF262D3A,
    .error = 0xFFD66B5C,
    .muted = 0xFF667085,
    .card = 0xFF1A1F29,
    .inputFill = 0xFF222836,
    .selectedTint = 0xFFDCEAFF,
    .switchThumbSelected = 0xFFEEF2F7,
    .switchThumbUnselected = 0xFF95A0B2,
    .switchTrackUnselected = 0xFF323A49,
    .navigationIndicator = std::nullopt,
};

const DesignColors kLight{
    .seed = 0xFF1677FF,
    .primary = 0xFF1677FF,
    .onPrimary = 0xFFFFFFFF,
    .secondary = 0xFF5E7259,
    .surface = 0xFFF3F6FA,
    .surfaceContainerHighest = 0xFFFAFBFD,
    .outline = 0xFFD3DAE4,
    .outlineVariant = 0xFFE3E8EF,
    .error = 0xFFB54B3E,
    .muted = 0xFF98A2B3,
    .card = 0xFFFAFBFD,
    .inputFill = 0xFFFFFFFF,
    .selectedTint = 0xFFE8F1FF,
    .switchThumbSelected = 0xFFFFFFFF,
    .switchThumbUnselected = 0xFFFFFFFF,
    .switchTrackUnselected = 0xFFD3DAE4,
    .navigationIndicator = 0xFFE8F1FF,
};

TavoTheme build(Brightness brightness, const DesignColors& d) {
    // QColor::fromRgba keeps the alpha byte, which the plain QColor constructor for a QRgb
    // ignores.
    const auto rgba = [](QRgb value) { return QColor::fromRgba(value); };
    TavoTheme t;
    t.brightness = brightness;
    t.seed = rgba(d.seed);
    // Fills all the roles first; assigned any later, it would wipe out the pinned colours below.
    t.scheme = generatedScheme(brightness);
    t.scheme.primary = rgba(d.primary);
    t.scheme.onPrimary = rgba(d.onPrimary);
    t.scheme.secondary = rgba(d.secondary);
    t.scheme.surface = rgba(d.surface);
    t.scheme.surfaceContainerHighest = rgba(d.surfaceContainerHighest);
    t.scheme.outline = rgba(d.outline);
    t.scheme.outlineVariant = rgba(d.outlineVariant);
    t.scheme.error = rgba(d.error);

    t.text = TavoTypography::textColor(brightness);
    t.muted = rgba(d.muted);
    // Read from the scheme after surface was pinned, so page and surface are the same colour.
    t.page = t.scheme.surface;
    t.card = rgba(d.card);
    t.navigationBar = withAlpha(t.card, kNavigationBarAlpha);
    t.navigationIndicator = d.navigationIndicator ? rgba(*d.navigationIndicator)
                                                  : withAlpha(t.scheme.primary, kNavigationIndicatorAlpha);
    t.inputFill = rgba(d.inputFill);
    t.selectedTint = rgba(d.selectedTint);
    t.switchThumbSelected = rgba(d.switchThumbSelected);
    t.switchThumbUnselected = rgba(d.switchThumbUnselected);
    // Follows primary, which is why the colour tables have no entry for it.
    t.switchTrackSelected = t.scheme.primary;
    t.switchTrackUnselected = rgba(d.switchTrackUnselected);
    t.textTheme = TavoTypography::textTheme(brightness);
    return t;
}

} // namespace

TavoTheme TavoTheme::dark() {
    return build(Brightness::dark, kDark);
}

TavoTheme TavoTheme::light() {
    return build(Brightness::light, kLight);
}

} // namespace velyn
