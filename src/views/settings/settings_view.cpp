/*
 * Builds the settings page as a scrolling column of cards and opens the page, sheet or picker
 * behind each tile. The cards are never updated in place: rebuild() creates the whole content anew
 * from a snapshot of the theme mode, locale and developer flag, and swaps it in at the same scroll
 * position. Settings listeners compare that snapshot first, while theme and language changes
 * rebuild directly. Tile actions write through the services, whose changes come back through the
 * listeners. The version label at the end counts quick taps and switches on developer mode, which
 * adds one more card.
 */
#include "settings/settings_view.h"

#include "common/clock.h"
#include "common/detached.h"
#include "l10n/app_localizations.h"
#include "settings/application/application_setting_view.h"
#include "settings/picker_sheet.h"
#include "settings/profiles/profile_management_view.h"
#include "settings/profiles/raw_subscription_source_view.h"
#include "settings/rules/route_rules_view.h"
#include "state/settings_providers.h"
#include "state/state_container.h"
#include "theme/theme_manager.h"
#include "theme/typography.h"
#include "widgets/navigator.h"
#include "widgets/scaffold/common_scaffold.h"
#include "widgets/scroll.h"
#include "widgets/sheets.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace velyn {

namespace {

// Distance of the cards' visible edges from the window. rebuild() subtracts the shadow's room from
// it, so it must not be smaller than that room.
constexpr int kMargin = 16;
constexpr int kCardGap = 16;
constexpr int kMaxColumnWidth = 640;

using namespace settings_colors;

// Allowed schemes of the support link: the web and the messaging service's own links.
bool isOpenableSupportLink(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    // An empty link makes an invalid URL and a relative one has no scheme, so both are refused
    // along with schemes such as file.
    return url.isValid() && (scheme == u"http" || scheme == u"https" || scheme == u"tg");
}

} // namespace

// ---- Version label
// ----------------------------------------------------------------------------------------

VersionUnlock::VersionUnlock(std::shared_ptr<const SettingsServices> services, QWidget* parent)
    : QAbstractButton(parent)
    , m_services(std::move(services)) {
    setObjectName(QStringLiteral("versionUnlock"));
    // Without a version function the label still appears and ends after the "v".
    const QString version = m_services->version ? m_services->version() : QString();
    setText(QStringLiteral("Velyn v") + version);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // A direct connection: onTap() runs inside the button's own click signal, and the change it
    // makes can rebuild the page around this label.
    connect(this, &QAbstractButton::clicked, this, &VersionUnlock::onTap);
}

// Counts taps in a row. The limit applies to the gap between two taps and not to the whole series:
// a tap after a longer pause sets the count back to 0 and then counts as the first of a new
// series.
void VersionUnlock::onTap() {
    const qint64 now = Clock::instance().nowMicros();
    if (m_lastTapMicros && now - *m_lastTapMicros > kMaxGapMicros)
        m_count = 0;
    m_lastTapMicros = now;
    ++m_count;
    if (m_count < kTapsToUnlock)
        return;
    ProviderContainer* ref = m_services->ref;
    // Nothing happens when developer mode is already on, nor without a container, where that
    // cannot be known.
    if (!ref || ref->read(appSettingProvider).developerMode)
        return;
    // Cleared before the change is made, because this label may be on its way out once the setting
    // has changed.
    m_count = 0;
    // The services outlive this label, which the change below rebuilds away.
    const std::shared_ptr<const SettingsServices> services = m_services;
    services->updateAppSetting([](AppSettingProps props) {
        props.developerMode = true;
        return props;
    });
    if (services->showBottomMessage)
        services->showBottomMessage(appLocalizations().developerModeEnableTip(), kConfirmationTime);
}

// Leaves 12 px at each side and 8 px above and below the text, which also enlarges the area that
// takes taps: a text of 80 by 15 gives 104 by 31. The font must match the one in paintEvent(), or
// the text is cut off or sits in the wrong amount of room.
QSize VersionUnlock::sizeHint() const {
    TextStyle style;
    style.size = 12;
    const QFontMetrics metrics(style.font(ThemeManager::instance().textScale()));
    return {metrics.horizontalAdvance(text()) + 24, metrics.height() + 16};
}

void VersionUnlock::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    TextStyle style;
    style.size = 12;
    painter.setFont(style.font(ThemeManager::instance().textScale()));
    painter.setPen(QColor(kGrey));
    painter.drawText(rect(), Qt::AlignCenter, text());
}

// ---- Placeholder page
// -------------------------------------------------------------------------------------

QWidget* placeholderSettingsPage(const QString& title) {
    // Stands in for a page whose factory is empty or gives nothing. The page has no parent here;
    // the caller passes it to the navigator.
    auto* body = new QWidget;
    auto* layout = new QVBoxLayout(body);
    layout->addStretch(1);
    auto* label = plainLabel(title, 15, 400, currentTheme().muted, body);
    label->setAlignment(Qt::AlignCenter);
    layout->addWidget(label);
    // Twice the stretch below as above puts the label a third of the way down the free height: of
    // 300 px, 100 lie above it and 200 below.
    layout->addStretch(2);
    auto* page = new BaseScaffold(title, {}, body);
    page->setObjectName(QStringLiteral("placeholderPage"));
    return page;
}

// ---- View
// -------------------------------------------------------------------------------------------------

SettingsView::SettingsView(std::shared_ptr<const SettingsServices> services, QWidget* parent)
    : QWidget(parent)
    , m_services(std::move(services))
    , m_scroll(new QScrollArea(this)) {
    setObjectName(QStringLiteral("settingsView"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    CommonScrollBar::install(*m_scroll);
    m_scroll->viewport()->setAutoFillBackground(false);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_scroll);

    // Without a container there is nothing to listen to, and the page shows the fixed values from
    // current().
    if (ProviderContainer* ref = m_services->ref) {
        // Goes through the comparison, since these records hold more fields than the page shows.
        m_subscriptions.push_back(
            ref->listen(themeSettingProvider, [this](const ThemeProps&, const ThemeProps&) { rebuildIfChanged(); }));
        m_subscriptions.push_back(ref->listen(
            appSettingProvider, [this](const AppSettingProps&, const AppSettingProps&) { rebuildIfChanged(); }));
    }
    // The colours and texts are taken when the cards are built: a new theme or language builds them anew,
    // whichever of the settings' listeners hears of the change first.
    connect(&ThemeManager::instance(), &ThemeManager::changed, this, &SettingsView::rebuild);
    connect(&LanguageNotifier::instance(), &LanguageNotifier::languageChanged, this, &SettingsView::rebuild);
    // The first build needs the scroll area, so it comes after the setup above.
    rebuild();
}

SettingsView::~SettingsView() = default;

// The snapshot of what the cards depend on. A setting that a card newly shows must be added here
// too, or its changes will not trigger a rebuild.
SettingsView::Shown SettingsView::current() const {
    if (!m_services->ref)
        return {ThemeMode::dark, std::nullopt, false};
    const AppSettingProps app = m_services->ref->read(appSettingProvider);
    return {m_services->ref->read(themeSettingProvider).themeMode, app.locale, app.developerMode};
}

void SettingsView::rebuildIfChanged() {
    // Before the first build m_shown is empty and differs from any snapshot. Afterwards a change
    // to a setting that is not shown leaves the cards, and the user's place among them, alone.
    if (m_shown != current())
        rebuild();
}

QString SettingsView::themeModeLabel(ThemeMode mode) {
    const AppLocalizations& texts = appLocalizations();
    switch (mode) {
    case ThemeMode::dark:
        return texts.dark();
    case ThemeMode::light:
        return texts.light();
    // Leaves the switch for the shared return, so a value outside the enumeration also reads as
    // the system mode. With no default case, the compiler can warn when a mode is added.
    case ThemeMode::system:
        break;
    }
    return texts.system();
}

// Prefers the link from the client information and falls back to the built-in one when there is no
// information yet or its link is empty. The link is not checked here; openSupport() does that for
// either source.
QString SettingsView::supportLink(const std::optional<ClientInfo>& info) {
    if (info) {
        const QString link = info->tgGroupUrl();
        if (!link.isEmpty())
            return link;
    }
    return QString::fromLatin1(kBuiltInSupportLink);
}

SettingsTile* SettingsView::addTile(SettingsSection* section, SettingsTile::Data data,
                                    std::function<void()> onTap) {
    auto* tile = new SettingsTile(std::move(data), section);
    // Queued, so the action starts after the tile has finished its click. An action may lead to a
    // rebuild, which discards the tile.
    connect(tile, &QAbstractButton::clicked, this, std::move(onTap), Qt::QueuedConnection);
    section->addRow(tile);
    return tile;
}

void SettingsView::rebuild() {
    // Recorded before building, so a listener that reports the same change afterwards finds no
    // difference and does not build a second time.
    m_shown = current();
    const Shown shown = *m_shown;
    // Takes the texts that apply at this widget's place in the tree, and the global ones where
    // none are set.
    const AppLocalizations texts = AppLocalizations::maybeOf(this).value_or(appLocalizations());

    // The scroll position survives the rebuild, so a picker's change does not jump to the top.
    const int scrolled = m_scroll->verticalScrollBar() ? m_scroll->verticalScrollBar()->value() : 0;
    auto* content = new QWidget;
    content->setAutoFillBackground(false);
    auto* outer = new QHBoxLayout(content);
    // The cards' edges keep the dashboard's side margins; their shadow's room lies inside them.
    const int side = kMargin - SettingsSection::kShadowRoom;
    outer->setContentsMargins(side, 8, side, 24);
    outer->setSpacing(0);
    auto* column = new QWidget(content);
    column->setMaximumWidth(kMaxColumnWidth);
    // A column of at most 640 px, centred in a wide window.
    outer->addStretch(0);
    outer->addWidget(column, 1);
    outer->addStretch(0);
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* title = new QLabel(texts.settings(), column);
    title->setObjectName(QStringLiteral("settingsTitle"));
    title->setTextFormat(Qt::PlainText);
    title->setFont(TavoTypography::largeTitle().font(ThemeManager::instance().textScale()));
    QPalette palette = title->palette();
    palette.setColor(QPalette::WindowText, currentTheme().text);
    title->setPalette(palette);
    title->setContentsMargins(4, 16, 0, 8);
    layout->addWidget(title);

    // Starts a new card below the previous one. The gap is added before each card, so the first is
    // also set off from the title.
    const auto section = [&] {
        layout->addSpacing(kCardGap);
        auto* card = new SettingsSection(column);
        layout->addWidget(card);
        return card;
    };
    // Makes a tap handler from a coroutine member and a label for the detached run. Only the
    // pointer to the label is kept until the tap, so it has to be a string literal.
    const auto run = [this](QCoro::Task<void> (SettingsView::*action)(), const char* what) {
        return [this, action, what] { runDetached((this->*action)(), QString::fromLatin1(what)); };
    };
    // Keeps which factory to use and reads it from the services at the tap. If it is empty,
    // pushPage() shows a placeholder under the given name, so an unfilled tile still opens
    // something.
    const auto page = [this](SettingsServices::PageFactory SettingsServices::*factory, QString name) {
        return [this, factory, name] {
            runDetached(pushPage((*m_services).*factory, name), QStringLiteral("settings page"));
        };
    };
    const QColor blue(kBlue), orange(kOrange), green(kGreen), red(kRed);

    SettingsSection* card = section();
    addTile(card, {SettingsIcon::cloud, blue, texts.subscriptions(), texts.manageVpnProfiles(), {}},
            run(&SettingsView::openProfiles, "profiles sheet"));
    addTile(card, {SettingsIcon::route, blue, texts.routeRules(), texts.customRoutingRules(), {}},
            run(&SettingsView::openRouteRules, "route rules sheet"));
    addTile(card, {SettingsIcon::globe, blue, texts.resources(), texts.geoipGeositeDatabases(), {}},
            page(&SettingsServices::resourcesPage, texts.resources()));

    card = section();
    addTile(card, {SettingsIcon::hub, orange, texts.connections(), texts.activeConnectionMonitoring(), {}},
            page(&SettingsServices::connectionsPage, texts.connections()));
    addTile(card, {SettingsIcon::list, orange, texts.requests(), texts.dnsHttpRequestLogs(), {}},
            page(&SettingsServices::requestsPage, texts.requests()));

    card = section();
    addTile(card, {SettingsIcon::sliders, green, texts.generalConfig(), texts.portsIpv6LogLevel(), {}},
            page(&SettingsServices::configPage, texts.generalConfig()));
    // This page is made here and not by a factory from the services. The title is empty because it
    // would serve only the placeholder, which is not needed when the factory always gives a page.
    addTile(card, {SettingsIcon::appSettings, green, texts.application(), texts.autoLaunchMinimizeBehavior(), {}},
            [this] {
                // A shared copy goes into the page, so the services last as long as the page does,
                // whatever becomes of this view.
                const std::shared_ptr<const SettingsServices> services = m_services;
                runDetached(pushPage([services] { return new ApplicationSettingView(services); }, QString()),
                            QStringLiteral("application settings"));
            });

    card = section();
    addTile(card, {SettingsIcon::beetle, orange, QStringLiteral("诊断日志"), QStringLiteral("出问题时查看 / 导出错误记录"), {}},
            page(&SettingsServices::logsPage, QStringLiteral("诊断日志")));

    card = section();
    addTile(card, {SettingsIcon::palette, orange, texts.appearance(), themeModeLabel(shown.themeMode), {}},
            run(&SettingsView::showThemePicker, "theme picker"));
    // Shows the stored locale as it is, for example "zh", and the text for the system when none is
    // set.
    addTile(card, {SettingsIcon::language, green, texts.language(), shown.locale.value_or(texts.system()), {}},
            run(&SettingsView::showLanguagePicker, "language picker"));

    card = section();
    addTile(card, {SettingsIcon::plane, blue, texts.telegramSupport(), texts.getHelpAndUpdates(), {}},
            [this] { openSupport(); });

    card = section();
    // The row has no subtitle, and its last field colours the title red like the icon. Without a
    // logout function a tap does nothing.
    addTile(card, {SettingsIcon::logOut, red, texts.logOut(), std::nullopt, red}, [this] {
        if (m_services->logout)
            runDetached(m_services->logout(), QStringLiteral("logout"));
    });

    // Cleared in each build, because the old card goes away with the old content and the pointer
    // would otherwise outlast it.
    m_developerCard = nullptr;
    if (shown.developerMode) {
        m_developerCard = section();
        m_developerCard->setObjectName(QStringLiteral("developerCard"));
        addTile(m_developerCard,
                {SettingsIcon::code, blue, texts.rawSubscriptionSource(), texts.rawSubscriptionSourceDesc(), {}},
                [this] {
                    const std::shared_ptr<const SettingsServices> services = m_services;
                    runDetached(pushPage([services] { return new RawSubscriptionSourceView(services); }, QString()),
                                QStringLiteral("raw subscription source"));
                });
    }

    layout->addSpacing(24);
    // Made anew with the rest of the content, so taps counted before a rebuild do not carry over.
    m_version = new VersionUnlock(m_services, column);
    layout->addWidget(m_version, 0, Qt::AlignHCenter);
    layout->addStretch(1);

    // setWidget() deletes the widget it replaces at once. Taking the old content out first allows
    // deleteLater(), which matters because a rebuild can start inside a click on the old version
    // label; that label must live until its handler returns.
    QWidget* previous = m_scroll->takeWidget();
    m_scroll->setWidget(content);
    m_content = content;
    if (previous)
        previous->deleteLater();
    // Set only after the new content is in place, because the scroll bar clamps the value to its
    // current range. If the content has become shorter, the page ends up at its new end.
    if (m_scroll->verticalScrollBar())
        m_scroll->verticalScrollBar()->setValue(scrolled);
}

// Searches the current content only. The pointers are good until the next rebuild, so they should
// not be kept.
QList<SettingsTile*> SettingsView::tiles() const {
    return m_content ? m_content->findChildren<SettingsTile*>() : QList<SettingsTile*>{};
}

// Finds a tile by its exact title, which is a translated text and changes with the language. The
// first match wins, and null means there is none.
SettingsTile* SettingsView::tile(const QString& title) const {
    for (SettingsTile* tile : tiles())
        if (tile->title() == title)
            return tile;
    return nullptr;
}

// Seven cards without developer mode, eight with it.
int SettingsView::sectionCount() const {
    return m_content ? int(m_content->findChildren<SettingsSection*>().size()) : 0;
}

QCoro::Task<void> SettingsView::showThemePicker() {
    const LifetimeWatch alive = m_lifetime.watch();
    ProviderContainer* ref = m_services->ref;
    if (!ref)
        co_return;
    const AppLocalizations& texts = appLocalizations();
    const ThemeMode mode = ref->read(themeSettingProvider).themeMode;
    // The order of these rows is the order of the modes array below, since the picker returns only
    // a row number. Here 0 is the system, 1 light and 2 dark; a change to one list needs the same
    // change in the other.
    QList<PickerSheet::Row> rows{
        {SettingsIcon::brightnessAuto, texts.system(), mode == ThemeMode::system},
        {SettingsIcon::sun, texts.light(), mode == ThemeMode::light},
        {SettingsIcon::moon, texts.dark(), mode == ThemeMode::dark},
    };
    QCoro::Task<std::optional<int>> picked = PickerSheet::show(*this, texts.appearance(), std::move(rows));
    const std::optional<int> choice = co_await std::move(picked);
    // The page may have gone while the picker was open, so its life is checked before m_services
    // is used.
    alive.check();
    if (!choice)
        co_return;
    static constexpr ThemeMode modes[] = {ThemeMode::system, ThemeMode::light, ThemeMode::dark};
    if (*choice >= 0 && *choice < 3 && m_services->setThemeMode)
        m_services->setThemeMode(modes[*choice]);
}

QCoro::Task<void> SettingsView::showLanguagePicker() {
    const LifetimeWatch alive = m_lifetime.watch();
    const AppLocalizations& texts = appLocalizations();
    // The language in force is marked as the appearance is: none set is the system's.
    const std::optional<QString> inForce = m_shown ? m_shown->locale : std::nullopt;
    // Compares the beginning only, so a locale with a region counts as well: "zh_CN" marks the
    // Chinese row. A stored locale of another language, such as "fr", marks no row at all.
    const auto speaks = [&inForce](QLatin1StringView language) {
        return inForce && inForce->startsWith(language, Qt::CaseInsensitive);
    };
    QList<PickerSheet::Row> rows{
        {SettingsIcon::brightnessAuto, texts.systemDefault(), !inForce},
        {SettingsIcon::language, texts.en(), speaks(QLatin1StringView("en"))},
        {SettingsIcon::language, texts.chinese(), speaks(QLatin1StringView("zh"))},
    };
    QCoro::Task<std::optional<int>> picked = PickerSheet::show(*this, texts.language(), std::move(rows));
    const std::optional<int> choice = co_await std::move(picked);
    alive.check();
    if (!choice || *choice < 0 || *choice > 2 || !m_services->updateAppSetting)
        co_return;
    // Stays empty for row 0, and an empty locale is how the settings say that the system decides.
    // Row 1 stores "en" and row 2 stores "zh", without a region.
    std::optional<QString> locale;
    if (*choice == 1)
        locale = QStringLiteral("en");
    else if (*choice == 2)
        locale = QStringLiteral("zh");
    // The locale is captured by value and is the only field replaced; the rest of the record goes
    // back as it came.
    m_services->updateAppSetting([locale](AppSettingProps props) {
        props.locale = locale;
        return props;
    });
}

void SettingsView::openSupport() {
    const std::optional<ClientInfo> info = m_services->clientInfo ? m_services->clientInfo() : std::nullopt;
    // Strict parsing makes a malformed link invalid, where the tolerant mode would try to repair
    // it. It is then refused below like a link with a foreign scheme.
    const QUrl url(supportLink(info), QUrl::StrictMode);
    // Only the web and the messaging service's own links are handed on: a link from the backend must
    // never open a local file or another program's scheme.
    if (!isOpenableSupportLink(url)) {
        if (m_services->showBottomMessage)
            m_services->showBottomMessage(QStringLiteral("无法打开链接"), kConfirmationTime);
        return;
    }
    if (m_services->openUrl)
        m_services->openUrl(url);
}

QCoro::Task<void> SettingsView::openProfiles() {
    const LifetimeWatch alive = m_lifetime.watch();
    // The sheet gets its own share of the services through the lambda, so it does not reach them
    // through this view.
    const std::shared_ptr<const SettingsServices> services = m_services;
    QCoro::Task<std::optional<std::any>> shown = showDraggableSheetAny(
        *this, [services](DraggableSheetLayer& sheet) { return new ProfileManagementView(services, sheet); });
    co_await std::move(shown);
}

// Ends when this sheet closes, which also happens when the user goes on to the rule editor. The
// sheet that appears after the editor is opened by RouteRulesView itself and is not awaited here.
QCoro::Task<void> SettingsView::openRouteRules() {
    const LifetimeWatch alive = m_lifetime.watch();
    const std::shared_ptr<const SettingsServices> services = m_services;
    QCoro::Task<std::optional<std::any>> shown = showDraggableSheetAny(
        *this, [services](DraggableSheetLayer& sheet) { return new RouteRulesView(services, sheet); });
    co_await std::move(shown);
}

// Common way to a full page. The title is used only for the placeholder, when the factory is empty
// or returns null. The coroutine then waits for the navigator's result and drops it, as these
// pages report nothing back to the settings.
QCoro::Task<void> SettingsView::pushPage(SettingsServices::PageFactory factory, QString title) {
    const LifetimeWatch alive = m_lifetime.watch();
    QWidget* page = factory ? factory() : nullptr;
    if (!page)
        page = placeholderSettingsPage(title);
    QCoro::Task<std::optional<std::any>> pushed = BaseNavigator::pushAny(*this, page);
    co_await std::move(pushed);
}

} // namespace velyn

#include "moc_settings_view.cpp"
