#pragma once

namespace velyn {

// The text scale factor that the platform reports for the user. Desktop platforms have no such setting of
// their own (the system font size already applies), so it is 1.0.
double platformTextScaleFactor();

// The platform's factor as it was when first asked; the theme falls back to it while the user's own text
// scale is switched off.
double defaultTextScaleFactor();

// The text scale of the current theme, which sizes grow and shrink with (`ap`, `mAp`). The theme sets it
// whenever the theme or the user's text scale changes; until then it is `defaultTextScaleFactor()`.
double currentTextScaleFactor();
void setCurrentTextScaleFactor(double factor);

} // namespace velyn
