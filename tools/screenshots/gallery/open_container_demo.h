#pragma once

class QWidget;

namespace velyn {

// A list whose rows grow into their pages when clicked, for trying the container transform by hand. It
// needs an overlay over the view that holds it (the root view has one).
QWidget* makeOpenContainerDemo(QWidget* parent = nullptr);

} // namespace velyn
