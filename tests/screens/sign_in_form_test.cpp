/*
 * Checks what the sign-in form does with each outcome of login, fetch and save: stay on the page
 * with an error text, or leave for one destination. Table tests run many outcomes through one
 * fixture object, opening a fresh page for each row and resetting what the last row left behind.
 * Other tests close a gate to look at the page in the middle of a sign-in, or to destroy it there.
 * The rest cover the remembered address, language, layout, links, accessibility and the entrance
 * animation.
 */
#include "sign_in_fixture.h"

#include "common/error_text.h"
#include "core/core_handler_interface.h"
#include "state/settings_providers.h"
#include "storage/file_ext.h"
#include "widgets/accessibility/accessibility.h"

#include <QAccessible>
#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>

#include <functional>
#include <stdexcept>

namespace velyn::test {
namespace {

using namespace std::chrono_literals;

// The fixture's failure fields are protected, and the rows below are built in a free function, so
// they reach the fields through these public setters.
class SignInFailureTest : public SignInTest {
public:
    void setLoginFailure(std::exception_ptr failure) { loginFailure = std::move(failure); }
    void setFetchFailure(std::exception_ptr failure) { fetchFailure = std::move(failure); }
    void setSaveFailure(std::exception_ptr failure) { saveFailure = std::move(failure); }
};

// Each failure that keeps the user on the page, with the text the error box must show.
std::vector<std::pair<const char*, std::pair<std::function<void(SignInTest&)>, QString>>> failureRows() {
    // Each helper turns an exception into a row's arranging step, which holds its own copy of the
    // pointer. The cast holds because the rows are run only by a test of `SignInFailureTest`,
    // which passes itself.
    auto login = [](std::exception_ptr e) {
        return [e](SignInTest& t) { static_cast<SignInFailureTest&>(t).setLoginFailure(e); };
    };
    auto fetch = [](std::exception_ptr e) {
        return [e](SignInTest& t) { static_cast<SignInFailureTest&>(t).setFetchFailure(e); };
    };
    auto save = [](std::exception_ptr e) {
        return [e](SignInTest& t) { static_cast<SignInFailureTest&>(t).setSaveFailure(e); };
    };
    // Tags and an entity in a backend's text: a box that read it as rich text would show a link
    // and a bare ampersand instead of these characters.
    const QString markup = QStringLiteral("<b>账号</b> 已锁定 <a href=\"https://x\">申诉</a> &amp;");
    // Five rows fail in login, two in the fetch and one in the save, so a failure of each step is
    // seen to reach the same error box. A `UserFacingError` is expected word for word; the
    // malformed answer is a plain `runtime_error`, so its expected text goes through `zhError`.
    return {
        {"wrong credentials",
         {login(std::make_exception_ptr(UserFacingError(QStringLiteral("邮箱或密码错误")))),
          QStringLiteral("邮箱或密码错误")}},
        {"server without message",
         {login(std::make_exception_ptr(UserFacingError(QStringLiteral("登录失败，请稍后重试")))),
          QStringLiteral("登录失败，请稍后重试")}},
        {"unreachable backend",
         {login(std::make_exception_ptr(UserFacingError(QStringLiteral("网络连接失败，请检查网络后重试")))),
          QStringLiteral("网络连接失败，请检查网络后重试")}},
        {"malformed answer",
         {login(std::make_exception_ptr(std::runtime_error("the reply has no token"))),
          zhError(QStringLiteral("the reply has no token"))}},
        {"backend markup", {login(std::make_exception_ptr(UserFacingError(markup))), markup}},
        {"download failed",
         {fetch(
              std::make_exception_ptr(UserFacingError(QStringLiteral("订阅暂时不可用（502），请稍后再试")))),
          QStringLiteral("订阅暂时不可用（502），请稍后再试")}},
        {"subscription reset",
         {fetch(std::make_exception_ptr(SubscriptionException(SubscriptionErrorCode::unauthorized,
                                                              QStringLiteral("订阅链接已重置，请重新登录")))),
          QStringLiteral("订阅链接已重置，请重新登录")}},
        {"profile refused",
         {save(std::make_exception_ptr(UserFacingError(QStringLiteral("proxies: not a list")))),
          QStringLiteral("proxies: not a list")}},
    };
}

TEST_F(SignInFailureTest, EachFailureShowsItsTextAndKeepsTheFormUsable) {
    for (const auto& [name, row] : failureRows()) {
        SCOPED_TRACE(name);
        // Failures outlast the page. One left in `loginFailure` would be thrown before a later
        // row's fetch or save is reached, and that row would see the wrong text.
        loginFailure = fetchFailure = saveFailure = nullptr;
        destinations.clear();
        openPage();
        row.first(*this);
        fill(QStringLiteral("  me@example.com "), QStringLiteral("secret"));
        pressContinue();

        ASSERT_EQ(form().errorText(), row.second);
        EXPECT_TRUE(form().errorBox().isVisible());
        EXPECT_EQ(form().errorBox().text(), row.second) << "shown as written, markup included";
        EXPECT_FALSE(form().isBusy());
        EXPECT_TRUE(form().submitButton().isEnabled());
        EXPECT_TRUE(form().emailEdit().isEnabled());
        EXPECT_TRUE(destinations.empty());
        // `logins` is not cleared between rows, so the last entry is the one that belongs to this
        // row.
        EXPECT_EQ(logins.back().email, QStringLiteral("me@example.com")) << "sent trimmed";
        EXPECT_EQ(logins.back().password, QStringLiteral("secret"));
    }
}

// The program's own failures go to the log; the user reads what happened in the page's language.
TEST_F(SignInFailureTest, TheProgramsOwnFailuresAreToldInThePagesLanguage) {
    // The first failure is a plain `runtime_error` with only the text of the core's error, so it
    // has to be recognised without its type. The second names a path on disk, which the user must
    // not see: the expected text is the page's own sentence about a full disk. Both expected texts
    // are in English, the language `SetUp` loads.
    const std::pair<std::exception_ptr, QString> rows[] = {
        {std::make_exception_ptr(std::runtime_error(
             CoreWrongReplyError(ActionMethod::validateConfig, CoreReplyKind::text, Json::object()).what())),
         appLocalizations().coreMisbehaved()},
        {std::make_exception_ptr(
             FileError(QStringLiteral("Could not write /home/u/Velyn/config.yaml: the disk may be full"))),
         appLocalizations().diskFull()},
    };
    for (const auto& [failure, text] : rows) {
        SCOPED_TRACE(text.toStdString());
        // Each sign-in takes the stand-in's subscription with it.
        subscription = SubscriptionResponse{QStringLiteral("proxies: []"), 0};
        destinations.clear();
        openPage();
        // Login and fetch succeed here, so the failure comes from the last step, after the
        // subscription has arrived.
        setSaveFailure(failure);
        fill(QStringLiteral("me@example.com"), QStringLiteral("secret"));
        pressContinue();
        EXPECT_EQ(form().errorText(), text);
        EXPECT_TRUE(destinations.empty());
    }
}

TEST_F(SignInTest, EmptyFieldsAskForBothInEitherLanguage) {
    for (const auto& [code, text] :
         {std::pair{"en", "Please fill in all fields"}, std::pair{"zh", "请填写所有字段"}}) {
        useLanguage(QString::fromLatin1(code));
        openPage();
        fill(QStringLiteral("me@example.com"), QString());
        pressContinue();
        EXPECT_EQ(form().errorText(), QString::fromUtf8(text));
        // Never cleared in the loop, so this also shows that neither language let a half-filled
        // form reach the account service.
        EXPECT_TRUE(logins.empty());
        EXPECT_FALSE(form().isBusy());
    }
}

// One outcome: `arrange` runs on the open page just before the form is filled, and `status` is the
// account state expected once the sign-in has ended.
struct DestinationRow {
    const char* name;
    std::function<void(SignInTest&)> arrange;
    SignInDestination destination;
    AccountStatus status;
};

class SignInDestinationTest : public SignInTest {
public:
    void setFetch(std::exception_ptr e) { fetchFailure = std::move(e); }
    void setSubscription(std::optional<SubscriptionResponse> s) { subscription = std::move(s); }
    // Normal changes nothing here; the test sets that state itself before each row.
    void setStatus(AccountStatus s) {
        if (s == AccountStatus::banned)
            accountStatus.setBanned();
        if (s == AccountStatus::expired)
            accountStatus.setExpired();
    }
};

TEST_F(SignInDestinationTest, EachOutcomeLeavesForItsPage) {
    const auto sub = [](SubscriptionErrorCode code) {
        return std::make_exception_ptr(SubscriptionException(code, QStringLiteral("x")));
    };
    // The destination and the account state are checked apart because they can differ: with
    // nothing to download, or with empty content, the user goes to the expired page while the
    // state stays normal. Only the expired and banned codes change the state as well.
    const std::vector<DestinationRow> rows = {
        {"subscription kept", [](SignInTest&) {}, SignInDestination::home, AccountStatus::normal},
        {"nothing to download",
         [](SignInTest& t) { static_cast<SignInDestinationTest&>(t).setSubscription(std::nullopt); },
         SignInDestination::expired, AccountStatus::normal},
        {"empty content",
         [](SignInTest& t) {
             static_cast<SignInDestinationTest&>(t).setSubscription(SubscriptionResponse{QString(), 0});
         },
         SignInDestination::expired, AccountStatus::normal},
        {"account unreadable",
         [sub](SignInTest& t) {
             // A network failure says nothing about the plan, so the state must stay normal
             // although the page is the expired one.
             static_cast<SignInDestinationTest&>(t).setFetch(sub(SubscriptionErrorCode::network));
         },
         SignInDestination::expired, AccountStatus::normal},
        {"plan expired",
         [sub](SignInTest& t) {
             static_cast<SignInDestinationTest&>(t).setFetch(sub(SubscriptionErrorCode::expired));
         },
         SignInDestination::expired, AccountStatus::expired},
        {"subscription disabled",
         [sub](SignInTest& t) {
             static_cast<SignInDestinationTest&>(t).setFetch(sub(SubscriptionErrorCode::banned));
         },
         SignInDestination::banned, AccountStatus::banned},
        {"reset while already banned",
         [sub](SignInTest& t) {
             // On a normal account the same unauthorized code keeps the user on the form with an
             // error, as in the "subscription reset" row. Here the account is banned beforehand,
             // and that decides the destination.
             auto& rig = static_cast<SignInDestinationTest&>(t);
             rig.setStatus(AccountStatus::banned);
             rig.setFetch(sub(SubscriptionErrorCode::unauthorized));
         },
         SignInDestination::banned, AccountStatus::banned},
    };
    for (const DestinationRow& row : rows) {
        SCOPED_TRACE(row.name);
        fetchFailure = nullptr;
        subscription = SubscriptionResponse{QStringLiteral("proxies: []"), 0};
        accountStatus.setNormal();
        destinations.clear();
        openPage();
        row.arrange(*this);
        fill(QStringLiteral("me@example.com"), QStringLiteral("secret"));
        pressContinue();
        // Fatal, because the next line reads the first entry. It also catches a sign-in that
        // leaves twice.
        ASSERT_EQ(destinations.size(), 1u);
        EXPECT_EQ(destinations.front(), row.destination);
        EXPECT_EQ(accountStatus.state(), row.status);
        EXPECT_FALSE(form().errorText().has_value());
        EXPECT_TRUE(form().isBusy()) << "the page is on its way out";
    }
}

TEST_F(SignInTest, RememberedAddressReachesTheNextPage) {
    openPage();
    // The box starts unticked, so this click ticks it. The first sign-in stores the flag and the
    // trimmed address, the second page reads them back, and the second sign-in, with the box
    // unticked again, must remove both keys.
    QTest::mouseClick(&form().rememberBox(), Qt::LeftButton);
    fill(QStringLiteral("  me@example.com  "), QStringLiteral("secret"));
    pressContinue();
    ASSERT_EQ(destinations.size(), 1u);
    EXPECT_EQ(store().getString(QLatin1String(PreferenceKeys::savedEmail)), QStringLiteral("me@example.com"));
    EXPECT_EQ(store().getBool(QLatin1String(PreferenceKeys::rememberEmail)), true);

    openPage();
    EXPECT_TRUE(form().rememberBox().isChecked());
    EXPECT_EQ(form().emailEdit().text(), QStringLiteral("me@example.com"));
    EXPECT_TRUE(form().passwordEdit().text().isEmpty()) << "the password is never kept";

    // Unticked, the next sign-in forgets the address.
    QTest::mouseClick(&form().rememberBox(), Qt::LeftButton);
    form().passwordEdit().setText(QStringLiteral("secret"));
    pressContinue();
    EXPECT_FALSE(store().contains(QLatin1String(PreferenceKeys::rememberEmail)));
    EXPECT_FALSE(store().contains(QLatin1String(PreferenceKeys::savedEmail)));
    openPage();
    EXPECT_FALSE(form().rememberBox().isChecked());
    EXPECT_TRUE(form().emailEdit().text().isEmpty());
}

TEST_F(SignInTest, AddressOfOnlySpacesIsSentEmpty) {
    openPage();
    fill(QStringLiteral("   "), QStringLiteral(" pass "));
    pressContinue();
    ASSERT_EQ(logins.size(), 1u);
    // Qt treats a null and an empty string as equal, so this accepts either after three spaces are
    // trimmed away.
    EXPECT_EQ(logins.front().email, QString());
    EXPECT_EQ(logins.front().password, QStringLiteral(" pass ")) << "the password goes as typed";
}

TEST_F(SignInTest, RememberedFlagWithoutAddressLeavesTheFormEmpty) {
    // Written before the page opens, since the form must already be right when it appears. A flag
    // with no address beside it must not even tick the box.
    store().setBool(QLatin1String(PreferenceKeys::rememberEmail), true);
    openPage();
    EXPECT_FALSE(form().rememberBox().isChecked());
    EXPECT_TRUE(form().emailEdit().text().isEmpty());
}

TEST_F(SignInTest, EnterInThePasswordFieldSubmits) {
    openPage();
    fill(QStringLiteral("me@example.com"), QStringLiteral("secret"));
    QTest::keyClick(&form().passwordEdit(), Qt::Key_Return);
    clock.advance(0ms);
    ASSERT_EQ(logins.size(), 1u);
    EXPECT_EQ(destinations, std::vector{SignInDestination::home});
}

TEST_F(SignInTest, BusyFormTakesNoSecondSignIn) {
    openPage();
    loginGate.close();
    fill(QStringLiteral("me@example.com"), QStringLiteral("secret"));
    pressContinue();
    ASSERT_TRUE(form().isBusy());
    EXPECT_EQ(form().busyText(), QStringLiteral("Logging in..."));
    EXPECT_FALSE(form().submitButton().isEnabled());
    EXPECT_FALSE(form().emailEdit().isEnabled());
    EXPECT_FALSE(form().passwordEdit().isEnabled());
    EXPECT_FALSE(form().rememberBox().isEnabled());
    EXPECT_FALSE(form().signUpLink().isEnabled());

    // Three ways to submit again: the disabled button, Return in the disabled field, and a direct
    // call. The last goes past the widgets, so the form itself has to refuse while it is busy.
    pressContinue();
    QTest::keyClick(&form().passwordEdit(), Qt::Key_Return);
    form().submit();
    EXPECT_EQ(logins.size(), 1u);

    // Closed before the login is let go: `open` resumes the waiting sign-in on the spot, and it
    // would run through an open fetch gate before the second busy text could be seen.
    fetchGate.close();
    loginGate.open();
    clock.advance(0ms);
    EXPECT_EQ(form().busyText(), QStringLiteral("Getting your nodes ready..."));
    fetchGate.open();
    EXPECT_EQ(destinations, std::vector{SignInDestination::home});
    EXPECT_EQ(fetches, 1);
}

TEST_F(SignInTest, PageClosedWhileSigningInIsLeftAlone) {
    for (Gate* held : {&loginGate, &fetchGate}) {
        loginGate.open();
        fetchGate.open();
        destinations.clear();
        openPage();
        held->close();
        fill(QStringLiteral("me@example.com"), QStringLiteral("secret"));
        pressContinue();
        // Proves that the sign-in is suspended at this gate. Without it the page might already be
        // done, and closing it would test nothing.
        ASSERT_TRUE(held->hasWaiters());
        // The page is destroyed while its sign-in is suspended, and opening the gate then resumes
        // that coroutine. It must neither navigate nor store anything.
        page.reset();
        held->open();
        clock.advance(0ms);
        EXPECT_TRUE(destinations.empty());
        EXPECT_FALSE(store().contains(QLatin1String(PreferenceKeys::rememberEmail)));
    }
}

TEST_F(SignInTest, LongAddressNeverWidensThePage) {
    openPage();
    const int width = page->width();
    // 412 characters with no space to break at. The address goes both into the field and into the
    // error text, so either could push the page wider than the width measured above.
    const QString address = QString(400, QLatin1Char('a')) + QStringLiteral("@example.com");
    form().emailEdit().setText(address);
    loginFailure = std::make_exception_ptr(UserFacingError(QStringLiteral("无此账号：") + address));
    form().passwordEdit().setText(QStringLiteral("secret"));
    pressContinue();
    clock.advance(0ms);
    EXPECT_EQ(page->width(), width);
    EXPECT_LE(form().width(), width);
    EXPECT_LE(form().errorBox().width(), width);
    EXPECT_GT(form().errorBox().height(), 60) << "the long text wraps";
    EXPECT_FALSE(page->scrollArea().horizontalScrollBar()->isVisible());
}

TEST_F(SignInTest, PasswordEyeTogglesObscured) {
    openPage();
    EXPECT_EQ(form().passwordEdit().echoMode(), QLineEdit::Password);
    QTest::mouseClick(&form().eyeButton(), Qt::LeftButton);
    EXPECT_EQ(form().passwordEdit().echoMode(), QLineEdit::Normal);
    EXPECT_FALSE(form().isObscured());
    QTest::mouseClick(&form().eyeButton(), Qt::LeftButton);
    EXPECT_TRUE(form().isObscured());
}

TEST_F(SignInTest, LanguageSwitchChangesFixedTextsButNotAShownError) {
    openPage();
    pressContinue();
    ASSERT_EQ(form().errorText(), QStringLiteral("Please fill in all fields"));
    EXPECT_EQ(form().submitButton().text(), QStringLiteral("Continue"));
    useLanguage(QStringLiteral("zh"));
    EXPECT_EQ(form().submitButton().text(), QStringLiteral("继续"));
    EXPECT_EQ(form().rememberBox().text(), QStringLiteral("记住邮箱"));
    EXPECT_EQ(page->fixedTexts().front(), QStringLiteral("看片  ·  AI  ·  游戏"));
    // The error was stored as finished text when it was raised, so it stays in English while the
    // labels around it turn Chinese.
    EXPECT_EQ(form().errorText(), QStringLiteral("Please fill in all fields"));
}

TEST_F(SignInTest, LinksOpenThePlansPage) {
    openPage();
    QTest::mouseClick(&page->buyLink(), Qt::LeftButton);
    QTest::mouseClick(&form().signUpLink(), Qt::LeftButton);
    // Both links, the page's and the form's, end in the same callback.
    EXPECT_EQ(registerOpens, 2);
}

// Every alert the program announces while a test runs, by the object it names.
class AlertRecorder {
public:
    // The callback holds `this`, so the destructor puts an empty one in its place before the list
    // goes.
    AlertRecorder() {
        watchAnnouncements([this](QAccessibleEvent& event) {
            if (event.type() == QAccessible::Alert)
                alerts.append(event.object());
        });
    }
    ~AlertRecorder() { watchAnnouncements({}); }

    QList<QObject*> alerts;
};

// A failed attempt moves the focus to its error, which is read as an alert as soon as it shows: the user
// of a screen reader hears what went wrong without hunting for it.
TEST_F(SignInFailureTest, AFailedAttemptFocusesItsErrorAndAnnouncesItAsAnAlert) {
    // The two attempts fail in different places: the first in the account service, the second in
    // the form's own check for empty fields, which never calls it. Their texts differ, so the name
    // is compared with the form's current error.
    const struct {
        const char* name;
        QString password;
    } attempts[] = {{"refused by the backend", QStringLiteral("secret")}, {"a field left empty", QString()}};
    for (const auto& attempt : attempts) {
        SCOPED_TRACE(attempt.name);
        setLoginFailure(std::make_exception_ptr(UserFacingError(QStringLiteral("邮箱或密码错误"))));
        openPage();
        // Qt reports a focus widget only while one of the program's windows is active.
        QApplication::setActiveWindow(page.get());
        // Made after the page has opened, so only what the attempt itself announces is counted,
        // and exactly one alert is allowed.
        AlertRecorder recorder;
        fill(QStringLiteral("me@example.com"), attempt.password);
        pressContinue();

        ASSERT_TRUE(form().errorBox().isVisible());
        EXPECT_EQ(QApplication::focusWidget(), &form().errorBox());
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(&form().errorBox());
        ASSERT_NE(face, nullptr);
        EXPECT_EQ(face->role(), QAccessible::AlertMessage);
        EXPECT_EQ(face->text(QAccessible::Name), form().errorText().value_or(QString()));
        EXPECT_TRUE(face->state().focused);
        EXPECT_EQ(recorder.alerts, QList<QObject*>{&form().errorBox()});
    }
}

TEST_F(SignInTest, EntranceWaitsThenRuns) {
    // Built by hand because `openPage` would move the clock past the entrance. At 200 ms it has
    // not begun, at 800 ms it is under way, and at 1400 ms it has reached exactly 1.
    page = std::make_unique<WelcomePage>(services());
    page->resize(420, 860);
    page->show();
    clock.advance(200ms);
    EXPECT_EQ(page->entranceValue(), 0.0);
    clock.advance(600ms);
    EXPECT_GT(page->entranceValue(), 0.0);
    EXPECT_LT(page->entranceValue(), 1.0);
    clock.advance(600ms);
    EXPECT_EQ(page->entranceValue(), 1.0);
}

} // namespace
} // namespace velyn::test
