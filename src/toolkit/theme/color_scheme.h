/*
 * Holds a set of colours as plain named fields and pairs it with a compile-time table of the same
 * fields, so code can either read one role directly or loop over them all. The table stores
 * pointers to members rather than colours, which lets one table serve the dark and the light
 * scheme alike. The two lists are kept in step by hand: a field added to the struct also needs a
 * row in the table, or loops will pass over it without a compile error.
 */
#pragma once

#include <QColor>

#include <array>

namespace velyn {

// The Material colour roles of one brightness. Pinned roles come from the design; the others are the
// seed-generated roles committed in scheme_tables.cpp (see tools/theme/).
struct ColorScheme {
    // A default QColor is invalid, so a role nobody assigns can be told apart with isValid().
    QColor primary;
    QColor onPrimary;
    // CommonTheme derives a stronger shade from this role and from secondaryContainer.
    QColor primaryContainer;
    QColor onPrimaryContainer;
    QColor secondary;
    QColor onSecondary;
    QColor secondaryContainer;
    QColor onSecondaryContainer;
    QColor tertiary;
    QColor onTertiary;
    QColor tertiaryContainer;
    QColor onTertiaryContainer;
    QColor error;
    QColor onError;
    QColor errorContainer;
    QColor onErrorContainer;
    // TavoTheme's dark and light factories copy this into the page colour, so a later change to it
    // doesn't reach the page.
    QColor surface;
    QColor onSurface;
    QColor onSurfaceVariant;
    QColor surfaceDim;
    QColor surfaceBright;
    QColor surfaceContainerLowest;
    QColor surfaceContainerLow;
    QColor surfaceContainer;
    QColor surfaceContainerHigh;
    QColor surfaceContainerHighest;
    QColor outline;
    QColor outlineVariant;
    QColor shadow;
    QColor scrim;
    QColor inverseSurface;
    QColor onInverseSurface;
    QColor inversePrimary;
    QColor surfaceTint;

    // Compares field by field, so a new role takes part without further edits. QColor equality
    // also looks at the colour spec: the same shade stored as HSL and as RGB counts as different.
    bool operator==(const ColorScheme&) const = default;
};

// Every role by name, in declaration order: for code that has to visit all of them (tests, dumps).
struct ColorSchemeRole {
    // Points at a string literal in the table below, so it stays valid for the whole run.
    const char* name;
    // Says which field to use, not whose: `scheme.*role.member` reads or writes that role in a
    // given scheme.
    QColor ColorScheme::*member;
};

// The array length is deduced from the rows, so adding one needs no count to be updated. Each row
// spells out its type because the deduction needs it.
inline constexpr std::array kColorSchemeRoles{
    ColorSchemeRole{"primary", &ColorScheme::primary},
    ColorSchemeRole{"onPrimary", &ColorScheme::onPrimary},
    ColorSchemeRole{"primaryContainer", &ColorScheme::primaryContainer},
    ColorSchemeRole{"onPrimaryContainer", &ColorScheme::onPrimaryContainer},
    ColorSchemeRole{"secondary", &ColorScheme::secondary},
    ColorSchemeRole{"onSecondary", &ColorScheme::onSecondary},
    ColorSchemeRole{"secondaryContainer", &ColorScheme::secondaryContainer},
    ColorSchemeRole{"onSecondaryContainer", &ColorScheme::onSecondaryContainer},
    ColorSchemeRole{"tertiary", &ColorScheme::tertiary},
    ColorSchemeRole{"onTertiary", &ColorScheme::onTertiary},
    ColorSchemeRole{"tertiaryContainer", &ColorScheme::tertiaryContainer},
    ColorSchemeRole{"onTertiaryContainer", &ColorScheme::onTertiaryContainer},
    ColorSchemeRole{"error", &ColorScheme::error},
    ColorSchemeRole{"onError", &ColorScheme::onError},
    ColorSchemeRole{"errorContainer", &ColorScheme::errorContainer},
    ColorSchemeRole{"onErrorContainer", &ColorScheme::onErrorContainer},
    ColorSchemeRole{"surface", &ColorScheme::surface},
    ColorSchemeRole{"onSurface", &ColorScheme::onSurface},
    ColorSchemeRole{"onSurfaceVariant", &ColorScheme::onSurfaceVariant},
    ColorSchemeRole{"surfaceDim", &ColorScheme::surfaceDim},
    ColorSchemeRole{"surfaceBright", &ColorScheme::surfaceBright},
    ColorSchemeRole{"surfaceContainerLowest", &ColorScheme::surfaceContainerLowest},
    ColorSchemeRole{"surfaceContainerLow", &ColorScheme::surfaceContainerLow},
    ColorSchemeRole{"surfaceContainer", &ColorScheme::surfaceContainer},
    ColorSchemeRole{"surfaceContainerHigh", &ColorScheme::surfaceContainerHigh},
    ColorSchemeRole{"surfaceContainerHighest", &ColorScheme::surfaceContainerHighest},
    ColorSchemeRole{"outline", &ColorScheme::outline},
    ColorSchemeRole{"outlineVariant", &ColorScheme::outlineVariant},
    ColorSchemeRole{"shadow", &ColorScheme::shadow},
    ColorSchemeRole{"scrim", &ColorScheme::scrim},
    ColorSchemeRole{"inverseSurface", &ColorScheme::inverseSurface},
    ColorSchemeRole{"onInverseSurface", &ColorScheme::onInverseSurface},
    ColorSchemeRole{"inversePrimary", &ColorScheme::inversePrimary},
    ColorSchemeRole{"surfaceTint", &ColorScheme::surfaceTint},
};

} // namespace velyn
