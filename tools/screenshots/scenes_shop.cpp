/*
 * Builds the purchase, invitation and home-shell pictures and registers them by name. A builder is
 * a lambda that makes a fresh scene widget on each call; the scene owns a SceneBackend, and the
 * page's services forward its calls there by reference. The backend answers from the fixture,
 * throws or waits, which decides the state the page shows. Steps that need a visible page, such as
 * placing an order or scrolling, go into the context's afterShown. Since pages keep references
 * into their scene, both scene classes delete the page before their own members go.
 */
#include "scenes.h"

#include "account/account_models.h"
#include "common/completer.h"
#include "common/detached.h"
#include "common/json.h"
#include "home_shell.h"
#include "invite/invite_badge.h"
#include "invite/invite_nav_button.h"
#include "invite/invite_view.h"
#include "purchase/purchase_page.h"
#include "storage/string_preferences.h"
#include "widgets/message_bar.h"
#include "widgets/overlay_host.h"
#include "widgets/status_manager.h"

#include <QFile>
#include <QHash>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <chrono>
#include <functional>
#include <memory>

// The purchase page and the invitation page in each of their states, over the stand-in backend's shop
// fixture answered in memory; and the home shell with the invitation entry's badge.

namespace velyn::screenshots {

namespace {

// The file is read and parsed once, on first use, and shared by all scenes. If it cannot be opened
// the fixture is an empty object, so each part is empty too and the scenes still build.
const Json& shopFixture() {
    static const Json fixture = [] {
        QFile file(QStringLiteral(VELYN_SHOP_FIXTURE));
        if (!file.open(QIODevice::ReadOnly))
            return Json::object();
        return parseJson(QString::fromUtf8(file.readAll()));
    }();
    return fixture;
}

// Returns a copy, so a caller may edit its part without changing the shared fixture for later
// scenes. A missing key gives an empty object instead of an exception from at().
Json shopPart(const char* key) {
    const Json& fixture = shopFixture();
    return fixture.contains(key) ? fixture.at(key) : Json::object();
}

// How the scene's backend answers: with the fixture, with a failure, or not before the scene goes.
enum class Answer { fixture, failure, hold };

// A scene's backend: answers from the fixture (with `adjust` applied), fails with the backend's text, or
// holds every call until the scene goes (then fails it, so no wait outlives the scene).
class SceneBackend {
public:
    explicit SceneBackend(Answer answer)
        : m_answer(answer) {}
    // Wakes the waiting calls with an exception, which is thrown at their co_await, so they end
    // there and never go on to read members of a backend that is being destroyed.
    ~SceneBackend() { m_held.completeError(std::make_exception_ptr(std::runtime_error("scene closed"))); }

    // Holding and failing are decided before the path is looked at, so they apply to every call
    // alike. The request body is ignored. For example, POST "/order" returns the order part with
    // its payment address, while GET "/order" matches no branch and falls through to the last
    // line.
    QCoro::Task<Json> call(QByteArray method, QString path, std::optional<Json>) {
        if (m_answer == Answer::hold) {
            // The copy lives in the coroutine's own frame, so the wait does not depend on the
            // backend's member. Copies share one completion, which is how the destructor reaches
            // this wait.
            const Completer<void> held = m_held;
            co_await held;
        }
        if (m_answer == Answer::failure)
            throw std::runtime_error("网络连接失败，请检查网络后重试");
        if (path == QLatin1String("/plans"))
            co_return shopPart("plans");
        if (method == "POST" && path == QLatin1String("/order")) {
            // This is a copy of the fixture's part, so setting pay_url changes this answer alone
            // and replaces any address the fixture has.
            Json order = shopPart("order");
            order["pay_url"] = "https://velyn.example/pay/V2026-0001";
            co_return order;
        }
        if (path == QLatin1String("/invite")) {
            Json invite = shopPart("invite");
            invite["web_url"] = "https://velyn.example/invite";
            // Runs after web_url is set, so a scene can override that too. The check is needed
            // because calling an empty std::function throws.
            if (adjustInvite)
                adjustInvite(invite);
            co_return invite;
        }
        if (path == QLatin1String("/invite/withdraw"))
            co_return shopPart("withdraw");
        // Any path not matched above is told that nothing is paid, so a page that asks about its
        // order here keeps it unpaid.
        co_return Json{{"paid", false}};
    }

    // Applied to a new copy on each "/invite" call, so a change does not build up when the page
    // asks again. Set it before the page is made.
    std::function<void(Json&)> adjustInvite;

private:
    Answer m_answer;
    Completer<void> m_held;
};

// A scene that owns its backend (and what else its page reads) and deletes its page before them.
class ShopScene : public QWidget {
public:
    explicit ShopScene(Answer answer)
        : backend(answer) {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
    }
    // QWidget would delete its children only after this class's members are gone, and the page's
    // services refer to `backend`. Deleting the page here keeps that reference valid to its end,
    // and also takes it off the child list, so it is not deleted twice.
    ~ShopScene() override { delete page; }

    // Adding the page to the layout makes it a child of the scene. Meant to be called once per
    // scene: the destructor deletes only the last page given here.
    void setPage(QWidget* shown) {
        page = shown;
        layout()->addWidget(shown);
    }

    SceneBackend backend;
    QWidget* page = nullptr;
};

// The api callback holds the backend by reference, so the services, and the page they are given
// to, must not outlive it.
PurchaseServices purchaseServices(SceneBackend& backend) {
    PurchaseServices services;
    services.api = [&backend](QByteArray method, QString path, std::optional<Json> body) {
        return backend.call(std::move(method), std::move(path), std::move(body));
    };
    services.openBrowser = [](const QUrl&) { return true; }; // nothing leaves the renderer
    return services;
}

InviteServices inviteServices(SceneBackend& backend) {
    InviteServices services;
    services.api = [&backend](QByteArray method, QString path, std::optional<Json> body) {
        return backend.call(std::move(method), std::move(path), std::move(body));
    };
    services.openWeb = [](QString) -> QCoro::Task<void> { co_return; };
    // Reports success without touching the clipboard of the machine that renders.
    services.copyText = [](const QString&) { return true; };
    // A fixed offset of 28800 seconds, UTC+8, so that times in the picture do not depend on the
    // machine's own zone.
    services.zone = QTimeZone(8 * 3600);
    return services;
}

// The purchase page; `then` runs once it is shown (an order, a message).
SceneBuilder purchaseScene(Answer answer, std::function<void(PurchasePage&, QWidget& root)> then = {}) {
    // The answer and the callback are captured by value because the builder runs long after
    // registration, when the arguments are gone.
    return [answer, then](SceneContext& context) {
        auto scene = std::make_unique<ShopScene>(answer);
        auto* page = new PurchasePage(purchaseServices(scene->backend));
        scene->setPage(page);
        new OverlayHost(*scene);
        if (then) {
            // Holds the page as a plain pointer, so it may run only while the scene returned below
            // is alive.
            context.afterShown = [page, then](QWidget& root) { then(*page, root); };
        }
        return scene;
    };
}

SceneBuilder inviteScene(Answer answer, std::function<void(Json&)> adjust = {},
                         std::function<void(InviteView&, QWidget& root)> then = {}) {
    return [answer, adjust, then](SceneContext& context) {
        auto scene = std::make_unique<ShopScene>(answer);
        // Set before the page exists, so that even its first "/invite" call gets the adjusted
        // answer.
        scene->backend.adjustInvite = adjust;
        auto* page = new InviteView(inviteServices(scene->backend));
        scene->setPage(page);
        new OverlayHost(*scene);
        if (then) {
            context.afterShown = [page, then](QWidget& root) { then(*page, root); };
        }
        return scene;
    };
}

// The preferences store of a scene, in memory.
class ScenePreferences final : public StringPreferences {
public:
    // An absent key gives nullopt, which stays distinct from a key stored with an empty string.
    std::optional<QString> getString(const QString& key) const override {
        return m_values.contains(key) ? std::optional<QString>(m_values.value(key)) : std::nullopt;
    }
    void setString(const QString& key, const QString& value) override { m_values.insert(key, value); }
    void remove(const QString& key) override { m_values.remove(key); }

private:
    QHash<QString, QString> m_values;
};

// Wraps the pointer in a task because the badge memory opens its store asynchronously. Ownership
// stays with the scene, which must outlive whoever holds the result.
QCoro::Task<StringPreferences*> openScenePreferences(ScenePreferences* store) {
    co_return store;
}

// The home shell as the program assembles it: its own invitation tab and entry, and the other tabs from
// `otherTabs` (placeholders when none); with a badge announced and not yet seen when asked for.
class BadgeShellScene final : public QWidget {
public:
    using OtherTabs = std::function<QWidget*(VelynHome::HomeTab)>;

    // The opener captures `this` and reads m_store, which is declared before m_memory and so
    // exists before it and is destroyed after it.
    BadgeShellScene(QSize size, VelynHome::HomeTab tab, bool badge = true, OtherTabs otherTabs = {})
        : m_memory([this] { return openScenePreferences(&m_store); })
        , m_backend(Answer::fixture) {
        // Announced before the navigation entry is made below. The scene's store starts empty, so
        // "b1" is not recorded there as seen. Without a badge the client info stays nullopt.
        if (badge)
            m_clientInfo.setState(ClientInfo(
                Json{{"invite",
                      Json{{"badge", "NEW"}, {"badge_id", "b1"}, {"tooltip", "邀请好友，双方各得 7 天"}}}}));
        VelynHome::Services services;
        services.backOrExit = []() -> QCoro::Task<void> { co_return; };
        // The invitation tab is settled first and never reaches `otherTabs`. For another tab, a
        // missing callback or a null page from it ends in the placeholder, so the shell always
        // gets a widget.
        services.pageFor = [this, otherTabs](VelynHome::HomeTab shown) -> QWidget* {
            if (shown == VelynHome::HomeTab::invitation)
                return new InviteView(inviteServices(m_backend));
            QWidget* page = otherTabs ? otherTabs(shown) : nullptr;
            return page ? page : VelynHome::placeholderPage(shown);
        };
        services.invitationEntry = inviteNavEntry(m_clientInfo, m_memory);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        m_home = new VelynHome(std::move(services));
        layout->addWidget(m_home);
        resize(size);
        // The layout does not size its child until it is activated, so the shell is sized by hand,
        // and before selectTab, so that the tab opens at its final size.
        m_home->resize(size);
        m_home->selectTab(tab);
    }
    // The shell's pages and entry refer to the members below, so it must go before them.
    ~BadgeShellScene() override { delete m_home; }

private:
    ScenePreferences m_store;
    InviteBadgeMemory m_memory;
    Notifier<std::optional<ClientInfo>> m_clientInfo{std::nullopt};
    SceneBackend m_backend;
    VelynHome* m_home = nullptr;
};

// The scroll bar's maximum is known only after layout, so call this once the window is shown.
// Without a scroll area named "programme" nothing happens.
void scrollToEnd(QWidget& root) {
    if (auto* programme = root.findChild<QScrollArea*>(QStringLiteral("programme")))
        programme->verticalScrollBar()->setValue(programme->verticalScrollBar()->maximum());
}

} // namespace

namespace {

// The home shell with its real tabs over still stand-ins, with or without the invitation's badge.
SceneBuilder homeShell(VelynHome::HomeTab tab, bool badge) {
    return [tab, badge](SceneContext& context) -> std::unique_ptr<QWidget> {
        // The tab callback keeps `context` by reference, so it may be called only while that
        // context exists.
        auto scene = std::make_unique<BadgeShellScene>(context.size, tab, badge,
                                                       [&context](VelynHome::HomeTab shown) -> QWidget* {
                                                           switch (shown) {
                                                           case VelynHome::HomeTab::dashboard:
                                                               return makeStillDashboardTab();
                                                           case VelynHome::HomeTab::settings:
                                                               return makeStillSettingsTab(context);
                                                           // BadgeShellScene makes this tab itself and does not
                                                           // ask for it; the case completes the switch.
                                                           case VelynHome::HomeTab::invitation:
                                                               break;
                                                           }
                                                           return nullptr;
                                                       });
        new OverlayHost(*scene);
        return scene;
    };
}

} // namespace

// Gives the shell without a badge to callers outside this file, since homeShell is local to it.
SceneBuilder programHomeShell(VelynHome::HomeTab tab) {
    return homeShell(tab, false);
}

void registerShopScenes(SceneRegistry& registry) {
    registry.add(QStringLiteral("purchase-loading"), purchaseScene(Answer::hold), true);
    registry.add(QStringLiteral("purchase-error"), purchaseScene(Answer::failure), true);
    registry.add(QStringLiteral("purchase-form"), purchaseScene(Answer::fixture), true);
    // The choices are made after the page is shown, through the page's own selection methods, over
    // the same fixture as "purchase-form".
    registry.add(QStringLiteral("purchase-form-month-wechat"),
                 purchaseScene(Answer::fixture,
                               [](PurchasePage& page, QWidget&) {
                                   page.selectPeriod(QStringLiteral("month"));
                                   page.selectMethod(QStringLiteral("wxpay"));
                               }),
                 true);
    registry.add(QStringLiteral("purchase-waiting"),
                 purchaseScene(Answer::fixture,
                               [](PurchasePage& page, QWidget&) {
                                   runDetached(page.submit(), QStringLiteral("screenshot order"));
                               }),
                 true);
    registry.add(QStringLiteral("purchase-waiting-not-paid"),
                 purchaseScene(Answer::fixture,
                               [](PurchasePage& page, QWidget&) {
                                   // The order is placed before it is checked, so that the check
                                   // has an order to ask about. Both tasks run detached because
                                   // the callback cannot wait for them.
                                   runDetached(page.submit(), QStringLiteral("screenshot order"));
                                   runDetached(page.checkOrder(true), QStringLiteral("screenshot check"));
                               }),
                 true);
    // Paid: the page has closed and the window says so while the subscription is refreshed.
    registry.add(QStringLiteral("purchase-paid"),
                 purchaseScene(Answer::fixture,
                               [](PurchasePage& page, QWidget& root) {
                                   // The overlay host belongs to the scene and not to the page, so
                                   // the message stays visible when the page is hidden.
                                   page.hide();
                                   if (OverlayHost* host = OverlayHost::of(&root))
                                       host->messageBar().showMessage(
                                           QStringLiteral("付款成功，套餐已开通，正在更新节点…"),
                                           MessageBar::Mode::replace, std::chrono::seconds(4));
                               }),
                 true);

    registry.add(QStringLiteral("invite-loading"), inviteScene(Answer::hold), true);
    registry.add(QStringLiteral("invite-error"), inviteScene(Answer::failure), true);
    registry.add(QStringLiteral("invite-closed"),
                 inviteScene(Answer::fixture, [](Json& d) { d["enabled"] = false; }), true);
    registry.add(QStringLiteral("invite-loaded"), inviteScene(Answer::fixture), true);
    registry.add(QStringLiteral("invite-loaded-end"),
                 inviteScene(Answer::fixture, {}, [](InviteView&, QWidget& root) { scrollToEnd(root); }),
                 true);
    registry.add(QStringLiteral("invite-top-rate"),
                 inviteScene(Answer::fixture,
                             [](Json& d) {
                                 // `next` is present but null while `texts` is missing altogether,
                                 // so this scene shows the page coping with both forms of absence.
                                 d["rate"] = 30;
                                 d["next"] = nullptr;
                                 d["has_pending_withdraw"] = true;
                                 d.erase("texts");
                             }),
                 true);
    registry.add(QStringLiteral("invite-withdraw-dialog"),
                 inviteScene(Answer::fixture, {},
                             [](InviteView& view, QWidget&) {
                                 runDetached(view.withdraw(), QStringLiteral("screenshot withdraw"));
                             }),
                 true);
    registry.add(QStringLiteral("invite-withdraw-too-little"),
                 inviteScene(
                     Answer::fixture, [](Json& d) { d["stats"]["available"] = 12.5; },
                     [](InviteView& view, QWidget&) {
                         runDetached(view.withdraw(), QStringLiteral("screenshot withdraw"));
                     }),
                 true);
    registry.add(QStringLiteral("home-shell-invite-badge"), homeShell(VelynHome::HomeTab::dashboard, true), true);
    registry.add(QStringLiteral("home-shell-invite-tab"), homeShell(VelynHome::HomeTab::invitation, true), true);
}

} // namespace velyn::screenshots
