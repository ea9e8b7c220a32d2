/*
 * Tests the values, the page and the withdrawal dialog of the invitation programme. The first
 * tests check tier cells and dates as plain functions; the others open an InviteView over fake
 * services. The fake API answers from the fixture's document, reply and failure members as they
 * stand at each request, so a test changes them before it opens the view or clicks. What the view
 * asks of the outside is recorded in api, opened and copied, and what it shows is read from child
 * widgets found by name.
 */
#include "screens/purchase/shop_fixture.h"
#include "screens/screen_harness.h"

#include "common/detached.h"
#include "invite/invite_view.h"
#include "shop/shop_values.h"
#include "shop/shop_widgets.h"
#include "widgets/common_dialog.h"
#include "widgets/message_bar.h"

#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QWheelEvent>

namespace velyn::test {
namespace {

using namespace std::chrono_literals;

// get throws when the value is not a string, so a malformed table row fails the test instead of
// comparing as empty text.
QString str(const Json& value) {
    return fromStd(value.get<std::string>());
}

TEST(InviteValues, TiersAndTheirLineFollowTheTable) {
    for (const Json& row : shopCases().at("tiers")) {
        QStringList cells;
        // Each cell becomes one string, so a single list comparison covers rate, caption and mark.
        // A cell that is not current ends in a bare '|'.
        for (const shop::TierCell& cell : shop::tierCells(row["document"]))
            cells << cell.rate + '|' + cell.caption + '|' + (cell.current ? "current" : "");
        QStringList expected;
        for (const Json& cell : row["cells"])
            expected << str(cell);
        EXPECT_EQ(cells, expected) << row.dump();
        EXPECT_EQ(shop::tierProgressLine(row["document"]), str(row["line"]));
    }
}

TEST(InviteValues, DatesAreTheCalendarDayInTheGivenZone) {
    const Json firstSecondOfMarch = {{"created_at", 1709251200}}; // 2024-03-01T00:00:00Z
    // Midnight UTC is 08:00 on 1 March at UTC+8 but 19:00 on 29 February at UTC-5, 2024 being a
    // leap year. The month is not padded, the day has two digits.
    EXPECT_EQ(shop::monthDay(firstSecondOfMarch, QTimeZone(8 * 3600)), "3-01");
    EXPECT_EQ(shop::monthDay(firstSecondOfMarch, QTimeZone(-5 * 3600)), "2-29");
    // A timestamp sent as a string of digits is read like a number.
    EXPECT_EQ(shop::monthDay(Json{{"created_at", "1709251200"}}, QTimeZone(0)), "3-01");
    // A missing timestamp counts as 0, which is 1 January 1970.
    EXPECT_EQ(shop::monthDay(Json::object(), QTimeZone(0)), "1-01");
    // 1e300 fits no integer type; it must fall back to the same day as a missing value.
    EXPECT_EQ(shop::monthDay(Json{{"created_at", 1e300}}, QTimeZone(0)), "1-01");
}

class InviteViewTest : public ScreenTest {
protected:
    void SetUp() override {
        harness.signIn();
        // A copy, so a test may change the document freely without affecting the fixture other
        // tests load.
        document = shopFixture().at("invite");
        document["web_url"] = "https://velyn.example/invite";
        withdrawReply = shopFixture().at("withdraw");
        // The members are looked up when a request arrives, not when the lambda is made, which
        // lets a test change the answer between two loads of the same view.
        api.answer = [this](const QString& method, const QString& path) -> Json {
            if (path == "/invite") {
                if (loadFailure)
                    failWith(*loadFailure);
                return document;
            }
            if (method == "POST" && path == "/invite/withdraw") {
                if (withdrawFailure)
                    failWith(*withdrawFailure);
                return withdrawReply;
            }
            // Other requests get an empty object and do not fail; a test that cares about them has
            // to look at api.calls or api.count.
            return Json::object();
        };
    }

    InviteView* open() {
        InviteServices services;
        services.api = [this](QByteArray method, QString path, std::optional<Json> body) {
            return api.call(std::move(method), std::move(path), std::move(body));
        };
        services.openWeb = [this](QString address) -> QCoro::Task<void> {
            // Recorded before the check, so opened lists what the view asked for, including
            // addresses that are then refused.
            opened << address;
            if (!address.startsWith("http://") && !address.startsWith("https://"))
                throw InvalidAddressError(QStringLiteral("only http and https addresses are opened"));
            co_return;
        };
        services.copyText = [this](const QString& text) {
            // Returning false stands for a clipboard that could not be written; the view must then
            // stay silent.
            if (!clipboardWorks)
                return false;
            copied << text;
            return true;
        };
        // A fixed zone keeps the expected dates independent of the machine running the tests.
        services.zone = QTimeZone(8 * 3600);
        // The view is not deleted here: pages disposes of it when another page takes its place, as
        // LoadsNeverOverlapAndResultsAfterThePageWentAreDropped checks. After a second open, use
        // the new pointer.
        auto* view = new InviteView(std::move(services));
        harness.pages->show(view);
        harness.settle();
        return view;
    }

    template <typename T = QWidget> T* child(QWidget* parent, const QString& name) {
        return parent->findChild<T*>(name);
    }
    QString labelText(QWidget* parent, const QString& name) {
        auto* label = child<QLabel>(parent, name);
        // The marker tells a missing label from an empty one and turns a missing widget into a
        // failed comparison instead of a crash.
        return label ? label->text() : QStringLiteral("<none>");
    }
    // Searched anew on each call; null means that no withdrawal dialog is open.
    CommonDialog* dialog() { return harness.find<CommonDialog>("withdrawDialog"); }

    FakeShopApi api;
    Json document;
    Json withdrawReply;
    // While set, each load or withdrawal fails with this text until the member is reset.
    std::optional<QString> loadFailure;
    std::optional<QString> withdrawFailure;
    QStringList opened;
    QStringList copied;
    bool clipboardWorks = true;
};

TEST_F(InviteViewTest, TheProgrammeShowsTheDocument) {
    InviteView* view = open();
    // Opening the page makes exactly one request, and no other call goes with it.
    EXPECT_EQ(api.calls, QStringList{"GET /invite"});
    ASSERT_TRUE(child(view, "programme")->isVisible());
    EXPECT_EQ(labelText(view, "noticeText"), "本月邀请满 5 位付费好友，额外奖励 ¥50");
    EXPECT_EQ(labelText(view, "heroTitle"), "邀请好友 · 赚现金返佣");
    EXPECT_FALSE(child(view, "heroSpinner")->isVisible());
    EXPECT_EQ(labelText(view, "rate"), "15%");
    EXPECT_EQ(labelText(view, "rateNote"), "当前返佣比例 · 最高 30%");
    EXPECT_EQ(labelText(view, "desc"), "好友通过你的链接注册，首次付款金额的 15% 直接返给你，可提现");
    EXPECT_EQ(labelText(view, "code"), "邀请码 DEMO42");
    EXPECT_EQ(labelText(view, "link"), "https://velyn.example/r/DEMO42");
    EXPECT_EQ(labelText(view, "statValue0"), "12");
    EXPECT_EQ(labelText(view, "statValue1"), "5");
    EXPECT_EQ(labelText(view, "statValue2"), "¥36.5");
    EXPECT_EQ(labelText(view, "statValue3"), "¥88.2");
    EXPECT_EQ(labelText(view, "statsLine"),
              "累计佣金 ¥124.7 · 付款满 7 天后可提现，满 ¥50 起提，也可下单时直接抵扣");
    EXPECT_EQ(child<BusyButton>(view, "withdraw")->text(), "提现");
    // The dynamic property marks the tier that applies now; the accessibility test below compares
    // the selected state with this same property.
    EXPECT_TRUE(child(view, "tier1")->property("current").toBool());
    EXPECT_FALSE(child(view, "tier0")->property("current").toBool());
    EXPECT_EQ(labelText(view, "tierLine"),
              "已有 5 位付费好友，再邀请 5 位付费好友，比例升到 20%（之后的好友都按新比例算）");
    EXPECT_EQ(view->steps().last(), "佣金冻结 7 天后到账，可以提现，也可以买套餐时直接抵扣");
    // Dates in UTC+8: the first record is 2024-02-29T16:00Z, the first second of 1 March there.
    EXPECT_EQ(view->historyLines(),
              QStringList({"3-01  li***@example.com|+¥5.97|冻结中", "2-01  wa***@example.com|+¥29.85|已到账",
                           "2-15  提现 · 支付宝|-¥50|已完成"}));
    EXPECT_NE(child(view, "history"), nullptr);
}

// The tiers are read as one list named by their heading, each tier an item read by its rate and caption,
// the one that applies now the selected item, as its filled cell shows.
TEST_F(InviteViewTest, TheTiersAreAListWhoseCurrentTierIsSelected) {
    InviteView* view = open();
    QWidget* list = child(view, "tierList");
    ASSERT_NE(list, nullptr);
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(list);
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(face->role(), QAccessible::List);
    EXPECT_EQ(face->text(QAccessible::Name), "邀请越多，比例越高");
    // The list takes its name from the heading through a label relation, and the object behind
    // that relation must be the visible QLabel.
    const auto labels = face->relations(QAccessible::Label);
    ASSERT_EQ(labels.size(), 1);
    EXPECT_EQ(qobject_cast<QLabel*>(labels.first().first->object())->text(), "邀请越多，比例越高");

    // Guards the loop against passing with no children, and matches the two tiers looked up by
    // name further down.
    ASSERT_GE(face->childCount(), 2);
    for (int index = 0; index < face->childCount(); ++index) {
        QAccessibleInterface* tier = face->child(index);
        SCOPED_TRACE(tier->object()->objectName().toStdString());
        EXPECT_EQ(tier->role(), QAccessible::ListItem);
        EXPECT_TRUE(tier->state().selectable);
        EXPECT_EQ(tier->state().selected, tier->object()->property("current").toBool());
        EXPECT_FALSE(tier->text(QAccessible::Name).isEmpty());
    }
    QAccessibleInterface* current = QAccessible::queryAccessibleInterface(child(view, "tier1"));
    // Agreement with the property, checked in the loop, would also hold if no tier were selected,
    // so one selected and one unselected tier are pinned here.
    EXPECT_TRUE(current->state().selected);
    EXPECT_FALSE(QAccessible::queryAccessibleInterface(child(view, "tier0"))->state().selected);
    // A null QString as the name matches any object, so this takes the first label found in the
    // cell.
    EXPECT_TRUE(current->text(QAccessible::Name).contains(
        child<QLabel>(child(view, "tier1"), QString())->text()))
        << "read by what the cell shows";
}

TEST_F(InviteViewTest, AbsentPartsShowTheirDefaults) {
    document.erase("stats");
    document.erase("texts");
    document["records"] = Json::array();
    // An entry that is not an object is skipped. With the records empty as well, no line is left
    // and the history section is not created at all.
    document["withdrawals"] = Json::array({"not an object"});
    document["has_pending_withdraw"] = true;
    InviteView* view = open();
    EXPECT_EQ(child(view, "notice"), nullptr);
    EXPECT_EQ(labelText(view, "statValue0"), "0");
    EXPECT_EQ(labelText(view, "statValue1"), "0");
    EXPECT_EQ(labelText(view, "statValue2"), "¥0.00");
    EXPECT_EQ(labelText(view, "statValue3"), "¥0.00");
    EXPECT_EQ(child(view, "history"), nullptr);
    auto* withdraw = child<BusyButton>(view, "withdraw");
    EXPECT_EQ(withdraw->text(), "提现处理中");
    EXPECT_FALSE(withdraw->isEnabled());
    // Clicks the disabled button on purpose: a pending withdrawal must not open the dialog.
    harness.click(withdraw);
    EXPECT_EQ(dialog(), nullptr);
}

TEST_F(InviteViewTest, TheBackendsTextsReplaceTheDefaultsWhenNotBlank) {
    struct Case {
        Json texts;
        QString share;
        QStringList steps;
        QString title;
    };
    const QString link = "https://velyn.example/r/DEMO42";
    // The default text ends with the link from the document, so it stays specific to the account.
    const QString defaultShare =
        "我在用「Velyn」翻墙加速，节点多、速度稳，手机电脑都能用。用我的邀请链接注册购买：" + link;
    const QStringList defaultSteps = {"复制邀请链接或文案，发到微信、QQ、TG 群或朋友圈",
                                      "好友打开链接注册（30 天内注册都算你的），首次付款后佣金自动记到你名下",
                                      "佣金冻结 7 天后到账，可以提现，也可以买套餐时直接抵扣"};
    // Blankness is judged without outer spaces, but a text that passes is used as it stands: " 快来
    // " keeps its spaces. Steps that are blank or not strings drop out, so the first case keeps
    // two of four. If none is left, or the value has the wrong type, the default applies.
    const std::vector<Case> cases = {
        {Json{{"share", " 快来 "}, {"title", "拉新"}, {"steps", Json::array({"一", " ", 3, "二"})}},
         " 快来 ",
         {"一", "二"},
         "拉新"},
        {Json{{"share", "   "}, {"title", ""}, {"steps", Json::array({"  ", ""})}}, defaultShare,
         defaultSteps, "邀请好友 · 赚现金返佣"},
        {Json{{"share", 5}, {"steps", "one"}}, defaultShare, defaultSteps, "邀请好友 · 赚现金返佣"},
    };
    for (const Case& c : cases) {
        document["texts"] = c.texts;
        // Each case must leave exactly one copied text, so the record of the previous case is
        // cleared.
        copied.clear();
        InviteView* view = open();
        EXPECT_EQ(view->shareText(), c.share) << c.texts.dump();
        EXPECT_EQ(view->steps(), c.steps) << c.texts.dump();
        EXPECT_EQ(labelText(view, "heroTitle"), c.title) << c.texts.dump();
        harness.click(child(view, "share"));
        EXPECT_EQ(copied, QStringList{c.share});
    }
}

TEST_F(InviteViewTest, ClosedProgrammeAndFailures) {
    // The programme opens on a JSON true; false, the string "true" and an absent key all count as
    // closed. The null value is just the loop's signal to erase the key.
    for (const Json& enabled : {Json(false), Json("true"), Json()}) {
        if (enabled.is_null())
            document.erase("enabled");
        else
            document["enabled"] = enabled;
        InviteView* view = open();
        EXPECT_TRUE(child(view, "closedText")->isVisible()) << enabled.dump();
        EXPECT_EQ(labelText(view, "closedText"), "邀请活动暂未开放，敬请期待");
    }

    // The first load fails: its text and "重试".
    document["enabled"] = true;
    loadFailure = "网络连接失败，请检查网络后重试";
    InviteView* view = open();
    EXPECT_TRUE(child(view, "errorText")->isVisible());
    EXPECT_EQ(labelText(view, "errorText"), "网络连接失败，请检查网络后重试");
    // Cleared before the click, because the retry sends its request with whatever answer is set at
    // that moment.
    loadFailure.reset();
    harness.click(child(view, "retry"));
    EXPECT_TRUE(child(view, "programme")->isVisible());

    // A later load fails: the document stays, nothing said.
    loadFailure = "服务器错误 502";
    // Starts the load without waiting for it; the flush below lets it finish before the checks.
    runDetached(view->load(), QStringLiteral("reload"));
    harness.flush();
    EXPECT_TRUE(child(view, "programme")->isVisible());
    // The failure is kept in error() but not displayed, since a document from the earlier load is
    // still on the page. A failed first load has nothing to show and displays its text instead.
    EXPECT_EQ(view->error(), "服务器错误 502");
    EXPECT_EQ(view->shownMessage(), "");
}

TEST_F(InviteViewTest, LoadsNeverOverlapAndResultsAfterThePageWentAreDropped) {
    // With the gate set before the view opens, the first request stays unanswered and the view
    // remains loading.
    api.gate.emplace();
    InviteView* view = open();
    EXPECT_TRUE(view->isLoading());
    harness.click(child(view, "retry")); // hidden, but a second load would be refused anyway
    runDetached(view->load(), QStringLiteral("reload"));
    EXPECT_EQ(api.count("GET /invite"), 1);

    // QPointer turns null when its object is destroyed, which proves that the view is gone before
    // its answer arrives.
    QPointer<InviteView> alive(view);
    harness.pages->showWelcome();
    harness.settle();
    EXPECT_TRUE(alive.isNull());
    // Copied out of the optional first, since reset would destroy the only handle the test has.
    // Resetting before completing also means that a later request would not be held.
    Completer<void> gate = *api.gate;
    api.gate.reset();
    gate.complete();
    // No check follows: the late answer resumes here, and the test passes if that does not touch
    // the destroyed view.
    harness.flush();
}

TEST_F(InviteViewTest, APullAtTheTopReloadsWithTheSpinnersShowing) {
    InviteView* view = open();
    // Set after opening, so the first load completes and the reload is held in its loading state.
    api.gate.emplace();
    QWidget* viewport = child<QScrollArea>(view, "programme")->viewport();
    // An angle delta of 120 is one wheel notch upwards. The page is already at the top, so the
    // notches cannot scroll it, and the two together must cause one reload: the count goes from 1
    // to 2.
    for (int notch = 0; notch < 2; ++notch) {
        QWheelEvent wheel(QPointF(20, 20), viewport->mapToGlobal(QPointF(20, 20)), QPoint(), QPoint(0, 120),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(viewport, &wheel);
    }
    EXPECT_EQ(api.count("GET /invite"), 2);
    EXPECT_TRUE(view->isLoading());
    EXPECT_TRUE(child(view, "heroSpinner")->isVisible());
    Completer<void> gate = *api.gate;
    api.gate.reset();
    gate.complete();
    harness.flush();
    EXPECT_FALSE(view->isLoading());
    EXPECT_FALSE(child(view, "heroSpinner")->isVisible());
}

TEST_F(InviteViewTest, CopyingShowsItsMessageOnlyOnceWrittenAndMessagesQueue) {
    InviteView* view = open();
    harness.click(child(view, "copyLink"));
    EXPECT_EQ(copied, QStringList{"https://velyn.example/r/DEMO42"});
    EXPECT_EQ(view->shownMessage(), "邀请链接已复制");
    harness.click(child(view, "share"));
    // The shown bar is not cut short: the next one waits behind it.
    EXPECT_EQ(view->shownMessage(), "邀请链接已复制");
    EXPECT_EQ(view->waitingMessages(), QStringList{"邀请文案已复制，去微信 / QQ / TG 粘贴发给好友吧"});
    // Moves time on by the full display period of a message, which ends the first and lets the
    // waiting one take its place. The second tick gives that one its own full period.
    harness.tick(MessageBar::kShowFor);
    EXPECT_EQ(view->shownMessage(), "邀请文案已复制，去微信 / QQ / TG 粘贴发给好友吧");
    harness.tick(MessageBar::kShowFor);
    EXPECT_EQ(view->shownMessage(), "");

    // The success message depends on the result of copyText, so a failed copy must not claim that
    // the link was copied.
    clipboardWorks = false;
    harness.click(child(view, "copyLink"));
    EXPECT_EQ(view->shownMessage(), "");
}

TEST_F(InviteViewTest, TheWebPageOpensOnlyAsAWebAddress) {
    InviteView* view = open();
    harness.click(child(view, "webPage"));
    EXPECT_EQ(opened, QStringList{"https://velyn.example/invite"});
    EXPECT_EQ(view->shownMessage(), "");

    document["web_url"] = "file:///etc/hosts";
    view = open();
    harness.click(child(view, "webPage"));
    EXPECT_EQ(opened.last(), "file:///etc/hosts"); // refused by openWeb: nothing reaches the browser
    // The refusal thrown by openWeb ends as some message on the page; its wording is not fixed
    // here.
    EXPECT_FALSE(view->shownMessage().isEmpty());

    document.erase("web_url");
    view = open();
    // Without an address the button is not created, rather than shown and left without a target.
    EXPECT_EQ(child(view, "webPage"), nullptr);
}

TEST_F(InviteViewTest, TooLittleToWithdrawSaysSoWithoutADialog) {
    document["stats"]["available"] = 12.5;
    document["min_withdraw"] = 50;
    InviteView* view = open();
    harness.click(child(view, "withdraw"));
    // 12.5 is below 50, so the view answers by itself. The available amount is written with two
    // decimals, the minimum as a plain 50.
    EXPECT_EQ(view->shownMessage(), "可提现 ¥12.50，满 ¥50 才能提现（也可以下单时直接抵扣）");
    EXPECT_EQ(dialog(), nullptr);
    EXPECT_EQ(api.count("POST /invite/withdraw"), 0);
}

TEST_F(InviteViewTest, TheWithdrawalDialogSubmitsWhatItHolds) {
    // Amounts may come as strings. Available equals the minimum here, and 50 against 50 is enough
    // to open the dialog.
    document["stats"]["available"] = "50";
    document["min_withdraw"] = "50";
    InviteView* view = open();
    harness.click(child(view, "withdraw"));
    harness.settle();
    ASSERT_NE(dialog(), nullptr);
    EXPECT_EQ(dialog()->title(), "申请提现");
    auto* form = dialog()->findChild<WithdrawForm*>();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->amountLabel(), "金额（可提现 ¥50.00）");
    // The field starts with the whole available amount, in two decimals.
    EXPECT_EQ(form->amountField()->text(), "50.00");
    EXPECT_EQ(form->methodBox()->currentText(), "USDT (TRC20)");
    EXPECT_EQ(form->accountField()->placeholderText(), "USDT 地址 / 支付宝账号+姓名");

    // Cancel: nothing is sent.
    harness.click(dialog()->findChild<QWidget*>("withdrawCancel"));
    harness.settle();
    EXPECT_EQ(dialog(), nullptr);
    EXPECT_EQ(api.count("POST /invite/withdraw"), 0);

    // Submit: the fields as they stand (nothing checked here), then the reply's message and a reload.
    harness.click(child(view, "withdraw"));
    harness.settle();
    // Fetched again, because the form of the cancelled dialog went with it.
    form = dialog()->findChild<WithdrawForm*>();
    // Below the minimum of 50 and still sent: the limit is checked before the dialog opens, not on
    // its fields. Outer spaces are trimmed from amount and account, while the space inside the
    // account text stays.
    form->amountField()->setText(" 20.5 ");
    form->methodBox()->setCurrentIndex(1);
    form->accountField()->setText("  alice@example.com 张三 ");
    harness.click(dialog()->findChild<QWidget*>("withdrawSubmit"));
    harness.settle();
    EXPECT_EQ(dialog(), nullptr);
    // Compared as text, so the order of the keys is part of the check.
    EXPECT_EQ(api.bodies.last(), R"({"amount":"20.5","method":"支付宝","account":"alice@example.com 张三"})");
    EXPECT_EQ(view->shownMessage(), "提现申请已提交，1-3 个工作日到账");
    // One load from opening and one after the accepted withdrawal, which fetches the changed
    // balance.
    EXPECT_EQ(api.count("GET /invite"), 2);

    // A refusal: its text, and no reload.
    withdrawFailure = "余额不足";
    harness.click(child(view, "withdraw"));
    harness.settle();
    harness.click(dialog()->findChild<QWidget*>("withdrawSubmit"));
    harness.settle();
    // The message of the earlier submission is still on display and the refusal waits behind it,
    // so its time has to pass first.
    harness.tick(MessageBar::kShowFor);
    EXPECT_EQ(view->shownMessage(), "余额不足");
    EXPECT_EQ(api.count("GET /invite"), 2);
}

TEST_F(InviteViewTest, WithoutMethodsTheRequestCarriesAnEmptyMethodAndAReplyWithoutMessageIsAccepted) {
    document["methods"] = Json::array();
    // Leaves the reply without a message, so the view has to fall back to its own shorter text.
    withdrawReply = Json::object();
    InviteView* view = open();
    harness.click(child(view, "withdraw"));
    harness.settle();
    auto* form = dialog()->findChild<WithdrawForm*>();
    EXPECT_EQ(form->methodBox()->count(), 0);
    harness.click(dialog()->findChild<QWidget*>("withdrawSubmit"));
    harness.settle();
    // The amount is the prefilled one, 88.20. With no method to choose and no account typed, both
    // go out as empty strings: the keys stay in the request and the dialog does not object.
    EXPECT_EQ(api.bodies.last(), R"({"amount":"88.20","method":"","account":""})");
    EXPECT_EQ(view->shownMessage(), "提现申请已提交");
}

} // namespace
} // namespace velyn::test
