#pragma once

#include "desktop/tool_runner.h"

#include <QString>

#include <chrono>

namespace velyn {

// Where the macOS system tools live. The programs are run from these absolute paths, never looked up on
// the search path, so that nothing placed earlier on it can stand in for them; tests point them at
// stand-ins.
struct MacToolPaths {
    QString networksetup = QStringLiteral("/usr/sbin/networksetup");
    QString route = QStringLiteral("/sbin/route");
    QString stat = QStringLiteral("/usr/bin/stat");
    QString osascript = QStringLiteral("/usr/bin/osascript");
};

// The tools and how long each run may take. The administrator prompt waits for a person, so it gets far
// longer than the settings tools.
struct MacTools {
    MacToolPaths paths;
    ToolRunner runner{std::chrono::seconds(15)};
    std::chrono::milliseconds promptTimeLimit{std::chrono::minutes(5)};
};

} // namespace velyn
