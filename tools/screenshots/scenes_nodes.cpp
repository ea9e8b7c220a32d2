// The node selector's scenes: the sheet over a page, on still services whose latency test either ends at
// once or stays running for the shot.

#include "scenes.h"
#include "still_services.h"

#include "common/completer.h"
#include "common/detached.h"
#include "models/config.h"
#include "models/profile.h"
#include "proxies/node_selector_services.h"
#include "proxies/node_selector_view.h"
#include "services/quick_connect.h"
#include "state/app_state_providers.h"
#include "state/profile_inputs.h"
#include "state/settings_providers.h"
#include "state/state_container.h"
#include "theme/theme_manager.h"
#include "widgets/overlay_host.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QPainter>

namespace velyn::screenshots {

namespace {

// One URL serves both the config's testUrl and every Delay filled in below, so the latencies
// belong to the test the settings name.
const QString kTestUrl = QStringLiteral("https://www.gstatic.com/generate_204");

// What one shot differs in. The scenes set fields by designated initializers, which C++ accepts
// only in declaration order, so moving a field can break the calls at the end of the file.
struct NodeSceneSetup {
    // When false, the profile is still there, but no groups, latencies or chosen node are set.
    bool withGroups = true;
    bool autoOn = false;
    bool testing = false;  // the latency test is still running when the shot is taken
    bool showTypes = false;
    bool manyNotices = false;
    QString search;
    bool onlyAvailable = false;
};

Proxy leaf(const QString& name, const QString& type = QStringLiteral("Trojan")) {
    return Proxy{name, type, std::nullopt};
}

Group group(const QString& name, GroupType type, QList<Proxy> members) {
    Group g;
    g.name = name;
    g.type = type;
    g.all = std::move(members);
    return g;
}

// Builds two groups: the selector, with its notices, the automatic entry and 14 nodes, and the
// URLTest group. The selector has 17 entries, or 20 with manyNotices.
QList<Group> subscription(bool manyNotices) {
    QList<Proxy> nodes = {
        leaf(QStringLiteral("香港 01 | IPLC 专线")),
        leaf(QStringLiteral("香港 02 | IPLC 专线")),
        leaf(QStringLiteral("HK 03 Premium"), QStringLiteral("Shadowsocks")),
        leaf(QStringLiteral("日本 东京 01")),
        leaf(QStringLiteral("日本 大阪 02"), QStringLiteral("VMess")),
        leaf(QStringLiteral("新加坡 01")),
        leaf(QStringLiteral("台湾 01 | 家宽"), QStringLiteral("Hysteria2")),
        leaf(QStringLiteral("美国 洛杉矶 01")),
        leaf(QStringLiteral("United States Los Angeles Premium 10x Traffic Ratio Node 07 (Backup)"),
             QStringLiteral("Shadowsocks")),
        leaf(QStringLiteral("韩国 首尔 01")),
        leaf(QStringLiteral("英国 伦敦 01"), QStringLiteral("VLESS")),
        leaf(QStringLiteral("德国 法兰克福 01")),
        leaf(QStringLiteral("<b>Bold?</b> 土耳其 01")),
        leaf(QStringLiteral("澳大利亚 悉尼 01")),
    };
    // Notices are ordinary leaves of the default type, so only their names set them apart from
    // real nodes.
    QList<Proxy> main = {leaf(QStringLiteral("官网：velyn.example")),
                         leaf(QStringLiteral("剩余流量：86.4 GB 订阅"))};
    if (manyNotices) {
        main.append(leaf(QStringLiteral("套餐到期：2025-12-31，请及时续费")));
        main.append(leaf(QStringLiteral("Telegram: @velyn_official 频道")));
        main.append(leaf(QStringLiteral("刷新订阅后节点不可用请联系客服，关注公众号获取最新地址与优惠")));
    }
    // This entry stands for the second group, so its name must stay equal to that group's name
    // below.
    main.append(leaf(QStringLiteral("自动选择"), QStringLiteral("URLTest")));
    main.append(nodes);
    // The URLTest group takes the first six nodes, 香港 01 to 新加坡 01, so reordering the list changes
    // its members.
    return {group(QStringLiteral("节点选择"), GroupType::Selector, main),
            group(QStringLiteral("自动选择"), GroupType::URLTest, nodes.mid(0, 6))};
}

// The selector's services for a shot; a test held open for it ends when they go, after the sheet.
class StillNodeSelectorServices final : public QuietNodeSelectorServices {
public:
    // The base is built first, from the start config and the testing flag; the body then fills the
    // state it provides.
    explicit StillNodeSelectorServices(const NodeSceneSetup& setup)
        : QuietNodeSelectorServices(startConfig(setup.showTypes), setup.testing) {
        Profile profile;
        // Must equal currentProfileId in startConfig, or the profile would not be the current one.
        profile.id = 1;
        profile.label = QStringLiteral("Velyn");
        // Both strings have to match subscription() exactly: the key is the selector group's name,
        // the value one of its nodes.
        if (setup.withGroups)
            profile.selectedMap.insert(QStringLiteral("节点选择"), QStringLiteral("日本 东京 01"));
        container.notifier(profilesProvider).setState({profile});
        quickConnect.setAuto(setup.autoOn);
        if (!setup.withGroups)
            return;
        container.notifier(groupsProvider).setState(subscription(setup.manyNotices));
        // Latencies are matched by node name, so each name repeats a leaf exactly. The long United
        // States node and 德国 法兰克福 01 have no entry, which leaves them unmeasured.
        const std::pair<const char*, qint64> measured[] = {
            {"香港 01 | IPLC 专线", 48},   {"香港 02 | IPLC 专线", 62},    {"HK 03 Premium", 0},
            {"日本 东京 01", 96},          {"日本 大阪 02", 131},          {"新加坡 01", 188},
            {"台湾 01 | 家宽", -1},        {"美国 洛杉矶 01", 412},        {"韩国 首尔 01", 140},
            {"英国 伦敦 01", 1650},        {"<b>Bold?</b> 土耳其 01", -1}, {"澳大利亚 悉尼 01", 520},
        };
        DelayDataSource& delays = container.notifier(delayDataSourceProvider);
        // While testing only the first few answers are in.
        const int answered = setup.testing ? 4 : int(std::size(measured));
        // The order of the table matters while testing: only 48, 62, 0 and 96 are stored, and the
        // other eight nodes stay without an answer.
        for (int i = 0; i < answered; ++i)
            delays.setDelay(Delay{QString::fromUtf8(measured[i].first), kTestUrl, measured[i].second});
    }

private:
    // Static because it runs in the base's initializer, before this object's own part exists.
    static Config startConfig(bool showTypes) {
        Config config;
        config.currentProfileId = 1;
        config.appSettingProps.testUrl = kTestUrl;
        config.appSettingProps.showNodeType = showTypes;
        return config;
    }
};

// A page under the sheet, holding the selector's services for as long as it lives.
class NodeSelectorScene final : public QWidget {
public:
    explicit NodeSelectorScene(const NodeSceneSetup& setup)
        : m_services(setup) {
        new OverlayHost(*this);
    }
    // The sheet goes first: it speaks to the services as it goes.
    ~NodeSelectorScene() override { qDeleteAll(findChildren<QWidget*>(Qt::FindDirectChildrenOnly)); }

    NodeSelectorServices& services() { return m_services; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), currentTheme().page);
    }

private:
    // A member is destroyed before QWidget's destructor deletes the children, which is why the
    // destructor above deletes them itself.
    StillNodeSelectorServices m_services;
};

// Returns a builder that makes the scene and leaves a hook in the context. The sheet is opened by
// that hook, not by the builder, and setup is captured by value because both run after this call
// has returned.
SceneBuilder nodeSelector(NodeSceneSetup setup) {
    return [setup](SceneContext& context) {
        auto scene = std::make_unique<NodeSelectorScene>(setup);
        context.afterShown = [setup](QWidget& root) {
            // Holds because root is the very widget this builder returned.
            auto& page = static_cast<NodeSelectorScene&>(root);
            runDetached(showNodeSelector(root, page.services()), QStringLiteral("screenshot node selector"));
            // Looked up right after the detached call, so the view has to be created before that
            // coroutine first suspends; otherwise the search and the filter are skipped.
            auto* view = root.findChild<NodeSelectorView*>();
            if (!view)
                return;
            if (!setup.search.isEmpty())
                view->searchField()->setText(setup.search);
            // Goes through a click, so the button's own handlers run as they would for a user.
            if (setup.onlyAvailable)
                view->filterButton()->click();
        };
        return scene;
    };
}

} // namespace

void registerNodeSelectorScenes(SceneRegistry& registry) {
    registry.add(QStringLiteral("node-selector"), nodeSelector({}), true);
    registry.add(QStringLiteral("node-selector-testing"), nodeSelector({.testing = true}), true);
    registry.add(QStringLiteral("node-selector-auto-notices"), nodeSelector({.autoOn = true, .manyNotices = true}),
                 true);
    registry.add(QStringLiteral("node-selector-types"), nodeSelector({.showTypes = true}), true);
    registry.add(QStringLiteral("node-selector-search"), nodeSelector({.search = QStringLiteral("01")}), true);
    // No name in subscription() contains this text, so the search finds nothing.
    registry.add(QStringLiteral("node-selector-search-none"), nodeSelector({.search = QStringLiteral("巴西")}),
                 true);
    registry.add(QStringLiteral("node-selector-filtered"), nodeSelector({.onlyAvailable = true}), true);
    registry.add(QStringLiteral("node-selector-empty"), nodeSelector({.withGroups = false}), true);
}

} // namespace velyn::screenshots
