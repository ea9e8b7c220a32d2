#pragma once

// The node selector under test: its services in memory (a state container of its own, the operations
// recorded, with gates that hold the subscription refresh and the latency test open), quick connect itself
// over a recording host (so a pick goes all the way to the node switches in the core), and a shown root of
// the narrow layout with the overlay over it, on the toolkit's manual clock.

#include "views/view_fixture.h"

#include "common/completer.h"
#include "l10n/app_localization_delegate.h"
#include "l10n/app_localizations.h"
#include "l10n/message_locale.h"
#include "models/profile.h"
#include "proxies/node_grid_view.h"
#include "proxies/node_list_model.h"
#include "proxies/node_selector_services.h"
#include "proxies/node_selector_view.h"
#include "services/quick_connect.h"
#include "state/app_state_providers.h"
#include "state/derived_providers.h"
#include "state/profile_inputs.h"
#include "state/settings_providers.h"
#include "state/state_container.h"
#include "widgets/overlay_host.h"
#include "widgets/ui_clock.h"

#include <QApplication>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace velyn::test {

inline const QString kTestUrl = QStringLiteral("https://www.gstatic.com/generate_204");

inline Proxy leafNode(const QString& name, const QString& type = QStringLiteral("Shadowsocks")) {
    return Proxy{name, type, std::nullopt};
}

inline Group selectorGroup(const QString& name, QList<Proxy> members, GroupType type = GroupType::Selector) {
    Group g;
    g.name = name;
    g.type = type;
    g.all = std::move(members);
    return g;
}

// Quick connect's view of the program: the groups and latencies of the test's container; selections go into
// the current profile; node switches in the core are recorded.
class RecordingQuickConnectHost final : public QuickConnectHost {
public:
    RecordingQuickConnectHost(ProviderContainer& ref, QStringList& events,
                              QList<std::pair<QString, QString>>& switches)
        : m_ref(ref)
        , m_events(events)
        , m_switches(switches) {}

    QList<Group> groups() const override { return m_ref.read(groupsProvider); }
    DelayMap delayMap() const override { return m_ref.read(delayDataSourceProvider); }
    QString testUrl() const override { return m_ref.read(realTestUrlProvider(std::nullopt)); }
    QCoro::Task<void> delayTest(QList<Proxy>) override {
        m_events << QStringLiteral("quickConnect.delayTest");
        co_return;
    }
    void updateCurrentSelectedMap(const QString& groupName, const QString& proxyName) override {
        m_ref.notifier(profilesProvider).update([&](const QList<Profile>& profiles) {
            QList<Profile> next = profiles;
            for (Profile& profile : next)
                profile.selectedMap.insert(groupName, proxyName);
            return next;
        });
    }
    QCoro::Task<void> changeProxy(QString groupName, QString proxyName) override {
        m_events << QStringLiteral("changeProxy ") + groupName + QStringLiteral(" -> ") + proxyName;
        m_switches.append({groupName, proxyName});
        co_return;
    }
    void updateGroupsDebounce() override {}

private:
    ProviderContainer& m_ref;
    QStringList& m_events;
    QList<std::pair<QString, QString>>& m_switches;
};

class FakeNodeSelectorServices final : public NodeSelectorServices {
public:
    FakeNodeSelectorServices() {
        Profile profile;
        profile.id = 1;
        profile.label = QStringLiteral("Subscription");
        container.notifier(profilesProvider).setState({profile});
    }

    ProviderContainer& ref() override { return container; }
    Notifier<bool>& quickConnectAuto() override { return quick.autoFlag(); }
    void setQuickConnectAuto(bool value) override {
        events << (value ? QStringLiteral("setAuto(true)") : QStringLiteral("setAuto(false)"));
        quick.setAuto(value);
    }
    QCoro::Task<void> applyLeaf(QString name, QList<Group> groups) override {
        events << QStringLiteral("applyLeaf ") + name;
        QCoro::Task<void> applying = quick.applyLeaf(std::move(name), std::move(groups));
        co_await std::move(applying);
    }
    QCoro::Task<void> pickAndApply() override {
        events << QStringLiteral("pickAndApply");
        QCoro::Task<std::optional<QString>> picking = quick.pickAndApply();
        co_await std::move(picking);
    }
    QCoro::Task<void> refreshSubscriptionManually() override {
        events << QStringLiteral("refreshSubscriptionManually");
        if (refreshGate) {
            const Completer<void> gate = *refreshGate;
            co_await gate.future();
        }
    }
    QCoro::Task<void> delayTest(QList<Proxy> nodes) override {
        events << QStringLiteral("delayTest");
        QStringList names;
        for (const Proxy& node : nodes)
            names << node.name;
        tested.append(names);
        if (testGate) {
            const Completer<void> gate = *testGate;
            co_await gate.future();
        }
        if (testFailure)
            std::rethrow_exception(testFailure);
    }

    // What the core's answers do to the state: one stored latency.
    void setDelay(const QString& name, std::optional<qint64> value, const QString& url = kTestUrl) {
        container.notifier(delayDataSourceProvider).setDelay(Delay{name, url, value});
    }

    static Config startConfig() {
        Config config;
        config.currentProfileId = 1;
        config.appSettingProps.testUrl = kTestUrl;
        return config;
    }

    QStringList events;
    ProviderContainer container{buildConfigOverrides(startConfig())};
    // The settings live only while watched; in the program the settings saver watches them all.
    Subscription keepSettings = container.listen(configProvider, [](const Config&, const Config&) {});
    QList<std::pair<QString, QString>> switches;
    // The node lists every latency test was given, in order.
    QList<QStringList> tested;
    std::optional<Completer<void>> refreshGate;
    std::optional<Completer<void>> testGate;
    std::exception_ptr testFailure;
    QuickConnect quick{std::make_unique<RecordingQuickConnectHost>(container, events, switches)};
};

class NodeSelectorTest : public ViewTest {
protected:
    void SetUp() override {
        AppLocalizations::load(englishLocale());
        NodeSelectorView::setSavedScrollOffset(0);
        showRoot({.size = QSize(420, 760), .scope = englishLocale()});
    }

    void TearDown() override {
        closeRoot();
        // Anything still held open finds the sheet gone when it resumes.
        if (services.refreshGate)
            services.refreshGate->complete();
        if (services.testGate)
            services.testGate->complete();
        flush();
    }

    // Opens the sheet and lets its opening run; `closed` turns true when the opener's wait ends.
    NodeSelectorView* open() {
        closed = false;
        runOpener();
        tick(std::chrono::milliseconds(400));
        return view();
    }
    NodeSelectorView* view() const { return root ? root->findChild<NodeSelectorView*>() : nullptr; }

    void setGroups(QList<Group> groups) { services.container.notifier(groupsProvider).setState(std::move(groups)); }

    // The rows of the list as kind and text, "auto" for the automatic-choice row.
    QStringList rows() const {
        QStringList out;
        const NodeListModel* model = view()->model();
        for (const NodeEntry& entry : model->entries()) {
            switch (entry.kind) {
            case NodeEntry::Kind::autoRow:
                out << QStringLiteral("auto");
                break;
            case NodeEntry::Kind::notice:
                out << QStringLiteral("notice: ") + entry.text;
                break;
            case NodeEntry::Kind::node:
                out << entry.text;
                break;
            case NodeEntry::Kind::emptyText:
                out << QStringLiteral("empty: ") + entry.text;
                break;
            }
        }
        return out;
    }
    // The latency pill the tile of the node shows now.
    QString pillOf(const QString& name) const {
        const NodeListModel* model = view()->model();
        const int row = model->rowOfNode(name);
        if (row < 0)
            return QStringLiteral("<no tile>");
        return latencyPill(model->entry(row).delay, model->isTesting()).text;
    }
    void clickRow(int row) {
        NodeGridView* list = view()->list();
        const QRect rect = list->visualRect(list->model()->index(row, 0));
        ASSERT_FALSE(rect.isEmpty());
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
        flush();
    }
    void clickNode(const QString& name) {
        const int row = view()->model()->rowOfNode(name);
        ASSERT_GE(row, 0) << name.toStdString();
        clickRow(row);
    }

    // Members in the order they are made (and the reverse of the order they go).
    FakeNodeSelectorServices services;
    bool closed = false;

private:
    void runOpener() {
        [](NodeSelectorTest* self, QWidget& context, NodeSelectorServices& services) -> QCoro::Task<void> {
            bool* closedFlag = &self->closed;
            QCoro::Task<void> sheet = showNodeSelector(context, services);
            co_await std::move(sheet);
            *closedFlag = true;
        }(this, *root, services);
    }
};

} // namespace velyn::test
