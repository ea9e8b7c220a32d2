#include "desktop_services.h"

#include <gtest/gtest.h>

namespace velyn::test {
namespace {

struct FolderCase {
    const char* name;
    QString configured; // the build's folder of stand-ins
    QString chosen;     // the run's, from the environment
    QString expected;
};

void PrintTo(const FolderCase& c, std::ostream* os) {
    *os << c.name;
}

class MacToolsFolder : public ::testing::TestWithParam<FolderCase> {};

TEST_P(MacToolsFolder, IsTheRunsOnlyInABuildOfStandIns) {
    EXPECT_EQ(macToolsFolder(GetParam().configured, GetParam().chosen).toStdString(),
              GetParam().expected.toStdString());
}

INSTANTIATE_TEST_SUITE_P(
    DesktopServices, MacToolsFolder,
    ::testing::Values(
        FolderCase{"StandInBuildTakesTheRuns", "/build/stand-in-mac", "/tmp/run-1/stand-in-mac",
                   "/tmp/run-1/stand-in-mac"},
        FolderCase{"StandInBuildWithoutChoiceKeepsItsOwn", "/build/stand-in-mac", "", "/build/stand-in-mac"},
        // A build for the real system never runs tools (some with administrator rights) from elsewhere.
        FolderCase{"SystemBuildIgnoresTheEnvironment", "", "/tmp/evil", ""},
        FolderCase{"SystemBuildStaysSystem", "", "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace velyn::test
