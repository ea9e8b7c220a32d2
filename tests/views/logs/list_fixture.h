#pragma once

// What the log, connections and requests pages reach, in memory and under the test's control: the
// toolkit's time and the wall clock frozen, a state container whose log and request lists start empty
// (bounded as at start-up), a shown root with an overlay host for pages, sheets and dialogs, and the
// clipboard and the message dialogs recorded.

#include "views/view_fixture.h"

#include "common/clock.h"
#include "common/completer.h"
#include "common/fixed_list.h"
#include "connections/tracker_services.h"
#include "l10n/app_localizations.h"
#include "l10n/message_locale.h"
#include "logs/logs_services.h"
#include "models/app_state.h"
#include "models/log.h"
#include "models/tracker_info.h"
#include "screen_services.h"
#include "state/app_state_providers.h"
#include "state/global_state.h"
#include "state/state_container.h"
#include "storage/app_path.h"
#include "widgets/overlay_host.h"
#include "widgets/ui_clock.h"

#include <QApplication>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <stdexcept>

namespace velyn::test {

using namespace std::chrono_literals;

class ListClipboard final : public TextClipboard {
public:
    ListClipboard() { setTextClipboard(this); }
    ~ListClipboard() override { setTextClipboard(nullptr); }
    void setText(const QString& text) override { texts << text; }
    QStringList texts;
};

// The root view's message entry points, recorded; dialogs answer at once.
class ListMessageHost final : public MessageHost {
public:
    ListMessageHost() { globalState().setMessageHost(this); }
    ~ListMessageHost() override {
        if (globalState().messageHost() == this)
            globalState().setMessageHost(nullptr);
    }
    void showNotifier(const QString& text, const std::optional<MessageAction>&) override { notices << text; }
    QCoro::Task<std::optional<bool>> showMessage(QString message, MessageOptions options) override {
        dialogs << options.title.value_or(QString()) + QStringLiteral(": ") + message;
        co_return true;
    }
    QStringList notices;
    QStringList dialogs;
};

// A log line as the store holds it.
inline Log logLine(LogLevel level, const QString& payload, int second = 0) {
    return Log{level, payload, QStringLiteral("2025-01-01 08:00:%1").arg(second, 2, 10, QLatin1Char('0'))};
}

// A connection or request.
inline TrackerInfo tracker(const QString& id, const QString& host, QList<QString> chains = {},
                           const QString& network = QStringLiteral("tcp")) {
    TrackerInfo info;
    info.id = id;
    info.start = QDateTime::fromMSecsSinceEpoch(1735689600000 - 5000, Qt::UTC);
    info.metadata.host = host;
    info.metadata.network = network;
    info.metadata.destinationIP = QStringLiteral("93.184.216.34");
    info.metadata.destinationPort = QStringLiteral("443");
    info.chains = std::move(chains);
    info.rule = QStringLiteral("Match");
    return info;
}

class ListFixture : public ViewTest {
protected:
    ListFixture()
        : wallClock(ManualClock::atMillis(1735689600000))
        , paths(AppDirectories{dir.filePath(QStringLiteral("home")), dir.filePath(QStringLiteral("tmp")),
                               dir.filePath(QStringLiteral("downloads"))})
        , container({logsProvider.overrideWithValue(FixedList<Log>(AppState::kLogsCapacity)),
                     requestsProvider.overrideWithValue(FixedList<TrackerInfo>(AppState::kRequestsCapacity))}) {
        AppLocalizations::load(englishLocale());
        motion::setEnabled(true);
        showRoot({.size = QSize(420, 760)});
    }

    // The root stays up to the end: the tests' own members (services with held fetches) go before it.
    void TearDown() override {}
    ~ListFixture() override {
        // Whatever the test left goes while the manual clock still drives it.
        closeRoot();
    }

    // Puts a page into the root, shown.
    template <typename Page> Page* show(Page* page) {
        layout->addWidget(page);
        page->show();
        flush();
        return page;
    }

    void addLog(const Log& log) { container.notifier(logsProvider).addLog(log); }
    void addRequest(const TrackerInfo& info) { container.notifier(requestsProvider).addRequest(info); }

    ManualClock wallClock;
    ScopedClock scopedWallClock{wallClock};
    QTemporaryDir dir;
    ScopedAppPath paths;
    ProviderContainer container;
    ListClipboard clipboard;
    ListMessageHost messages;
};

// The connections and request pages' services: the answers set by the test, every call recorded.
class FakeTrackerServices final : public TrackerServices {
public:
    explicit FakeTrackerServices(ProviderContainer& container)
        : m_container(container) {}
    ~FakeTrackerServices() override { release(); }

    ProviderContainer& ref() override { return m_container; }
    QCoro::Task<QList<TrackerInfo>> getConnections() override {
        ++fetches;
        calls << QStringLiteral("get");
        if (gate) {
            const Completer<void> held = *gate;
            co_await held;
        }
        if (fail)
            throw std::runtime_error("the core did not answer");
        // A copy first: the compiler may move a member named in co_return.
        QList<TrackerInfo> answer = connections;
        co_return answer;
    }
    QCoro::Task<void> closeConnection(QString id) override {
        calls << QStringLiteral("close:") + id;
        for (qsizetype i = connections.size() - 1; i >= 0; --i)
            if (connections[i].id == id)
                connections.remove(i);
        co_return;
    }
    QCoro::Task<void> closeConnections() override {
        calls << QStringLiteral("closeAll");
        connections.clear();
        co_return;
    }
    // Lets a held fetch go on.
    void release() {
        if (gate) {
            gate->complete();
            gate.reset();
        }
    }

    QList<TrackerInfo> connections;
    bool fail = false;
    std::optional<Completer<void>> gate;
    int fetches = 0;
    QStringList calls;

private:
    ProviderContainer& m_container;
};

} // namespace velyn::test
