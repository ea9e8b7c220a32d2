#pragma once

#include "account/account_models.h"
#include "common/lifetime.h"

#include <QCoroTask>
#include <QString>
#include <QWidget>

#include <functional>

class QLineEdit;
#include <optional>

namespace velyn {

class AccountStatusNotifier;
class Preferences;
class ProviderContainer;

namespace signin {
class CheckRow;
class ErrorBox;
class IconToggle;
class InputFrame;
class LabeledField;
class PrimaryButton;
class TextLink;
} // namespace signin

// Where a finished sign-in leaves the pages before sign-in: the home shell, or the invalid-account view
// for an account without a usable plan.
enum class SignInDestination { home, expired, banned };

// What the welcome page and its form need from the rest of the program. The root view fills it with the
// account service, the subscription profile step and its own navigation; tests fill it with stand-ins.
struct SignInServices {
    ProviderContainer& state;             // the language setting
    Preferences& preferences;             // the remembered address
    AccountStatusNotifier& accountStatus; // read after a failed download; set for expired or banned
    // Signs in (the service then holds the user); fails with the text for the user.
    std::function<QCoro::Task<bool>(QString email, QString password)> login;
    // The account's subscription, none when nobody is signed in; fails with SubscriptionException or a text.
    std::function<QCoro::Task<std::optional<SubscriptionResponse>>()> fetchSubscription;
    // Keeps the subscription as the one profile and applies it.
    std::function<QCoro::Task<void>(SubscriptionResponse response)> saveSubscription;
    // Replaces the whole navigation history with the destination's page.
    std::function<void(SignInDestination destination)> leave;
    // The service site's plans section in the browser.
    std::function<void()> openRegisterPage;
};

// The sign-in form: address, password with show/hide, "remember email", the error box, the main button
// and the sign-up link. A sign-in fetches the subscription and keeps it before leaving for the home shell.
class LoginForm final : public QWidget {
    Q_OBJECT
public:
    explicit LoginForm(SignInServices services, QWidget* parent = nullptr);
    ~LoginForm() override;

    // The pieces, for the page's tests and screenshots.
    QLineEdit& emailEdit() const;
    QLineEdit& passwordEdit() const;
    signin::IconToggle& eyeButton() const { return *m_eye; }
    signin::CheckRow& rememberBox() const { return *m_remember; }
    signin::PrimaryButton& submitButton() const { return *m_submit; }
    signin::TextLink& signUpLink() const { return *m_signUp; }
    signin::ErrorBox& errorBox() const { return *m_error; }

    bool isBusy() const { return m_busy; }
    bool isObscured() const { return m_obscured; }
    // The error text shown, or none.
    std::optional<QString> errorText() const { return m_errorText; }
    QString busyText() const;

    // Runs the sign-in the main button runs (nothing while one is under way).
    void submit();
    // Shows an error or the busy state as a sign-in would: for the screenshot gallery.
    void showError(const QString& text);
    void showBusy(const QString& text);

private:
    QCoro::Task<void> loadSavedEmail();
    QCoro::Task<void> handleLogin();
    void retranslate();
    void setBusy(bool busy, const QString& busyText = {});
    void setError(std::optional<QString> text);
    // Shows the failure of an attempt, gives it the focus and announces it.
    void reportFailure(const QString& text);
    void setObscured(bool obscured);

    SignInServices m_services;
    signin::InputFrame* m_emailField;
    signin::InputFrame* m_passwordField;
    signin::LabeledField* m_emailLabel;
    signin::LabeledField* m_passwordLabel;
    signin::IconToggle* m_eye;
    signin::CheckRow* m_remember;
    signin::ErrorBox* m_error;
    signin::PrimaryButton* m_submit;
    signin::TextLink* m_signUp;

    bool m_obscured = true;
    bool m_busy = false;
    std::optional<QString> m_errorText;
    OwnerLifetime m_lifetime; // last: ends before the members a resumed sign-in touches
};

} // namespace velyn
