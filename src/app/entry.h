#pragma once

namespace velyn {

// The program's entry, called by the runner with the process arguments; returns the exit code.
int runApplication(int argc, char** argv);

} // namespace velyn
