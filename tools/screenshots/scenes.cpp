/*
 * Fills the registry with the scenes of the tool. The small factories return closures that build a
 * fresh widget on each call, so one variant's state does not carry over into the next. Pages that
 * need services get idle ones owned by the widget around them, which has to delete the page before
 * those services go. Work that needs a widget already on screen is left in context.afterShown,
 * which the renderer runs once after the first layout and before the picture is taken.
 */
#include "scenes.h"

#include "scrolling_page.h"

#include "account/auth_service.h"
#include "common/detached.h"
#include "gallery/cards_demo.h"
#include "gallery/charts_demo.h"
#include "gallery/editors_demo.h"
#include "gallery/empty_states_demo.h"
#include "gallery/gallery_page.h"
#include "gallery/list_demo.h"
#include "gallery/open_container_demo.h"
#include "gallery/scaffold_demo.h"
#include "gallery/tab_bar_demo.h"
#include "home_shell.h"
#include "init_error_screen.h"
#include "invalid_account_view.h"
#include "l10n/app_localizations.h"
#include "locale_switcher.h"
#include "screen_services.h"
#include "splash_page.h"
#include "state/account_providers.h"
#include "state/settings_providers.h"
#include "state/state_container.h"
#include "storage/credential_store.h"
#include "storage/preferences.h"
#include "theme/theme_manager.h"
#include "welcome_page.h"
#include "widgets/common_dialog.h"
#include "widgets/input_dialog.h"
#include "widgets/message_bar.h"
#include "widgets/overlay_host.h"
#include "widgets/sheets.h"
#include "widgets/status_manager.h"
#include "widgets/ui_clock.h"

#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>

#include <QPainter>
#include <QVBoxLayout>

namespace velyn::screenshots {

namespace {

// The sections are copied into the closure because it runs after registerScenes has returned, once
// for each variant.
SceneBuilder gallery(QList<GallerySection> sections) {
    return [sections](SceneContext&) { return std::make_unique<GalleryPage>(sections); };
}

// A page in the theme's page colour holding one element's demo at its natural height.
class DemoPage final : public ScrollingPage {
public:
    explicit DemoPage(QWidget* (*makeDemo)(QWidget*)) {
        auto* layout = new QVBoxLayout(content());
        layout->setContentsMargins(24, 24, 24, 24);
        layout->addWidget(makeDemo(content()));
        // The stretch takes the spare height below the demo, which would otherwise be pulled out
        // to fill the page.
        layout->addStretch(1);
        showContent();
    }
};

// A signed-out account that answers nothing: the splash and the invalid-account view only read it here.
class StillAccount final : public AuthService {
public:
    AuthStatus status() const override { return AuthStatus::unauthenticated; }
    std::optional<AuthUser> user() const override { return std::nullopt; }
    QCoro::Task<bool> login(QString, QString) override { co_return false; }
    QCoro::Task<void> logout() override { co_return; }
    // There is no co_return or co_await in the body, so this is a plain function and not a
    // coroutine: the exception leaves the call itself and no task is ever made.
    QCoro::Task<ClientInfo> fetchClientInfo() override { throw std::runtime_error("no account in a screenshot"); }
    QCoro::Task<Json> clientApi(QByteArray, QString, std::optional<Json>) override { co_return Json::object(); }
    QCoro::Task<std::optional<SubscriptionResponse>> fetchSubscription() override { co_return std::nullopt; }
    QCoro::Task<void> refreshSession() override { co_return; }
};

// Finishes with a null pointer, so a page that opens its preferences here has to manage without
// any.
QCoro::Task<StringPreferences*> noPreferences() {
    co_return nullptr;
}

// What a top-level page reaches of the program, for a still picture: state of its own, a signed-out
// account, and operations that do nothing.
class StillScreenServices final : public ScreenServices {
public:
    ProviderContainer& ref() override { return m_container; }
    AuthService& auth() override { return m_account; }
    Notifier<AuthStatus>& authState() override { return m_authState; }
    AccountStatusNotifier& accountStatus() override { return m_accountStatus; }
    // Each call of the opener starts a new task, as a task is awaited once and could not be shared
    // between callers.
    StringPreferencesOpener preferences() override { return [] { return noPreferences(); }; }
    // These operations finish without suspending, so a page awaiting one of them goes straight on.
    QCoro::Task<void> stopProxy() override { co_return; }
    QCoro::Task<void> refreshSubscriptionNow() override { co_return; }
    QCoro::Task<void> openBuyPage() override { co_return; }
    void printLine(const QString&) override {}

private:
    ProviderContainer m_container;
    StillAccount m_account;
    // Starts at the same status that StillAccount::status() reports; keep the two alike, or a page
    // reading both would see a contradiction.
    Notifier<AuthStatus> m_authState{AuthStatus::unauthenticated};
    AccountStatusNotifier m_accountStatus;
};

// A top-level page with the services it reads, which live as long as it does.
class TopLevelScene final : public QWidget {
public:
    // Members are built before this body runs, so makePage gets finished services. Adding the page
    // to the layout makes it a direct child, which is how the destructor finds it.
    explicit TopLevelScene(const std::function<QWidget*(ScreenServices&)>& makePage) {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(makePage(m_services));
    }
    // The page goes first: it may still speak to the services as it goes.
    ~TopLevelScene() override { qDeleteAll(findChildren<QWidget*>(Qt::FindDirectChildrenOnly)); }

private:
    // Members are destroyed before QWidget's own destructor deletes child widgets. Without the
    // explicit deletion above, the page would outlive these services.
    StillScreenServices m_services;
};

SceneBuilder topLevel(std::function<QWidget*(ScreenServices&)> makePage) {
    return [makePage](SceneContext&) { return std::make_unique<TopLevelScene>(makePage); };
}

// Takes a plain function pointer, whose type carries no default argument, so DemoPage passes the
// parent explicitly.
SceneBuilder demo(QWidget* (*makeDemo)(QWidget*)) {
    return [makeDemo](SceneContext&) { return std::make_unique<DemoPage>(makeDemo); };
}

// The language pill reads and writes the settings, so its page holds a state container of its own.
class LocaleSwitcherPage final : public QWidget {
public:
    LocaleSwitcherPage() {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(24, 24, 24, 24);
        layout->addWidget(makeLocaleSwitcherDemo(m_container, this));
        layout->addStretch(1);
    }

protected:
    // The colour is looked up on each paint, so it is that of the theme set for the variant being
    // shot.
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), currentTheme().page); }

private:
    ProviderContainer m_container;
};

// A page of content with the overlay over it; `open` shows a notice, a dialog or a sheet once it is up, so
// the shot has something behind the barrier to dim and blur.
SceneBuilder overlayScene(std::function<void(OverlayHost& host)> open) {
    // `open` is copied into the builder and again into the hook, since each of them runs after the
    // scope that made it has ended.
    return [open](SceneContext& context) {
        // The overlay lies on a plain body, as the application's does: a scroll area lists only its viewport
        // and bars to assistive technology, so an overlay laid on one would never be read.
        auto page = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(page.get());
        // No margins, so the backdrop reaches the window's edges and the overlay has content
        // behind it everywhere.
        layout->setContentsMargins(0, 0, 0, 0);
        auto* backdrop = new GalleryPage(QList<GallerySection>{GallerySection::strokeIcons});
        // Only something behind the overlay to dim: the keyboard goes to what the overlay shows.
        backdrop->setFocusPolicy(Qt::NoFocus);
        layout->addWidget(backdrop);
        new OverlayHost(*page);
        // The hook is given only the root, so the host is looked up from it again. If none is
        // found, nothing opens and the shot shows the backdrop alone.
        context.afterShown = [open](QWidget& root) {
            if (OverlayHost* host = OverlayHost::of(&root))
                open(*host);
        };
        return page;
    };
}

[[maybe_unused]] QCoro::Task<QString> readyPath(QString path) {
    co_return path;
}
[[maybe_unused]] QCoro::Task<void> noWork() {
    co_return;
}
// Like fetchClientInfo above this is not a coroutine, so the refusal is thrown by the call itself,
// before there is a task to await.
template <typename T> QCoro::Task<T> refused() {
    throw std::runtime_error("the gallery signs nobody in");
}

// The welcome page over idle stand-ins: its preferences in a folder of its own, nothing signed in, and
// a sign-in that is refused at once. `arrange` puts the form into the state the shot shows.
class WelcomeScene final : public QWidget {
public:
    // The path is worked out once, while the members are being built, and kept in the opener. The
    // coroutine takes it by value, so it holds its own copy however long it stays suspended.
    explicit WelcomeScene(std::function<void(LoginForm&)> arrange)
        : m_preferences([path = m_dir.filePath(QStringLiteral("prefs.json"))] { return readyPath(path); },
                        m_credentials) {
        // The callbacks are matched by position, so their order has to follow that of
        // SignInServices. The two that would bring a result throw; the rest do nothing.
        SignInServices services{m_container, m_preferences, m_accountStatus,
                                [](QString, QString) { return refused<bool>(); },
                                [] { return refused<std::optional<SubscriptionResponse>>(); },
                                [](SubscriptionResponse) { return noWork(); }, [](SignInDestination) {},
                                [] {}};
        m_page = new WelcomePage(services, this);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(m_page);
        // An empty function counts as false, which is how welcomeScene({}) leaves the form as the
        // page built it. Otherwise the form is arranged here, before the page is shown.
        if (arrange)
            arrange(m_page->form());
    }
    // The page goes before the services it was given.
    ~WelcomeScene() override { delete m_page; }

private:
    static QCoro::Task<QString> readyPath(QString path) { co_return path; }
    static QCoro::Task<void> noWork() { co_return; }
    template <typename T> static QCoro::Task<T> never() { throw std::runtime_error("not in the gallery"); }

    // The order of these members matters. m_preferences is built from the folder and the
    // credential store, so both stand above it. Destruction runs the other way, so the preferences
    // are gone before QTemporaryDir removes the folder.
    QTemporaryDir m_dir;
    MemoryCredentialStore m_credentials;
    Preferences m_preferences;
    ProviderContainer m_container;
    AccountStatusNotifier m_accountStatus;
    // A child of this widget that is still deleted by hand. Deleting it takes it off the parent's
    // list of children, so QWidget does not delete it a second time.
    WelcomePage* m_page = nullptr;
};

SceneBuilder welcomeScene(std::function<void(LoginForm&)> arrange) {
    return [arrange](SceneContext& context) {
        auto scene = std::make_unique<WelcomeScene>(arrange);
        // Holds the clock by reference and not the context. The clock moves only when told to, so
        // without this step the shot would show the page at the instant it appeared and not 1400
        // ms later.
        context.afterShown = [&clock = context.clock](QWidget&) { clock.advance(std::chrono::milliseconds(1400)); };
        return scene;
    };
}

// Fills both fields. A scene that needs an empty password sets the email alone, as
// "welcome-error-empty" does.
void fillForm(LoginForm& form, const QString& email) {
    form.emailEdit().setText(email);
    form.passwordEdit().setText(QStringLiteral("correct horse"));
}

QWidget* sheetBody(const QString& text) {
    auto* body = new QLabel(text);
    // Plain text keeps any angle brackets in a translation literal, and word wrap lets the same
    // body fit sheets of different widths.
    body->setTextFormat(Qt::PlainText);
    body->setWordWrap(true);
    body->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    body->setContentsMargins(16, 8, 16, 24);
    return body;
}

} // namespace

// The order of the calls is the order in which --list prints the scenes and a full run renders
// them. The last argument says whether the language matters: true gives eight files for a scene,
// false gives four. A repeated name throws.
void registerScenes(SceneRegistry& registry) {
    registry.add(QStringLiteral("gallery-colours"), gallery({GallerySection::colourRoles}), true);
    registry.add(QStringLiteral("gallery-fixed-colours"), gallery({GallerySection::fixedColours}), true);
    registry.add(QStringLiteral("gallery-type"), gallery({GallerySection::typeScale}), true);
    registry.add(QStringLiteral("gallery-serif"), gallery({GallerySection::serifStyles}), true);
    registry.add(QStringLiteral("gallery-icons"), gallery({GallerySection::strokeIcons}), true);
    // The labels are fixed strings in the demo, so a second language would give the same picture.
    // The files are named like gallery-tab-bar-dark-narrow.png.
    registry.add(QStringLiteral("gallery-tab-bar"), demo(&makeTabBarDemo), false);
    registry.add(QStringLiteral("gallery-charts"), demo(&makeChartsDemo), false);
    registry.add(QStringLiteral("gallery-editors"), demo(&makeEditorsDemo), true);

    registry.add(QStringLiteral("gallery-cards"), demo(&makeCardsDemo), false);
    registry.add(QStringLiteral("gallery-scaffold"), demo(&makeScaffoldDemo), true);
    registry.add(QStringLiteral("gallery-list-items"), demo(&makeListItemsDemo), false);
    registry.add(QStringLiteral("gallery-open-container"), demo(&makeOpenContainerDemo), false);
    registry.add(QStringLiteral("gallery-empty-states"), demo(&makeEmptyStatesDemo), false);
    registry.add(
        QStringLiteral("gallery-locale-switcher"),
        [](SceneContext&) { return std::make_unique<LocaleSwitcherPage>(); }, false);

    registry.add(QStringLiteral("welcome-empty"), welcomeScene({}), true);
    registry.add(QStringLiteral("welcome-filled"), welcomeScene([](LoginForm& form) {
                     fillForm(form, QStringLiteral("me@example.com"));
                 }),
                 true);
    // The wording is asked for inside the closure, which runs after the variant's language is
    // loaded. Taken during registration, it would be settled before any variant was chosen.
    registry.add(QStringLiteral("welcome-busy"), welcomeScene([](LoginForm& form) {
                     fillForm(form, QStringLiteral("me@example.com"));
                     form.showBusy(preLoginT(QStringLiteral("Logging in..."), QStringLiteral("正在登录…")));
                 }),
                 true);
    registry.add(QStringLiteral("welcome-busy-nodes"), welcomeScene([](LoginForm& form) {
                     fillForm(form, QStringLiteral("me@example.com"));
                     form.showBusy(preLoginT(QStringLiteral("Getting your nodes ready..."),
                                             QStringLiteral("正在准备节点…")));
                 }),
                 true);
    registry.add(QStringLiteral("welcome-error-empty"), welcomeScene([](LoginForm& form) {
                     form.emailEdit().setText(QStringLiteral("me@example.com"));
                     form.showError(
                         preLoginT(QStringLiteral("Please fill in all fields"), QStringLiteral("请填写所有字段")));
                 }),
                 true);
    // The account service's own failures, as it words them.
    const std::pair<const char*, const char*> failures[] = {
        {"welcome-error-credentials", "邮箱或密码错误"},
        {"welcome-error-login-failed", "登录失败，请稍后重试"},
        {"welcome-error-unreachable", "网络连接失败，请检查网络后重试"},
        {"welcome-error-malformed", "the reply has no token"},
        {"welcome-error-subscription-reset", "订阅链接已重置，请重新登录"},
        {"welcome-error-download", "订阅暂时不可用（502），请稍后再试"},
        {"welcome-error-markup", "<b>账号</b> 已锁定 <a href=\"https://example.com\">申诉</a>"},
    };
    // The closure owns a converted QString, so it needs nothing from this array once the function
    // returns. The messages are not translated: the zh and en shots of a scene show the same one.
    for (const auto& [name, text] : failures)
        registry.add(QString::fromLatin1(name), welcomeScene([text = QString::fromUtf8(text)](LoginForm& form) {
                         fillForm(form, QStringLiteral("me@example.com"));
                         form.showError(text);
                     }),
                     true);
    registry.add(QStringLiteral("welcome-error-long-email"), welcomeScene([](LoginForm& form) {
                     // 120 letters and the 12 characters of "@example.com" make an address of 132
                     // characters with no space to break at. It is shown twice, in the field and
                     // at the end of the error.
                     const QString address = QString(120, QLatin1Char('a')) + QStringLiteral("@example.com");
                     fillForm(form, address);
                     form.showError(QStringLiteral("无此账号：") + address);
                 }),
                 true);

    registry.add(QStringLiteral("splash"),
                 topLevel([](ScreenServices& services) { return new SplashPage(services); }), true);
    // Differs from the next scene only in the reason passed; the services behind both are the same
    // idle kind.
    registry.add(QStringLiteral("invalid-account-expired"), topLevel([](ScreenServices& services) {
                     return new InvalidAccountView(services, InvalidAccountReason::expired);
                 }),
                 true);
    registry.add(QStringLiteral("invalid-account-banned"), topLevel([](ScreenServices& services) {
                     return new InvalidAccountView(services, InvalidAccountReason::banned);
                 }),
                 true);
    // The start-up error page is fixed Chinese text around the error, the same in both languages.
    registry.add(
        QStringLiteral("init-error"),
        [](SceneContext&) {
            return std::make_unique<InitErrorScreen>(
                QStringLiteral("DatabaseException: unable to open database file (code 14)"),
                QStringLiteral("migration check\npreferences\nstate container\nprofiles"));
        },
        false);
    registry.add(QStringLiteral("overlay-notice"), overlayScene([](OverlayHost& host) {
                     // The texts are fetched in the hook, when the variant's language is in force.
                     const AppLocalizations& texts = appLocalizations();
                     host.statusManager().message(texts.subscriptionRefreshFailed(),
                                                  MessageAction{texts.tryAnotherNode(), [] {}});
                 }),
                 true);
    // A confirmation on the window's message bar, over the page.
    registry.add(QStringLiteral("overlay-message-bar"), overlayScene([](OverlayHost& host) {
                     host.messageBar().showMessage(QStringLiteral("订阅已刷新"), MessageBar::Mode::replace,
                                                   std::chrono::seconds(4));
                 }),
                 true);
    registry.add(QStringLiteral("overlay-message-dialog"), overlayScene([](OverlayHost& host) {
                     // Nobody answers the dialog during a shot, so the hook must not wait for it.
                     // The task is left to itself, and the dialog is still open when the picture
                     // is taken.
                     runDetached(showConfirmDialog(host, appLocalizations().resetPageChangesTip()),
                                 QStringLiteral("screenshot dialog"));
                 }),
                 true);
    // The offer of a newer version: its version line above the backend's message.
    registry.add(QStringLiteral("overlay-update-dialog"), overlayScene([](OverlayHost& host) {
                     const AppLocalizations& texts = appLocalizations();
                     // The title and the confirm text follow the variant's language, while the
                     // version and the message are fixed strings.
                     MessageOptions options;
                     options.heading = QStringLiteral("v1.5.0");
                     options.title = texts.discoverNewVersion();
                     options.confirmText = texts.goDownload();
                     runDetached(showConfirmDialog(host, QStringLiteral("连接更快，节点列表打开更迅速。"), options),
                                 QStringLiteral("screenshot update dialog"));
                 }),
                 true);
    registry.add(QStringLiteral("overlay-input-dialog"), overlayScene([](OverlayHost& host) {
                     InputDialogProps props;
                     props.title = appLocalizations().value();
                     // The value differs from resetValue by its "/ping" path, so the dialog opens
                     // with something to reset.
                     props.value = QStringLiteral("https://example.com/ping");
                     props.resetValue = QStringLiteral("https://example.com");
                     runDetached(showInputDialog(host, props), QStringLiteral("screenshot input dialog"));
                 }),
                 true);
    // The same request shows a bottom sheet on the narrow window and a side sheet on the wide one.
    registry.add(QStringLiteral("overlay-sheet"), overlayScene([](OverlayHost& host) {
                     QWidget& context = host.view();
                     runDetached(showSheetAny(context,
                                              [](SheetType type) {
                                                  const AppLocalizations& texts = appLocalizations();
                                                  // The type is decided by the caller of this function
                                                  // and passed on, so the scaffold fits the kind of
                                                  // sheet it is placed in.
                                                  return new AdaptiveSheetScaffold(
                                                      type, sheetBody(texts.ruleModeHelpBody()),
                                                      texts.modeHelpTitle());
                                              }),
                                 QStringLiteral("screenshot sheet"));
                 }),
                 true);

    // The call only makes the builder; the shell itself is built when a variant is shot. The three
    // scenes differ in the tab they name.
    registry.add(QStringLiteral("home-shell-dashboard"), programHomeShell(VelynHome::HomeTab::dashboard),
                 true);
    registry.add(QStringLiteral("home-shell-invitation"), programHomeShell(VelynHome::HomeTab::invitation),
                 true);
    registry.add(QStringLiteral("home-shell-settings"), programHomeShell(VelynHome::HomeTab::settings), true);
    // These add to the same registry, so their names must differ from each other's and from those
    // above. The list may still move in memory as it grows, so a Scene pointer is good to keep
    // only after the last of them has returned.
    registerNodeSelectorScenes(registry);
    registerDashboardCardScenes(registry);
    registerDashboardScenes(registry);
    registerShopScenes(registry);
    registerCoreSettingsScenes(registry);
    registerLogsScenes(registry);
    registerCardScenes(registry);
    registerSettingsScenes(registry);
    registerControlStateScenes(registry);
}

} // namespace velyn::screenshots
