#pragma once

// One application controller on a state container of its own, signed in against the stand-in backend,
// with the stand-in core answering the configuration checks, the program's folders in a temporary place
// and a recording message host.

#include "account/fake_backend.h"
#include "account/fakes.h"
#include "support/account_service_rig.h"
#include "account/idle_services.h"
#include "account/request.h"
#include "account/web_links.h"
#include "app_controller.h"
#include "common/print.h"
#include "controller/empty_storage.h"
#include "core/core_service.h"
#include "init_controller_ext.h"
#include "l10n/app_localizations.h"
#include "profiles_controller_ext.h"
#include "state/account_providers.h"
#include "state/app_state_providers.h"
#include "state/derived_providers.h"
#include "state/global_state.h"
#include "state/profile_inputs.h"
#include "state/settings_providers.h"
#include "state/state_container.h"
#include "storage/app_path.h"
#include "support/async.h"
#include "support/ports.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace velyn::test {

// What the controller showed: in-app messages and dialogs. Dialogs are answered with `answer`.
class RigMessageHost final : public MessageHost {
public:
    struct Dialog {
        QString message;
        MessageOptions options;
    };

    void showNotifier(const QString& text, const std::optional<MessageAction>&) override { notices << text; }
    QCoro::Task<std::optional<bool>> showMessage(QString message, MessageOptions options) override {
        dialogs.append({message, options});
        co_return answer;
    }

    QStringList notices;
    QList<Dialog> dialogs;
    std::optional<bool> answer = false;
};

// Installs the recorder as the root view's message host while it lives.
class ScopedMessageHost {
public:
    explicit ScopedMessageHost(MessageHost& host)
        : m_previous(globalState().messageHost()) {
        globalState().setMessageHost(&host);
    }
    ~ScopedMessageHost() { globalState().setMessageHost(m_previous); }
    ScopedMessageHost(const ScopedMessageHost&) = delete;
    ScopedMessageHost& operator=(const ScopedMessageHost&) = delete;

private:
    MessageHost* m_previous;
};

// Remembers which addresses the program asked the browser to open.
class RecordingBrowser final : public BrowserOpener {
public:
    RecordingBrowser() { setBrowserOpener(this); }
    ~RecordingBrowser() override { setBrowserOpener(nullptr); }
    void open(const QUrl& address) override { opened << address.toString(); }
    QStringList opened;
};

// The program's log lines with their levels, while it lives.
class LevelLog {
public:
    LevelLog() {
        commonPrint().setInAppSink([this](LogLevel level, const QString& line, const QString&) {
            lines.append({level, line});
        });
    }
    ~LevelLog() { commonPrint().setInAppSink({}); }
    LevelLog(const LevelLog&) = delete;
    LevelLog& operator=(const LevelLog&) = delete;

    int count(const QString& text, LogLevel level) const {
        int n = 0;
        for (const auto& [lineLevel, line] : lines)
            n += lineLevel == level && line.contains(text);
        return n;
    }

    QList<std::pair<LogLevel, QString>> lines;
};

// The stand-in core, started once per test process as the program's own core (the build puts it beside
// the test executable under the core's name); it checks configurations and deletes provider folders.
inline void ensureStandInCore() {
    if (!coreService().isConnected())
        await(coreService().start());
}

// A configuration the core accepts, and one it refuses.
inline const char* kGoodYaml = "mixed-port: 7890\nproxies:\n  - name: node-a\n    type: ss\n";
inline const char* kRefusedYaml = "- just\n- a list\n";

class ControllerRig {
public:
    ControllerRig()
        : paths(AppDirectories{root.filePath(QStringLiteral("home")), root.filePath(QStringLiteral("tmp")),
                               root.filePath(QStringLiteral("downloads"))})
        , account({backend.origin()}, preferences, credentials)
        , request(
              account.resolver, [] { return QStringLiteral("velyn-test"); },
              [this] { return programVersion; })
        , hostScope(host) {
        QDir().mkpath(temporaryFolder());
        AppLocalizations::load(MessageLocale{QStringLiteral("en"), std::nullopt, std::nullopt});
        ensureStandInCore();
        // Applying the kept configuration after a refresh talks to the core, which needs its home first.
        await(coreService().init(InitParams{root.filePath(QStringLiteral("home")), 14}));
        // The program keeps the settings alive by saving them on every change; so does the rig.
        keepSettings = container.listen(configProvider, [](const Config&, const Config&) {});
        // The start sequence is not what these tests are about: the controller is attached without it, as
        // after a completed start with no scripts stored.
        app.attachWithoutInit(container);
        container.notifier(initProvider).setState(true);
        markScriptsLoaded(container);
        // The core listens on the mixed port whenever a configuration is applied: one of its own, so that
        // tests running side by side never collide on the default one.
        const qint64 mixedPort = freePort();
        container.notifier(patchClashConfigProvider).update([mixedPort](const ClashConfig& config) {
            return with(config, &ClashConfig::mixedPort, mixedPort);
        });
        app.init().useAccountServices({&account.service, &status, &account.api, &account.polling,
                                       &sessionCheck, &request, [this] { return language; }});
    }

    // Signs the demo user in; the status poll that the sign-in starts is let finish and then stopped, so
    // that tests poll only when they mean to.
    void signIn() {
        await(account.service.init());
        ASSERT_TRUE(
            await(account.service.login(QStringLiteral("demo@velyn.example"), QStringLiteral("velyn-demo"))));
        ASSERT_TRUE(spinUntil([&] { return account.polling.isTimerRunning(); }));
        account.polling.stop();
    }

    QList<Profile> profiles() { return container.read(profilesProvider); }
    std::optional<qint64> currentId() { return container.read(currentProfileIdProvider); }
    void setProfiles(const QList<Profile>& list, std::optional<qint64> current) {
        container.notifier(profilesProvider).setState(list);
        container.notifier(currentProfileIdProvider).setState(current);
    }
    // The proxy counts as running while its run time is known.
    void markRunning() { container.notifier(runTimeProvider).setState(1000); }
    bool isRunning() { return container.read(isStartProvider); }

    QString profileFile(qint64 id) const {
        return root.filePath(QStringLiteral("home/profiles/") + QString::number(id) +
                             QStringLiteral(".yaml"));
    }
    QString providersFolder(qint64 id) const {
        return root.filePath(QStringLiteral("home/profiles/providers/") + QString::number(id));
    }
    QString temporaryFolder() const { return root.filePath(QStringLiteral("tmp")); }
    QStringList temporaryFiles() const {
        return QDir(temporaryFolder()).entryList(QDir::Files | QDir::NoDotAndDotDot);
    }
    static QByteArray read(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    void writeProfileFile(qint64 id, const QByteArray& text) {
        QDir().mkpath(QFileInfo(profileFile(id)).path());
        QFile file(profileFile(id));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }

    void serveSubscription(const QString& yaml) {
        backend.control({{"cmd", "subscription"}, {"yaml", yaml.toStdString()}});
    }
    int subscriptionDownloads() {
        return static_cast<int>(backend.requestsTo(QStringLiteral("/sub/sub-demo")).size());
    }
    QString subscriptionAddress() const { return backend.origin() + QStringLiteral("/sub/sub-demo"); }

    QTemporaryDir root;
    ScopedAppPath paths;
    FakeBackend backend;
    MemoryStringPreferences preferences;
    MemoryCredentialStore credentials;
    AccountRig account;
    QString programVersion = QStringLiteral("1.0.0");
    Request request;
    AccountStatusNotifier status;
    SessionCheckService sessionCheck;
    QString language = QStringLiteral("en");
    RigMessageHost host;
    ScopedMessageHost hostScope;
    ProviderContainer container{emptyStorageOverrides()};
    Subscription keepSettings;
    AppController app;
};

inline Profile profileWith(qint64 id, const QString& label, const QString& url = {}) {
    Profile profile;
    profile.id = id;
    profile.label = label;
    profile.url = url;
    return profile;
}

} // namespace velyn::test
