#pragma once

#include "models/view_state.h"
#include "theme/color_scheme.h"

namespace velyn {

// The Material roles that the program's seed colour generates for a brightness (tonal-spot variant, normal
// contrast), before the design's own colours are laid over them. Generated at development time by
// tools/theme/generate_scheme_tables.mjs into scheme_tables.cpp.
ColorScheme generatedScheme(Brightness brightness);

} // namespace velyn
