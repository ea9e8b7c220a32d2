/*
 * Checks how the global state passes on messages and evaluates override scripts. A notice goes to
 * the log and, while a host is set, to that host, so the tests read both a log capture and a
 * recording host. Questions and scripts are tasks, and their failures surface as exceptions from
 * await.
 */
#include "desktop/log_capture.h"
#include "state/global_state.h"
#include "support/async.h"

#include <gtest/gtest.h>

namespace velyn {
namespace {

using test::await;

class RecordingHost final : public MessageHost {
public:
    void showNotifier(const QString& text, const std::optional<MessageAction>&) override { shown << text; }
    QCoro::Task<std::optional<bool>> showMessage(QString, MessageOptions) override { co_return true; }
    QStringList shown;
};

TEST(GlobalStateMessages, AnEmptyNoticeDoesNothingAndOthersAreLoggedAndShown) {
    GlobalState state;
    RecordingHost host;
    state.setMessageHost(&host);
    test::QtMessageCapture log;

    state.showNotifier(QString());
    EXPECT_TRUE(host.shown.isEmpty());
    EXPECT_TRUE(log.lines().isEmpty());

    state.showNotifier(QStringLiteral("节点已切换"));
    EXPECT_EQ(host.shown, QStringList{QStringLiteral("节点已切换")});
    EXPECT_TRUE(log.contains(QStringLiteral("[notifier] 节点已切换")));

    // A null host detaches the earlier one. Notices then still reach the log, while a question has
    // nobody to answer it and throws NoRootViewError instead of yielding an empty answer.
    state.setMessageHost(nullptr);
    state.showNotifier(QStringLiteral("only logged"));
    EXPECT_TRUE(log.contains(QStringLiteral("[notifier] only logged")));
    EXPECT_THROW(await(state.showMessage(QStringLiteral("sure?"))), NoRootViewError);
}

TEST(GlobalStateEvaluate, OverrideScriptsGetAProxyProvidersEntry) {
    GlobalState state;
    const Json config = Json::parse(R"({"mode":"rule","proxies":[]})");
    const Json withEntry = Json::parse(R"({"mode":"rule","proxies":[],"proxy-providers":{}})");
    EXPECT_EQ(await(state.handleEvaluate(QStringLiteral("function main(c) { return c; }"), config)),
              withEntry);
    // This main returns undefined, and the result is still the config with its added entry, so a
    // script that only forgets to return does not lose the config.
    EXPECT_EQ(await(state.handleEvaluate(QStringLiteral("function main(c) {}"), config)), withEntry);
    try {
        await(state.handleEvaluate(QStringLiteral("function main(c) { throw new Error('bad'); }"), config));
        ADD_FAILURE() << "a failing script yielded a result";
    } catch (const std::exception& error) {
        EXPECT_TRUE(QString::fromUtf8(error.what()).startsWith(QStringLiteral("ERROR: "))) << error.what();
    }
}

} // namespace
} // namespace velyn
