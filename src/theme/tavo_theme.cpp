/*
 * Builds the dark and light TavoTheme values and turns a TextStyle into a QFont. Both factories
 * start from a default TavoTheme and overwrite the same set of fields, so a role they don't assign
 * keeps its default. Within each, surface and primary must be set before the page and switch track
 * colours that copy them.
 */
#include "theme/tavo_theme.h"

namespace velyn {

// Placeholder until the generated role tables land: pinned roles and fixed colours only.

QFont TextStyle::font(qreal textScale) const {
    // A QFont carries no colour or line height, so code that draws the text has to take those from
    // the style itself.
    QFont f;
    if (!family.isEmpty())
        f.setFamily(family);
    // Qt rejects pixel sizes of zero or less, hence the floor of 1. A size of 10 at scale 1.25
    // gives 12.5, which rounds to 13.
    f.setPixelSize(qMax(1, qRound(size * textScale)));
    f.setWeight(QFont::Weight(weight));
    f.setItalic(italic);
    // Absolute spacing is in pixels and is applied as given, without textScale.
    f.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
    return f;
}

TavoTheme TavoTheme::dark() {
    TavoTheme t;
    t.brightness = Brightness::dark;
    t.scheme.primary = QColor::fromRgba(0xFF4D96FF);
    t.scheme.onPrimary = QColor::fromRgba(0xFF10141B);
    t.scheme.secondary = QColor::fromRgba(0xFF5E7259);
    t.scheme.surface = QColor::fromRgba(0xFF10141B);
    t.scheme.surfaceContainerHighest = QColor::fromRgba(0xFF1A1F29);
    t.scheme.outline = QColor::fromRgba(0xFF323A49);
    t.scheme.outlineVariant = QColor::fromRgba(0xFF262D3A);
    t.scheme.error = QColor::fromRgba(0xFFD66B5C);
    t.text = QColor::fromRgba(0xFFEEF2F7);
    t.muted = QColor::fromRgba(0xFF667085);
    t.page = t.scheme.surface;
    t.card = QColor::fromRgba(0xFF1A1F29);
    // fromRgba reads 0xAARRGGBB and keeps the alpha, which the plain QColor(QRgb) constructor
    // drops. 0xF0 is 240 of 255, about 94 % opaque.
    t.navigationBar = QColor::fromRgba(0xF01A1F29);
    t.navigationIndicator = QColor::fromRgba(0x2E4D96FF);
    t.inputFill = QColor::fromRgba(0xFF222836);
    t.switchThumbSelected = QColor::fromRgba(0xFFEEF2F7);
    t.switchThumbUnselected = QColor::fromRgba(0xFF95A0B2);
    t.switchTrackSelected = t.scheme.primary;
    t.switchTrackUnselected = QColor::fromRgba(0xFF323A49);
    return t;
}

TavoTheme TavoTheme::light() {
    TavoTheme t;
    t.brightness = Brightness::light;
    t.scheme.primary = QColor::fromRgba(0xFF1677FF);
    t.scheme.onPrimary = QColor::fromRgba(0xFFFFFFFF);
    t.scheme.secondary = QColor::fromRgba(0xFF5E7259);
    t.scheme.surface = QColor::fromRgba(0xFFF3F6FA);
    t.scheme.surfaceContainerHighest = QColor::fromRgba(0xFFFAFBFD);
    t.scheme.outline = QColor::fromRgba(0xFFD3DAE4);
    t.scheme.outlineVariant = QColor::fromRgba(0xFFE3E8EF);
    t.scheme.error = QColor::fromRgba(0xFFB54B3E);
    t.text = QColor::fromRgba(0xFF1B2430);
    t.muted = QColor::fromRgba(0xFF98A2B3);
    t.page = t.scheme.surface;
    t.card = QColor::fromRgba(0xFFFAFBFD);
    t.navigationBar = QColor::fromRgba(0xF0FAFBFD);
    // Opaque here, whereas the dark indicator is the primary colour at alpha 0x2E, about 18 %.
    t.navigationIndicator = QColor::fromRgba(0xFFE8F1FF);
    t.inputFill = QColor::fromRgba(0xFFFFFFFF);
    t.switchThumbSelected = QColor::fromRgba(0xFFFFFFFF);
    t.switchThumbUnselected = QColor::fromRgba(0xFFFFFFFF);
    t.switchTrackSelected = t.scheme.primary;
    t.switchTrackUnselected = QColor::fromRgba(0xFFD3DAE4);
    return t;
}

} // namespace velyn
