#include "controller/app_harness.h"

#include "core_controller_ext.h"

namespace velyn::test {
namespace {

// The memory figure and the garbage collection the memory card asks the controller for, against the
// stand-in core.
class CoreMemoryTest : public ::testing::Test {
protected:
    void SetUp() override {
        harness.app.init().setStartOptions(StartOptions{
            std::chrono::milliseconds(100), std::chrono::hours(1), std::chrono::milliseconds(100),
            []() -> QCoro::Task<void> { co_return; }, [](const QString&) {}});
        await(harness.app.attach(harness.ref()));
        ASSERT_TRUE(harness.core->isCompleted());
    }

    ControllerHarness harness;
};

TEST_F(CoreMemoryTest, AConnectedCoreGivesItsFigureAndAMalformedReplyFails) {
    const std::optional<qint64> figure = await(harness.app.core().getMemory());
    ASSERT_TRUE(figure.has_value());
    EXPECT_GT(*figure, 0);

    harness.scenario.fault("getMemory", {{"kind", "replace"}, {"data", "12ab"}});
    EXPECT_THROW(await(harness.app.core().getMemory()), std::runtime_error);
}

TEST_F(CoreMemoryTest, ADisconnectedCoreIsNotAskedAtAll) {
    await(harness.core->shutdown(true));
    ASSERT_FALSE(harness.core->isCompleted());

    // None at once: a poll never waits for the core's connection.
    EXPECT_EQ(await(harness.app.core().getMemory()), std::nullopt);
}

TEST_F(CoreMemoryTest, GarbageCollectionIsAnsweredByTheCore) {
    // It returns once the core has answered the command.
    EXPECT_NO_THROW(await(harness.app.core().requestGc()));
}

} // namespace
} // namespace velyn::test
