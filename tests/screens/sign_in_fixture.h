/*
 * Drives the real welcome page through a sign-in while coroutines of the fixture answer its login,
 * fetch and save. Each one records its call and then throws the failure set for it, if there is
 * one; login and fetch first wait at a gate, which lets a test stop the page between two steps. A
 * test opens the page, arranges the outcome, fills the form and presses the button, then reads the
 * recorded calls and destinations.
 */
#pragma once

#include "l10n/app_localizations.h"
#include "sign_in/sign_in_parts.h"
#include "state/account_providers.h"
#include "state/state_container.h"
#include "storage/credential_store.h"
#include "storage/preferences.h"
#include "support/async.h"
#include "welcome_page.h"
#include "widgets/ui_clock.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <coroutine>
#include <exception>
#include <memory>
#include <vector>

namespace velyn::test {

// A step the test holds open: whoever waits on it resumes when the test opens it.
class Gate {
public:
    // At an open gate the waiter goes on without suspending; a closed one keeps its handle until
    // `open`. The gate must outlive its waiters.
    struct Awaiter {
        Gate& gate;
        bool await_ready() const noexcept { return gate.m_open; }
        void await_suspend(std::coroutine_handle<> waiter) { gate.m_waiters.push_back(waiter); }
        void await_resume() const noexcept {}
    };
    Awaiter wait() { return Awaiter{*this}; }
    bool hasWaiters() const { return !m_waiters.empty(); }
    void open() {
        m_open = true;
        // The list is taken out before the loop, since a waiter runs inside `resume` and may close
        // this gate and wait on it again, which would add to the list being walked.
        auto waiters = std::exchange(m_waiters, {});
        for (std::coroutine_handle<> waiter : waiters)
            waiter.resume();
    }

    void close() { m_open = false; }

private:
    bool m_open = true;
    std::vector<std::coroutine_handle<>> m_waiters;
};

struct LoginCall {
    QString email;
    QString password;
};

// The welcome page over stand-ins for the account service, the profile step and the root view's navigation,
// with real preferences in a temporary folder and the toolkit's manual clock.
class SignInTest : public ::testing::Test {
protected:
    void SetUp() override {
        useLanguage(QStringLiteral("en"));
        preferences = std::make_unique<Preferences>(
            [path = dir.filePath(QStringLiteral("prefs.json"))] { return readyPath(path); }, credentials);
    }

    void TearDown() override {
        page.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Anything still held resumes into a page that has gone and must end quietly.
        loginGate.open();
        fetchGate.open();
        clock.advance(std::chrono::milliseconds(0));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        AppLocalizations::resetForTests();
    }

    static QCoro::Task<QString> readyPath(QString path) { co_return path; }

    static void useLanguage(const QString& code) {
        AppLocalizations::load(MessageLocale{code, std::nullopt, std::nullopt});
    }

    // A static coroutine that takes the fixture as a parameter: parameters are copied into the
    // coroutine's frame, while a lambda's captures would be gone once the lambda is. The failure
    // is read after the gate, so it can be set while the call is held.
    static QCoro::Task<bool> fakeLogin(SignInTest* rig, QString email, QString password) {
        rig->logins.push_back({email, password});
        co_await rig->loginGate.wait();
        if (rig->loginFailure)
            std::rethrow_exception(rig->loginFailure);
        co_return true;
    }

    static QCoro::Task<std::optional<SubscriptionResponse>> fakeFetch(SignInTest* rig) {
        ++rig->fetches;
        co_await rig->fetchGate.wait();
        if (rig->fetchFailure)
            std::rethrow_exception(rig->fetchFailure);
        co_return rig->subscription;
    }

    static QCoro::Task<void> fakeSave(SignInTest* rig, SubscriptionResponse response) {
        // Recorded before the failure is thrown, so `saved` also lists content that was then
        // refused.
        rig->saved.push_back(response.content);
        if (rig->saveFailure)
            std::rethrow_exception(rig->saveFailure);
        co_return;
    }

    SignInServices services() {
        return SignInServices{
            container,
            *preferences,
            accountStatus,
            [this](QString email, QString password) { return fakeLogin(this, email, password); },
            [this] { return fakeFetch(this); },
            [this](SubscriptionResponse response) { return fakeSave(this, response); },
            [this](SignInDestination destination) { destinations.push_back(destination); },
            [this] { ++registerOpens; },
        };
    }

    WelcomePage& openPage(QSize size = QSize(420, 860)) {
        page = std::make_unique<WelcomePage>(services());
        page->resize(size);
        page->show();
        // 1400 ms takes the entrance to its end, so tests meet the page at rest.
        clock.advance(std::chrono::milliseconds(1400));
        return *page;
    }

    LoginForm& form() const { return page->form(); }

    void fill(const QString& email, const QString& password) {
        form().emailEdit().setText(email);
        form().passwordEdit().setText(password);
    }

    void pressContinue() {
        QTest::mouseClick(&form().submitButton(), Qt::LeftButton);
        // No time passes; work that is due now gets its turn.
        clock.advance(std::chrono::milliseconds(0));
    }

    KeyValueStore& store() { return *await(preferences->sharedStore()); }

    ManualUiClock clock; // first: outlives every timer of the page
    QTemporaryDir dir;
    MemoryCredentialStore credentials;
    std::unique_ptr<Preferences> preferences;
    ProviderContainer container;
    AccountStatusNotifier accountStatus;

    // Open from the start, so a sign-in runs straight through unless the test closes one.
    Gate loginGate;
    Gate fetchGate;
    std::exception_ptr loginFailure;
    std::exception_ptr fetchFailure;
    std::exception_ptr saveFailure;
    // The content is not empty, which lets an undisturbed sign-in end at home.
    std::optional<SubscriptionResponse> subscription = SubscriptionResponse{QStringLiteral("proxies: []"), 0};

    std::vector<LoginCall> logins;
    int fetches = 0;
    std::vector<QString> saved;
    std::vector<SignInDestination> destinations;
    int registerOpens = 0;

    std::unique_ptr<WelcomePage> page;
};

} // namespace velyn::test
