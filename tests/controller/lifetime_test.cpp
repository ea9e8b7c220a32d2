// The controller goes while work it started is still pending: the work must end without touching it.
// These faults show as use-after-free reports in the sanitizer build; in a plain build they may pass
// silently or crash at random.
#include "setup_fixture.h"

#include "common/detached.h"
#include "common/worker_job.h"
#include "core/core_test_support.h"
#include "core_controller_ext.h"
#include "proxies_controller_ext.h"

#include <QSemaphore>

#include <atomic>

namespace velyn::test {
namespace {

class ControllerGoesWithWorkPending : public ControllerFixture {};

TEST_F(ControllerGoesWithWorkPending, ADebouncedNodeChangeEndsWithTheController) {
    addProfile(profileText(mixedPort));
    // No quiet time: a change that outlived its controller would be due at the first turn of the event
    // loop, and the core's answer to a later command shows that it would have been answered by then.
    app->proxies().setDebounceDelay(0ms);
    app->proxies().changeProxyDebounce(QStringLiteral("Proxy"), QStringLiteral("node-b"));
    app.reset();
    settleWithCore();
    EXPECT_EQ(count(QStringLiteral("changeProxy")), 0) << "the change must not outlive its controller";
}

TEST_F(ControllerGoesWithWorkPending, AnApplyWaitingOnItsWorkerEndsQuietly) {
    // A profile whose file is missing is downloaded again first; the download blocks a worker until the
    // controller has gone.
    Profile profile = addProfile(profileText(mixedPort));
    profile.url = QStringLiteral("https://subscription.example/profile");
    container->notifier(profilesProvider).setState({profile});
    QFile::remove(profilePath(kProfileId));

    auto workerStarted = std::make_shared<std::atomic<bool>>(false);
    auto release = std::make_shared<QSemaphore>(0);
    struct Releaser {
        std::shared_ptr<QSemaphore> semaphore;
        ~Releaser() { semaphore->release(1); }
    } releaseAtTheEnd{release};
    const QByteArray text = profileText(mixedPort).toUtf8();
    ProfileFileServices services;
    services.download = [workerStarted, release, text](QString) -> QCoro::Task<HttpResponse> {
        auto job = [workerStarted, release, text] {
            workerStarted->store(true);
            release->acquire();
            HttpResponse response;
            response.status = 200;
            response.body = text;
            return response;
        };
        QCoro::Task<HttpResponse> running = runWorkerJob(std::move(job));
        co_return co_await std::move(running);
    };
    services.validate = [](QString) -> QCoro::Task<QString> { co_return QString(); };
    app->setup().setProfileFileServices(services);

    // The apply runs detached, as the program runs it; its end is marked however it ends.
    const auto markingItsEnd = [](QCoro::Task<void> work, std::shared_ptr<bool> ended) -> QCoro::Task<void> {
        const struct Mark {
            std::shared_ptr<bool> ended;
            ~Mark() { *ended = true; }
        } mark{std::move(ended)};
        co_await std::move(work);
    };
    auto applyEnded = std::make_shared<bool>(false);
    runDetached(markingItsEnd(app->setup().applyProfile(true), applyEnded), QStringLiteral("apply"));
    ASSERT_TRUE(spinUntil([&] { return workerStarted->load(); }));
    app.reset();
    release->release(1);
    ASSERT_TRUE(spinUntil([&] { return *applyEnded; })) << "the apply must end once its download has";
    settleWithCore();
    EXPECT_EQ(count(QStringLiteral("setupConfig")), 0);
    EXPECT_TRUE(host.notices.isEmpty()) << host.notices.join(u'\n').toStdString();
}

TEST_F(ControllerGoesWithWorkPending, AnOperationInASignalWaitEndsQuietly) {
    // A core that never connects: the command waits for the connection signal until its limit.
    QTemporaryDir socketDir;
    CoreServiceOptions options = fastOptions(socketDir.filePath(QStringLiteral("idle.sock")));
    options.commands.connectWait = 50ms;
    CoreService idleService(std::move(options), [](const CoreEvent&) {});
    CoreController idleCore(idleService, CoreFiles{});
    app->core().setCoreController(&idleCore);
    container->notifier(providersProvider).setState({ExternalProvider{}});

    QCoro::Task<void> updating = app->proxies().updateProviders();
    app.reset();
    EXPECT_THROW(await(std::move(updating)), OwnerGone);
    EXPECT_EQ(container->read(providersProvider).size(), 1) << "the state must not hear from a gone controller";
}

// The program ended part way through its start: the start-time apply waits for the setup state, whose added
// rules never load. At the program's end the container goes first, then the controller, and no turn of the
// event loop comes after.
class StartCutShort : public ControllerFixture {
protected:
    std::vector<Override> storedDataOverrides() override {
        std::vector<Override> overrides;
        overrides.push_back(addedRuleStreamProvider.overrideWith([](ProviderContainer&, const qint64&) {
            return std::make_unique<AddedRulesInput>(AsyncValue<QList<Rule>>::loading());
        }));
        return overrides;
    }
};

TEST_F(StartCutShort, TheContainersEndUnwindsTheStartAtOnce) {
    addProfile(profileText(mixedPort));
    struct StartEnd {
        bool ownerGone = false;
        bool unwound = false;
    } end;
    const auto start = [](AppController& controller, StartEnd& end) -> QCoro::Task<void> {
        try {
            co_await controller.setup().updateStatus(true, true);
        } catch (const OwnerGone&) {
            end.ownerGone = true;
        }
        end.unwound = true;
    };
    static_cast<void>(start(*app, end)); // detached, as the start sequence runs it
    ASSERT_TRUE(spinUntil([&] { return container->exists(setupStateProvider(kProfileId)); }))
        << "the apply never came to wait for the setup state";
    settleWithCore();
    ASSERT_FALSE(end.unwound);

    container.reset();
    EXPECT_TRUE(end.unwound) << "the start still waits for a container that has gone";
    EXPECT_TRUE(end.ownerGone);
    EXPECT_FALSE(app->hasRef()) << "the controller must not reach a container that has gone";
    EXPECT_EQ(count(QStringLiteral("setupConfig")), 0);
    EXPECT_TRUE(host.notices.isEmpty()) << host.notices.join(u'\n').toStdString();
    app.reset();
}

} // namespace
} // namespace velyn::test
