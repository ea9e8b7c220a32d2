#include "screens/purchase/shop_fixture.h"
#include "screens/screen_harness.h"

#include "account/web_links.h"
#include "common/detached.h"
#include "purchase/purchase_page.h"
#include "shop/shop_values.h"
#include "shop/shop_widgets.h"
#include "support/accessibility_events.h"
#include "widgets/message_bar.h"
#include "widgets/navigator.h"

#include <QAccessible>
#include <QLabel>
#include <QPointer>

namespace velyn::test {
namespace {

using namespace std::chrono_literals;

// ---- The sums and readings, from the case tables
// -----------------------------------------------------------

// One plan with one period at `amount` and one method at `fee` (null: no fee key).
Json oneOffer(const Json& amount, const Json& fee) {
    Json period = {{"key", "p"}, {"label", "期"}};
    if (!amount.is_null())
        period["amount"] = amount;
    Json method = {{"value", "m"}, {"label", "付"}};
    if (!fee.is_null())
        method["fee"] = fee;
    return {{"plans",
             Json::array(
                 {{{"id", 1}, {"name", "套餐"}, {"available", true}, {"periods", Json::array({period})}}})},
            {"methods", Json::array({method})}};
}

TEST(ShopValues, FeeTagsAndTextFormsFollowTheTables) {
    for (const Json& row : shopCases().at("feeTags")) {
        const Json method = row["fee"].is_null() ? Json::object() : Json{{"fee", row["fee"]}};
        EXPECT_EQ(shop::feeTag(shop::feeOf(method)), fromStd(row["tag"].get<std::string>())) << row.dump();
    }
    for (const Json& row : shopCases().at("textForms"))
        EXPECT_EQ(shop::textForm(row["value"]), fromStd(row["text"].get<std::string>())) << row.dump();
    EXPECT_EQ(shop::yuan(2002), "20.02");
    EXPECT_EQ(shop::yuan(5), "0.05");
    // 19.99 × 100 is 1998.999… in doubles: the nearest whole cent, not the truncated one.
    EXPECT_EQ(shop::centsOf(Json("19.99")), 1999);
}

TEST(ShopValues, OrderBodiesKeepTheirKeyOrder) {
    for (const Json& row : shopCases().at("orderBodies")) {
        const Json body = shop::orderBody(row["plan"], fromStd(row["period"].get<std::string>()),
                                          fromStd(row["method"].get<std::string>()));
        EXPECT_EQ(dumpJson(body), fromStd(row["body"].get<std::string>()));
    }
}

class PurchasePageTest : public ScreenTest {
protected:
    void SetUp() override {
        harness.signIn();
        plans = shopFixture().at("plans");
        order = {{"order_no", "V2026/0001"},
                 {"pay_url", "https://pay.velyn.example/cashier?o=V2026%2F0001&sig=x"},
                 {"amount", "20.02"},
                 {"pay_label", "支付宝"}};
        api.answer = [this](const QString& method, const QString& path) -> Json {
            if (path == "/plans")
                return plans;
            if (method == "POST" && path == "/order")
                return order;
            if (path.startsWith("/order/")) {
                if (checkFailure)
                    failWith(*checkFailure);
                return {{"paid", ++checks >= paidAfter}};
            }
            return Json::object();
        };
    }

    PurchaseServices services() {
        PurchaseServices made;
        made.api = [this](QByteArray method, QString path, std::optional<Json> body) {
            return api.call(std::move(method), std::move(path), std::move(body));
        };
        made.openBrowser = [this](const QUrl& address) {
            opened << address.toString(QUrl::FullyEncoded);
            return browserOpens;
        };
        made.whenActive = [this](std::function<void()> onActive) {
            activate = std::move(onActive);
            return Subscription([this] { activate = nullptr; });
        };
        return made;
    }

    // Pushes the page over the root as the opener does and keeps what it closes with.
    PurchasePage* open() {
        auto* page = new PurchasePage(services());
        result = std::make_shared<std::optional<std::optional<bool>>>();
        runDetached(keepResult(*harness.root, page, result), QStringLiteral("purchase page"));
        harness.settle();
        return page;
    }

    static QCoro::Task<void> keepResult(QWidget& context, PurchasePage* page,
                                        std::shared_ptr<std::optional<std::optional<bool>>> out) {
        const std::optional<bool> closed = co_await BaseNavigator::push<bool>(context, page);
        *out = closed;
    }

    template <typename T = QWidget> T* child(QWidget* page, const QString& name) {
        return page->findChild<T*>(name);
    }

    FakeShopApi api;
    Json plans;
    Json order;
    int checks = 0;
    int paidAfter = 1000;
    std::optional<QString> checkFailure;
    bool browserOpens = true;
    QStringList opened;
    std::function<void()> activate;
    std::shared_ptr<std::optional<std::optional<bool>>> result;
};

TEST_F(PurchasePageTest, TotalsAreWholeCentsAsTheTableSays) {
    for (const Json& row : shopCases().at("money")) {
        plans = oneOffer(row["amount"], row["fee"]);
        PurchasePage* page = open();
        EXPECT_EQ(page->totalText(), fromStd(row["total"].get<std::string>())) << row.dump();
        EXPECT_EQ(page->feeLineText(), fromStd(row["feeLine"].get<std::string>())) << row.dump();
        EXPECT_EQ(child<QLabel>(page, "total")->text(), page->totalText());
        // No price, no payment: the button stays off instead of charging a wrong sum.
        EXPECT_EQ(page->canPay(), row["total"] != "¥—") << row.dump();
        harness.click(child(page, "close"));
        harness.settle();
    }
}

TEST_F(PurchasePageTest, DefaultsFollowTheTable) {
    for (const Json& row : shopCases().at("defaults")) {
        plans = row["reply"];
        PurchasePage* page = open();
        const std::string name = row["name"].get<std::string>();
        EXPECT_FALSE(page->isLoading()) << name;
        if (row["plan"].is_null())
            EXPECT_FALSE(page->selectedPlanId()) << name;
        else
            EXPECT_EQ(page->selectedPlanId(), std::optional<Json>(row["plan"])) << name;
        const auto textOrNone = [](const Json& value) {
            return value.is_null() ? std::nullopt : std::optional<QString>(fromStd(value.get<std::string>()));
        };
        EXPECT_EQ(page->selectedPeriod(), textOrNone(row["period"])) << name;
        EXPECT_EQ(page->selectedMethod(), textOrNone(row["method"])) << name;
        harness.click(child(page, "close"));
        harness.settle();
    }
}

TEST_F(PurchasePageTest, TheFormShowsThePlansPeriodsAndMethods) {
    PurchasePage* page = open();
    EXPECT_EQ(page->titleText(), "购买套餐");
    EXPECT_EQ(api.calls, QStringList{"GET /plans"});
    // Two plans: the section with a card each, the current plan highlighted.
    auto* first = child<shop::ShopCard>(page, "planCard0");
    auto* second = child<shop::ShopCard>(page, "planCard1");
    ASSERT_TRUE(first && second);
    EXPECT_TRUE(first->isHighlighted());
    EXPECT_FALSE(second->isHighlighted());
    EXPECT_EQ(child(page, "planHeading"), nullptr);
    // "year" is the default period although it stands last; the card prints the amount as received.
    EXPECT_EQ(page->selectedPeriod(), "year");
    EXPECT_TRUE(child<shop::ShopCard>(page, "periodCard2")->isHighlighted());
    EXPECT_EQ(child<QLabel>(child(page, "periodCard0"), "price")->text(), "¥19.9");
    EXPECT_EQ(child<QLabel>(child(page, "periodCard2"), "periodTag")->text(), "首购立减 ¥20");
    EXPECT_EQ(child<QLabel>(child(page, "periodCard1"), "periodTag")->text(), "省 ¥5.7");
    // The cheapest method: 0.6 % on ¥199.
    EXPECT_EQ(page->selectedMethod(), "alipay");
    EXPECT_EQ(page->totalText(), "¥200.19");
    EXPECT_EQ(page->feeLineText(), "含手续费 ¥1.19");
    EXPECT_EQ(child<QLabel>(child(page, "methodCard2"), "feeTag")->text(), "手续费 2%");

    // Choosing: the month of plan 1 at the WeChat channel, then another plan resets the period.
    harness.click(child(page, "periodCard0"));
    harness.click(child(page, "methodCard1"));
    EXPECT_EQ(page->totalText(), "¥20.10");
    EXPECT_EQ(page->feeLineText(), "含手续费 ¥0.20");
    harness.click(second);
    EXPECT_TRUE(second->isHighlighted());
    EXPECT_EQ(page->selectedPlanId(), std::optional<Json>(2));
    EXPECT_EQ(page->selectedPeriod(), "year");
    EXPECT_EQ(page->selectedMethod(), "wxpay");
    EXPECT_EQ(page->totalText(), "¥402.99");
    EXPECT_EQ(child<BusyButton>(page, "pay")->text(), "去支付");
    EXPECT_TRUE(child<BusyButton>(page, "pay")->isEnabled());
}

// Each set of cards is one set of radio choices on the keyboard alone: the arrow keys move within it,
// Space or Return chooses, the choice is read as checked and its change told; the order posts what was
// chosen so.
TEST_F(PurchasePageTest, PlansPeriodsAndMethodsAreChosenByTheKeyboardAlone) {
    velyn::testing::AccessibilityEventLog told;
    PurchasePage* page = open();
    QApplication::setActiveWindow(harness.root->window());
    const auto key = [this](QWidget* target, Qt::Key pressed) {
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : target, pressed);
        harness.settle();
    };
    const auto state = [](QWidget* card) { return QAccessible::queryAccessibleInterface(card)->state(); };

    auto* firstPlan = child<shop::ShopCard>(page, "planCard0");
    auto* secondPlan = child<shop::ShopCard>(page, "planCard1");
    ASSERT_TRUE(firstPlan && secondPlan);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(firstPlan)->role(), QAccessible::RadioButton);
    EXPECT_TRUE(state(firstPlan).checkable);
    EXPECT_TRUE(state(firstPlan).checked);
    EXPECT_FALSE(state(secondPlan).checked);
    firstPlan->setFocus(Qt::TabFocusReason);
    key(firstPlan, Qt::Key_Down);
    ASSERT_TRUE(secondPlan->hasFocus());
    told.clear();
    key(secondPlan, Qt::Key_Space);
    EXPECT_EQ(page->selectedPlanId(), std::optional<Json>(2));
    EXPECT_TRUE(state(secondPlan).checked);
    EXPECT_FALSE(state(firstPlan).checked);
    EXPECT_TRUE(told.toldChoiceChange(secondPlan));
    EXPECT_TRUE(told.toldChoiceChange(firstPlan));

    // The periods of the chosen plan (a month, a year): the year is chosen; up to the month, chosen with
    // Return.
    auto* year = child<shop::ShopCard>(page, "periodCard1");
    ASSERT_NE(year, nullptr);
    EXPECT_TRUE(state(year).checked);
    year->setFocus(Qt::TabFocusReason);
    key(year, Qt::Key_Up);
    auto* month = child<shop::ShopCard>(page, "periodCard0");
    ASSERT_TRUE(month->hasFocus());
    key(month, Qt::Key_Return);
    EXPECT_TRUE(state(month).checked);
    EXPECT_FALSE(state(year).checked);
    EXPECT_EQ(page->selectedPeriod(), "month");

    // The methods: down from the first to the second.
    auto* firstMethod = child<shop::ShopCard>(page, "methodCard0");
    firstMethod->setFocus(Qt::TabFocusReason);
    key(firstMethod, Qt::Key_Down);
    auto* secondMethod = child<shop::ShopCard>(page, "methodCard1");
    ASSERT_TRUE(secondMethod->hasFocus());
    key(secondMethod, Qt::Key_Return);
    EXPECT_EQ(page->selectedMethod(), "wxpay");
    EXPECT_TRUE(state(secondMethod).checked);

    // Return on the pay button orders what the keys chose.
    child<BusyButton>(page, "pay")->setFocus(Qt::TabFocusReason);
    key(child(page, "pay"), Qt::Key_Return);
    EXPECT_EQ(api.calls.last(), "POST /order");
    EXPECT_EQ(api.bodies.last(), R"({"plan_id":2,"period":"month","method":"wxpay"})");
}

// Each section's cards are read as one group of radio choices named by (and labelled by) the section's
// heading, holding exactly its cards, one of them checked; a new plan's periods form their group anew.
TEST_F(PurchasePageTest, PlansPeriodsAndMethodsAreEachAGroupNamedByItsHeading) {
    PurchasePage* page = open();
    struct Section {
        const char* name;
        const char* heading;
        const char* cards;
    };
    const Section sections[] = {{"plans", "套餐", "planCard"}, {"periods", "时长", "periodCard"},
                                {"methods", "支付方式", "methodCard"}};
    const auto check = [&](const Section& section) {
        SCOPED_TRACE(section.name);
        QWidget* group = child(page, section.name);
        ASSERT_NE(group, nullptr);
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(group);
        EXPECT_EQ(face->role(), QAccessible::Grouping);
        EXPECT_EQ(face->text(QAccessible::Name), QString::fromUtf8(section.heading));
        const auto labels = face->relations(QAccessible::Label);
        ASSERT_EQ(labels.size(), 1);
        EXPECT_EQ(qobject_cast<QLabel*>(labels.first().first->object())->text(), QString::fromUtf8(section.heading));
        int checked = 0;
        QStringList members;
        for (int index = 0; index < face->childCount(); ++index) {
            QAccessibleInterface* card = face->child(index);
            EXPECT_EQ(card->role(), QAccessible::RadioButton);
            members << card->object()->objectName();
            checked += card->state().checked ? 1 : 0;
        }
        QStringList expected;
        for (int index = 0; index < members.size(); ++index)
            expected << QString::fromUtf8(section.cards) + QString::number(index);
        EXPECT_GE(members.size(), 2);
        EXPECT_EQ(members, expected);
        EXPECT_EQ(checked, 1);
    };
    for (const Section& section : sections)
        check(section);

    // Another plan: its periods are a group of their own again.
    harness.click(child(page, "planCard1"));
    harness.settle();
    ASSERT_EQ(page->selectedPlanId(), std::optional<Json>(2));
    check(sections[1]);
}

TEST_F(PurchasePageTest, OnePlanNoPlansNoMethodsAndEverythingSoldOut) {
    plans = Json{{"plans", Json::array({{{"id", 9},
                                         {"name", "唯一套餐"},
                                         {"available", true},
                                         {"periods", Json::array({{{"key", "m"}, {"amount", 9}}})}}})}};
    PurchasePage* page = open();
    ASSERT_NE(child<QLabel>(page, "planHeading"), nullptr);
    EXPECT_EQ(child<QLabel>(page, "planHeading")->text(), "唯一套餐");
    EXPECT_EQ(child(page, "planCard0"), nullptr);
    // No methods: the text, and the button stays off.
    EXPECT_NE(child(page, "noMethods"), nullptr);
    EXPECT_FALSE(child<BusyButton>(page, "pay")->isEnabled());
    harness.click(child(page, "close"));
    harness.settle();

    plans = Json{{"plans", Json::array()}, {"methods", Json::array({{{"value", "a"}}})}};
    page = open();
    EXPECT_TRUE(child(page, "emptyText")->isVisible());
    EXPECT_FALSE(child(page, "pay")->isVisible()); // no payment bar
    harness.click(child(page, "close"));
    harness.settle();

    plans = Json{{"plans", Json::array({{{"id", 1}, {"name", "A"}}, {{"id", 2}, {"name", "B"}}})},
                 {"methods", Json::array({{{"value", "a"}}})}};
    page = open();
    EXPECT_EQ(page->selectedPlanId(), std::optional<Json>(1));
    EXPECT_EQ(child<BusyButton>(page, "pay")->text(), "已售罄");
    EXPECT_FALSE(child<BusyButton>(page, "pay")->isEnabled());
    harness.click(child(page, "pay"));
    EXPECT_EQ(api.count("POST /order"), 0);
}

TEST_F(PurchasePageTest, AFailedFetchShowsItsTextAndRetryLoadsAgain) {
    api.answer = [this](const QString&, const QString& path) -> Json {
        if (path == "/plans" && api.count("GET /plans") == 1)
            failWith("网络连接失败，请检查网络后重试");
        return plans;
    };
    PurchasePage* page = open();
    EXPECT_EQ(page->error(), "网络连接失败，请检查网络后重试");
    EXPECT_TRUE(child(page, "errorText")->isVisible());
    EXPECT_EQ(child<QLabel>(page, "errorText")->text(), "网络连接失败，请检查网络后重试");
    harness.click(child(page, "retry"));
    EXPECT_EQ(api.count("GET /plans"), 2);
    EXPECT_FALSE(page->error());
    EXPECT_TRUE(child(page, "form")->isVisible());

    // A reply that is no object at all (the service's type failure) is an error too, never a form.
    api.answer = [](const QString&, const QString&) -> Json {
        throw JsonReadError(JsonReadError::Kind::WrongType, {}, "expected an object");
    };
    harness.click(child(page, "close"));
    harness.settle();
    page = open();
    EXPECT_TRUE(page->error());
    EXPECT_TRUE(child(page, "errorText")->isVisible());
}

TEST_F(PurchasePageTest, SubmittingPostsTheChoicesOpensThePayAddressAndWaits) {
    PurchasePage* page = open();
    harness.click(child(page, "pay"));
    EXPECT_EQ(api.calls.last(), "POST /order");
    EXPECT_EQ(api.bodies.last(), R"({"plan_id":1,"period":"year","method":"alipay"})");
    // The address opens as given: no query of the program's added to it.
    EXPECT_EQ(opened, QStringList{"https://pay.velyn.example/cashier?o=V2026%2F0001&sig=x"});
    EXPECT_EQ(page->titleText(), "等待付款");
    EXPECT_TRUE(child(page, "waiting")->isVisible());
    EXPECT_EQ(child<QLabel>(page, "waitingAmount")->text(), "¥20.02 · 支付宝");
    EXPECT_TRUE(page->isPolling());
    EXPECT_FALSE(page->isSubmitting());

    // Another plan or method: back to the form with the choices kept, the poll over.
    harness.click(child(page, "change"));
    EXPECT_FALSE(page->isPolling());
    EXPECT_TRUE(child(page, "form")->isVisible());
    EXPECT_EQ(page->selectedPeriod(), "year");
    EXPECT_EQ(page->titleText(), "购买套餐");
    harness.tick(10s);
    EXPECT_EQ(api.count("GET /order/V2026%2F0001"), 0);
}

TEST_F(PurchasePageTest, AFailedOrderKeepsTheFormAndSaysWhy) {
    PurchasePage* page = open();
    api.gate.emplace();
    harness.click(child(page, "pay"));
    EXPECT_TRUE(page->isSubmitting());
    EXPECT_FALSE(child<BusyButton>(page, "pay")->isEnabled());
    EXPECT_TRUE(child<BusyButton>(page, "pay")->isBusy());
    harness.click(child(page, "pay")); // one order at a time
    EXPECT_EQ(api.count("POST /order"), 1);

    api.answer = [](const QString&, const QString&) -> Json { failWith("登录已失效，请重新登录"); };
    Completer<void> gate = *api.gate;
    api.gate.reset();
    gate.complete();
    harness.flush();
    EXPECT_EQ(page->shownMessage(), "登录已失效，请重新登录");
    EXPECT_FALSE(page->order());
    EXPECT_TRUE(child(page, "form")->isVisible());
    EXPECT_TRUE(child<BusyButton>(page, "pay")->isEnabled());
    EXPECT_TRUE(opened.isEmpty());
}

TEST_F(PurchasePageTest, PayAddressesOpenOnlyAsWebAddresses) {
    struct Case {
        const char* payUrl;
        bool opens;
        QString message;
        bool polls;
    };
    const QString cantOpen = "打不开浏览器，请复制链接到浏览器付款";
    const std::vector<Case> cases = {
        {"file:///Applications/Calculator.app", false, cantOpen, true},
        {"javascript:alert(1)", false, cantOpen, true},
        {"smb://host/share", false, cantOpen, true},
        {"HTTPS://pay.velyn.example/x", true, "", true},
        {"http://[bad", false, "支付地址无效", false},
    };
    for (const Case& c : cases) {
        order["pay_url"] = c.payUrl;
        opened.clear();
        PurchasePage* page = open();
        harness.click(child(page, "pay"));
        EXPECT_EQ(!opened.isEmpty(), c.opens) << c.payUrl;
        EXPECT_EQ(page->shownMessage(), c.message) << c.payUrl;
        EXPECT_EQ(page->isPolling(), c.polls) << c.payUrl;
        EXPECT_TRUE(child(page, "waiting")->isVisible()) << c.payUrl;
        harness.click(child(page, "close"));
        harness.settle();
        // The message is the window's: it stays its time after the page has gone.
        harness.tick(MessageBar::kShowFor);
    }

    // The browser that can't open: the text, and the wait goes on all the same.
    order["pay_url"] = "https://pay.velyn.example/x";
    browserOpens = false;
    PurchasePage* page = open();
    harness.click(child(page, "pay"));
    EXPECT_EQ(page->shownMessage(), cantOpen);
    EXPECT_EQ(harness.overlay->messageBar().shownText(), cantOpen) << "on the window's bar";
    EXPECT_EQ(page->findChild<MessageBar*>(), nullptr) << "the page has no bar of its own";
    EXPECT_TRUE(page->isPolling());
    // Reopening asks again.
    opened.clear();
    harness.click(child(page, "reopen"));
    EXPECT_EQ(opened.size(), 1);
}

TEST_F(PurchasePageTest, TheOrderIsCheckedEvery3SecondsForHalfAnHour) {
    PurchasePage* page = open();
    harness.click(child(page, "pay"));
    const QString check = "GET /order/V2026%2F0001"; // the number as one path segment
    harness.tick(2999ms);
    EXPECT_EQ(api.count(check), 0);
    harness.tick(1ms);
    EXPECT_EQ(api.count(check), 1);
    harness.tick(3s);
    EXPECT_EQ(api.count(check), 2);
    EXPECT_EQ(page->shownMessage(), ""); // automatic checks say nothing

    // Exactly 30 minutes after the order: the timer keeps going.
    harness.wallClock.advanceMillis(30 * 60 * 1000 - 3000);
    harness.tick(3s);
    EXPECT_EQ(api.count(check), 3);
    EXPECT_TRUE(page->isPolling());
    // 1 µs more: this check still goes out, and it is the last timed one.
    harness.wallClock.setMicros(harness.wallClock.nowMicros() + 3'000'000 + 1);
    harness.tick(3s);
    EXPECT_EQ(api.count(check), 4);
    EXPECT_FALSE(page->isPolling());
    harness.tick(30s);
    EXPECT_EQ(api.count(check), 4);

    // Coming back to the program still checks, and so does "我已付款".
    ASSERT_TRUE(activate);
    activate();
    harness.flush();
    EXPECT_EQ(api.count(check), 5);
    harness.click(child(page, "paid"));
    EXPECT_EQ(api.count(check), 6);
    EXPECT_EQ(page->shownMessage(), "还没收到付款，到账一般几秒内，请稍候再试");
    EXPECT_TRUE(child(page, "waiting")->isVisible());

    // A new order starts a new half hour.
    harness.click(child(page, "change"));
    harness.click(child(page, "pay"));
    EXPECT_TRUE(page->isPolling());
    harness.tick(3s);
    EXPECT_EQ(api.count(check), 7);
}

TEST_F(PurchasePageTest, ChecksNeverOverlap) {
    PurchasePage* page = open();
    harness.click(child(page, "pay"));
    api.gate.emplace();
    harness.tick(3s);
    EXPECT_TRUE(page->isChecking());
    // A tick, the program coming back and "我已付款" while it runs: nothing more goes out.
    harness.tick(3s);
    activate();
    harness.click(child(page, "paid"));
    EXPECT_EQ(api.count("GET /order/V2026%2F0001"), 1);
    EXPECT_TRUE(child<BusyButton>(page, "paid")->isEnabled()); // only a manual check turns it off
    Completer<void> gate = *api.gate;
    api.gate.reset();
    gate.complete();
    harness.flush();
    EXPECT_FALSE(page->isChecking());

    // A manual check turns the button off while it runs.
    api.gate.emplace();
    harness.click(child(page, "paid"));
    EXPECT_FALSE(child<BusyButton>(page, "paid")->isEnabled());
    gate = *api.gate;
    api.gate.reset();
    gate.complete();
    harness.flush();
    EXPECT_TRUE(child<BusyButton>(page, "paid")->isEnabled());
}

TEST_F(PurchasePageTest, AnExpiredSessionMidPurchaseIsSilentForTimedChecksAndSaidForManualOnes) {
    PurchasePage* page = open();
    harness.click(child(page, "pay"));
    checkFailure = "登录已失效，请重新登录";
    harness.tick(3s);
    harness.tick(3s);
    EXPECT_EQ(api.count("GET /order/V2026%2F0001"), 2);
    EXPECT_EQ(page->shownMessage(), "");
    EXPECT_TRUE(page->isPolling());
    harness.click(child(page, "paid"));
    EXPECT_EQ(page->shownMessage(), "登录已失效，请重新登录");
    EXPECT_TRUE(child(page, "waiting")->isVisible());
}

TEST_F(PurchasePageTest, APaidOrderClosesThePageWithTrue) {
    paidAfter = 3;
    PurchasePage* page = open();
    QPointer<PurchasePage> alive(page);
    harness.click(child(page, "pay"));
    harness.tick(3s);
    harness.tick(3s);
    EXPECT_FALSE(result->has_value());
    harness.tick(3s);
    harness.settle();
    ASSERT_TRUE(result->has_value());
    EXPECT_EQ(**result, std::optional<bool>(true));
    EXPECT_TRUE(alive.isNull());
    // Nothing ticks after it.
    harness.tick(10s);
    EXPECT_EQ(api.count("GET /order/V2026%2F0001"), 3);
}

TEST_F(PurchasePageTest, TheCloseButtonGivesFalseAndWorkLeftRunningChangesNothing) {
    api.gate.emplace();
    PurchasePage* page = open();
    EXPECT_TRUE(page->isLoading());
    harness.click(child(page, "close"));
    harness.settle();
    ASSERT_TRUE(result->has_value());
    EXPECT_EQ(**result, std::optional<bool>(false));
    // The fetch answers after the page went: dropped.
    Completer<void> gate = *api.gate;
    api.gate.reset();
    gate.complete();
    harness.flush();
    EXPECT_FALSE(activate); // no longer listening for the program's return
}

// The whole way from the buy-page opener: paid, then the message and the subscription refresh; the close
// button ends with neither.
class PurchaseHostOverPage final : public PurchaseHost {
public:
    explicit PurchaseHostOverPage(PurchasePageTest& test, std::function<PurchasePage*()> open)
        : m_open(std::move(open)) {
        (void)test;
    }
    bool hasRootNavigator() const override { return true; }
    QCoro::Task<std::optional<bool>> pushPurchasePage() override {
        PurchasePage* page = m_open();
        pages.push_back(page);
        co_return co_await BaseNavigator::push<bool>(*page->parentWidget(), page);
    }
    void showBottomMessage(const QString& text, std::chrono::milliseconds duration) override {
        messages << text + QStringLiteral(" %1ms").arg(duration.count());
    }
    QCoro::Task<void> refreshSubscriptionNow() override {
        ++refreshes;
        co_return;
    }

    QStringList messages;
    int refreshes = 0;
    std::vector<QPointer<PurchasePage>> pages;

private:
    std::function<PurchasePage*()> m_open;
};

TEST_F(PurchasePageTest, PaidLeadsToTheMessageAndASubscriptionRefresh) {
    paidAfter = 1;
    PurchaseHostOverPage host(*this, [this] {
        auto* page = new PurchasePage(services(), harness.root.get());
        return page;
    });
    bool done = false;
    const auto run = [&]() -> QCoro::Task<void> {
        co_await openBuyPage(host, harness.services.account, std::nullopt);
        done = true;
    };
    runDetached(run(), QStringLiteral("buy"));
    harness.settle();
    ASSERT_EQ(host.pages.size(), 1u);
    harness.click(host.pages[0]->findChild<QWidget*>("pay"));
    harness.tick(3s);
    harness.settle();
    EXPECT_TRUE(done);
    EXPECT_EQ(host.messages, QStringList{"付款成功，套餐已开通，正在更新节点… 4000ms"});
    EXPECT_EQ(host.refreshes, 1);

    // Closed with its button: no message, no refresh.
    done = false;
    runDetached(run(), QStringLiteral("buy"));
    harness.settle();
    ASSERT_EQ(host.pages.size(), 2u);
    harness.click(host.pages[1]->findChild<QWidget*>("close"));
    harness.settle();
    EXPECT_TRUE(done);
    EXPECT_EQ(host.messages.size(), 1);
    EXPECT_EQ(host.refreshes, 1);
}

} // namespace
} // namespace velyn::test
