#pragma once

namespace velyn {

// Installs, once, the accessibility factory that exposes a segmented control as a group of mutually
// exclusive choices: one radio button per option, checked when it is the owner's selection, whose press
// action chooses it unless it is disabled.
void installSegmentedControlAccessibility();

} // namespace velyn
