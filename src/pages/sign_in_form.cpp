/*
 * Builds the sign-in form and runs a sign-in as one coroutine: log in, store or forget the
 * address, fetch and save the subscription, then leave for the page the outcome selects. `submit`
 * starts it and `m_busy` keeps a second run out; `loadSavedEmail` is started once, by the
 * constructor. Both coroutines take a watch on `m_lifetime` before their first wait and check it
 * before they touch a widget again, because the form may be destroyed meanwhile. Outcomes travel
 * as exceptions: `NeedPurchase` and the state in `AccountStatusNotifier` select a destination, and
 * what is left over becomes text in the error box.
 */
#include "sign_in_form.h"

#include "common/detached.h"
#include "common/error_text.h"
#include "common/print.h"
#include "l10n/app_localizations.h"
#include "locale_switcher.h"
#include "sign_in/sign_in_parts.h"
#include "state/account_providers.h"
#include "storage/preferences.h"
#include "theme/tavo_icons.h"
#include "theme/theme_manager.h"

#include <QLineEdit>
#include <QVBoxLayout>

namespace velyn {

namespace {

using signin::accentColor;

// The account has nothing to download: it needs a plan.
struct NeedPurchase final {};

// An address the user can recognise without the page offering a real one.
const QString kEmailHint = QStringLiteral("name@example.com");
const QString kPasswordHint = QStringLiteral("••••••••");

// Fetches the subscription and keeps it as the profile. Works on copies only: the form may be gone by the
// time any step returns.
QCoro::Task<void>
fetchAndSaveSubscription(std::function<QCoro::Task<std::optional<SubscriptionResponse>>()> fetch,
                         std::function<QCoro::Task<void>(SubscriptionResponse)> save,
                         AccountStatusNotifier& accountStatus) {
    std::optional<SubscriptionResponse> response;
    try {
        QCoro::Task<std::optional<SubscriptionResponse>> fetching = fetch();
        response = co_await std::move(fetching);
        // No response and a response with empty content count alike. The throw passes the handler
        // below, which takes only `SubscriptionException`, and reaches `handleLogin`.
        if (!response || response->content.isEmpty())
            throw NeedPurchase{};
        QCoro::Task<void> saving = save(std::move(*response));
        co_await std::move(saving);
    } catch (const SubscriptionException& failure) {
        // The state is set before the rethrow because `handleLogin` picks the destination from the
        // state, not from the code. A `SubscriptionException` out of `save` is sorted here as
        // well.
        switch (failure.code()) {
        case SubscriptionErrorCode::expired:
            accountStatus.setExpired();
            throw;
        case SubscriptionErrorCode::banned:
            accountStatus.setBanned();
            throw;
        // Leaves the account state as it was; while that is `normal`, the failure ends in the
        // form's error box.
        case SubscriptionErrorCode::unauthorized:
            throw;
        case SubscriptionErrorCode::network:
            // The account's information could not be read: the page that offers a plan is the way on.
            throw NeedPurchase{};
        }
        throw;
    }
}

// Remembers the address of this sign-in, or forgets any remembered one.
QCoro::Task<void> saveEmailPreference(Preferences& preferences, bool remember, QString email) {
    QCoro::Task<KeyValueStore*> opening = preferences.sharedStore();
    KeyValueStore* store = co_await std::move(opening);
    // Without a store nothing is remembered, but the sign-in goes on: this is not treated as a
    // failure.
    if (!store)
        co_return;
    if (remember) {
        store->setBool(QLatin1String(PreferenceKeys::rememberEmail), true);
        store->setString(QLatin1String(PreferenceKeys::savedEmail), email.trimmed());
    } else {
        // Both keys go, so no address stays behind; `loadSavedEmail` reads a missing flag as
        // false.
        store->remove(QLatin1String(PreferenceKeys::rememberEmail));
        store->remove(QLatin1String(PreferenceKeys::savedEmail));
    }
}

// The failure as the user reads it: the account service's texts and messages as they are; any other
// failure (a core reply of the wrong kind, a file that could not be written) is the program's own text,
// which goes to the log, while the user reads what happened in the program's language.
QString failureText(std::exception_ptr failure) {
    // Rethrowing lets the handlers sort the failure by type. A message of blanks only counts as
    // none: it falls out of its handler and ends at `zhError` below.
    try {
        if (failure)
            std::rethrow_exception(failure);
    } catch (const UserFacingError& error) {
        if (!error.message().trimmed().isEmpty())
            return error.message();
    } catch (const SubscriptionException& error) {
        if (!error.message().trimmed().isEmpty())
            return error.message();
    } catch (...) {
        commonPrint().log(QStringLiteral("sign-in failed: ") + errorText(failure), LogLevel::warning);
    }
    return zhError(failure);
}

} // namespace

LoginForm::LoginForm(SignInServices services, QWidget* parent)
    : QWidget(parent)
    , m_services(std::move(services)) {
    m_emailField = new signin::InputFrame([](QColor c) { return TavoIcons::mail(c); }, this);
    m_passwordField = new signin::InputFrame([](QColor c) { return TavoIcons::lock(c); }, this);
    m_eye = new signin::IconToggle(m_passwordField);
    m_passwordField->setTrailing(m_eye);
    m_emailLabel = new signin::LabeledField(m_emailField, this);
    m_passwordLabel = new signin::LabeledField(m_passwordField, this);
    m_remember = new signin::CheckRow(this);
    m_error = new signin::ErrorBox(this);
    m_error->hide();
    m_submit = new signin::PrimaryButton(this);
    m_signUp = new signin::TextLink(this);
    m_signUp->setPointSize(13);
    m_signUp->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    QLineEdit& email = m_emailField->edit();
    email.setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase | Qt::ImhNoPredictiveText);
    email.setPlaceholderText(kEmailHint);
    QLineEdit& password = m_passwordField->edit();
    password.setPlaceholderText(kPasswordHint);
    password.setInputMethodHints(Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText);
    setObscured(true);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_emailLabel);
    layout->addSpacing(16);
    layout->addWidget(m_passwordLabel);
    layout->addSpacing(12);
    layout->addWidget(m_remember, 0, Qt::AlignLeft);
    // The two spacings stay while the error box is hidden, so the row and the button are then 12 +
    // 12 = 24 px apart; a shown box opens up between them.
    layout->addSpacing(12);
    layout->addWidget(m_error);
    layout->addSpacing(12);
    layout->addWidget(m_submit);
    layout->addSpacing(14);
    layout->addWidget(m_signUp);

    connect(m_eye, &QAbstractButton::clicked, this, [this] { setObscured(!m_obscured); });
    connect(m_submit, &QAbstractButton::clicked, this, &LoginForm::submit);
    // Enter in either field stands for the main button.
    connect(&email, &QLineEdit::returnPressed, m_submit, &QAbstractButton::click);
    connect(&password, &QLineEdit::returnPressed, m_submit, &QAbstractButton::click);
    connect(m_signUp, &QAbstractButton::clicked, this, [this] {
        if (m_services.openRegisterPage)
            m_services.openRegisterPage();
    });
    connect(&LanguageNotifier::instance(), &LanguageNotifier::languageChanged, this,
            [this] { retranslate(); });
    // The label colours and the eye icon are built from the theme's colours, so both are made
    // anew; passing `m_obscured` back keeps the password as hidden or shown as it was.
    connect(&ThemeManager::instance(), &ThemeManager::changed, this, [this] {
        retranslate();
        setObscured(m_obscured);
    });
    retranslate();
    // Comes last because a `QCoro::Task` starts running at the call: the fields and the checkbox
    // must exist by then.
    runDetached(loadSavedEmail(), QStringLiteral("remembered address"));
}

// Ends the lifetime before the members and the child widgets go, so a coroutine that resumes later
// stops at its `alive.check()` instead of reaching a dead widget.
LoginForm::~LoginForm() {
    m_lifetime.end();
}

QLineEdit& LoginForm::emailEdit() const {
    return m_emailField->edit();
}

QLineEdit& LoginForm::passwordEdit() const {
    return m_passwordField->edit();
}

QString LoginForm::busyText() const {
    return m_submit->busyText();
}

// Serves language and theme changes alike, since the labels take their colour together with their
// text. The `updateGeometry` calls make the layout ask for new size hints, as the texts differ in
// width.
void LoginForm::retranslate() {
    const QColor labelColor = currentTheme().scheme.onSurfaceVariant;
    m_emailLabel->setLabel(preLoginT(QStringLiteral("EMAIL"), QStringLiteral("邮箱")), labelColor);
    m_passwordLabel->setLabel(preLoginT(QStringLiteral("PASSWORD"), QStringLiteral("密码")), labelColor);
    m_remember->setText(preLoginT(QStringLiteral("Remember email"), QStringLiteral("记住邮箱")));
    m_submit->setText(preLoginT(QStringLiteral("Continue"), QStringLiteral("继续")));
    m_signUp->setText(
        preLoginT(QStringLiteral("No account? Sign up"), QStringLiteral("没有账号？去官网购买")));
    m_remember->updateGeometry();
    m_signUp->updateGeometry();
    update();
}

void LoginForm::setObscured(bool obscured) {
    m_obscured = obscured;
    m_passwordField->edit().setEchoMode(obscured ? QLineEdit::Password : QLineEdit::Normal);
    const QColor color = currentTheme().scheme.onSurfaceVariant;
    // The icon shows the present state, while the accessible name says what a click will do: a
    // hidden password has the crossed eye and the name "Show password".
    IconSvg icon = obscured ? TavoIcons::eyeOff(color) : TavoIcons::eye(color);
    icon.size = signin::formStyle().iconSize;
    m_eye->setIcon(icon);
    m_eye->setAccessibleName(obscured ? preLoginT(QStringLiteral("Show password"), QStringLiteral("显示密码"))
                                      : preLoginT(QStringLiteral("Hide password"), QStringLiteral("隐藏密码")));
}

// Locks the inputs together with the button, so the address, the password and the checkbox keep
// their values while a sign-in runs.
void LoginForm::setBusy(bool busy, const QString& busyText) {
    m_busy = busy;
    m_emailField->setEnabled(!busy);
    m_passwordField->setEnabled(!busy);
    m_remember->setEnabled(!busy);
    m_signUp->setEnabled(!busy);
    m_submit->setBusy(busy, busyText);
}

// The box is shown whenever a text is present, even an empty one; only `nullopt` hides it.
void LoginForm::setError(std::optional<QString> text) {
    m_errorText = std::move(text);
    m_error->setText(m_errorText.value_or(QString()));
    m_error->setVisible(m_errorText.has_value());
}

// Used for real attempts; `showError` sets the same text without the announcement.
void LoginForm::reportFailure(const QString& text) {
    setError(text);
    m_error->announce();
}

void LoginForm::showError(const QString& text) {
    setError(text);
}

// Sets `m_busy` too, so `submit` does nothing from then on.
void LoginForm::showBusy(const QString& text) {
    setBusy(true, text);
}

void LoginForm::submit() {
    // `handleLogin` runs at once up to its first wait and sets `m_busy` before it, so a second
    // click or Enter already finds the flag set.
    if (m_busy)
        return;
    runDetached(handleLogin(), QStringLiteral("sign-in"));
}

QCoro::Task<void> LoginForm::loadSavedEmail() {
    const LifetimeWatch alive = m_lifetime.watch();
    QCoro::Task<KeyValueStore*> opening = m_services.preferences.sharedStore();
    KeyValueStore* store = co_await std::move(opening);
    alive.check();
    if (!store)
        co_return;
    // Missing values read as "not remembered". The fields change only when the flag is set and an
    // address is there, so a flag alone does not tick the box.
    const bool remember = store->getBool(QLatin1String(PreferenceKeys::rememberEmail)).value_or(false);
    const QString saved = store->getString(QLatin1String(PreferenceKeys::savedEmail)).value_or(QString());
    if (remember && !saved.isEmpty()) {
        m_remember->setChecked(true);
        m_emailField->edit().setText(saved);
    }
}

QCoro::Task<void> LoginForm::handleLogin() {
    const QString email = m_emailField->edit().text();
    const QString password = m_passwordField->edit().text();
    // Returns before the busy state is set, so there is nothing to undo here.
    if (email.isEmpty() || password.isEmpty()) {
        reportFailure(preLoginT(QStringLiteral("Please fill in all fields"), QStringLiteral("请填写所有字段")));
        co_return;
    }
    setBusy(true, preLoginT(QStringLiteral("Logging in..."), QStringLiteral("正在登录…")));
    setError(std::nullopt);

    // Everything a later step needs is copied now: the form may close while any step waits.
    const LifetimeWatch alive = m_lifetime.watch();
    const auto login = m_services.login;
    const auto fetch = m_services.fetchSubscription;
    const auto save = m_services.saveSubscription;
    const auto leave = m_services.leave;
    Preferences& preferences = m_services.preferences;
    AccountStatusNotifier& accountStatus = m_services.accountStatus;
    const QString trimmed = email.trimmed();

    std::exception_ptr failure;
    try {
        QCoro::Task<bool> signingIn = login(trimmed, password);
        co_await std::move(signingIn);
        alive.check();
        // The checkbox is read after the check, while the form is known to exist, and passed by
        // value; the saving itself needs no widget.
        QCoro::Task<void> remembering = saveEmailPreference(preferences, m_remember->isChecked(), email);
        co_await std::move(remembering);
        alive.check();
        // Only the button's caption changes here: the inputs are still locked from `setBusy`.
        m_submit->setBusy(
            true, preLoginT(QStringLiteral("Getting your nodes ready..."), QStringLiteral("正在准备节点…")));

        std::optional<SignInDestination> destination;
        // Turns the outcome into a destination. With the code `expired`, the helper sets the state
        // and rethrows, the switch reads `expired`, and the form leaves for that view. With
        // `network`, `NeedPurchase` gives the same destination without touching the state.
        try {
            QCoro::Task<void> keeping = fetchAndSaveSubscription(fetch, save, accountStatus);
            co_await std::move(keeping);
            destination = SignInDestination::home;
        } catch (const NeedPurchase&) {
            destination = SignInDestination::expired;
        } catch (...) {
            rethrowIfOwnerGone();
            switch (accountStatus.state()) {
            case AccountStatus::banned:
                destination = SignInDestination::banned;
                break;
            case AccountStatus::expired:
                destination = SignInDestination::expired;
                break;
            case AccountStatus::normal:
                // Hands the failure to the outer handler, which keeps the user on the form.
                throw;
            }
        }
        // A form closed during the download must not navigate any more. Each path that gets here
        // has set `destination`.
        alive.check();
        // The busy state stays: the page is on its way out.
        if (leave)
            leave(*destination);
        co_return;
    } catch (...) {
        rethrowIfOwnerGone();
        failure = std::current_exception();
    }
    // Needed besides `rethrowIfOwnerGone`: a login may fail with its own error after the form has
    // closed, and the lines below touch widgets.
    alive.check();
    setBusy(false);
    reportFailure(failureText(failure));
}

} // namespace velyn

#include "moc_sign_in_form.cpp"
