/*
 * Builds the page of core settings, one row per item, and keeps each row in step with the state
 * container. The constructor first creates the rows in list order, then subscribes each to the one
 * field it shows. A subscription runs its callback at once and again on a change, filling in the
 * subtitle or giving the row a new delegate that holds the current value. Edits never touch the
 * widgets directly: a delegate's callback writes the field to its provider, and the changed record
 * comes back through the subscription. The port row differs, opening a dialog through a coroutine.
 */
#include "config/config_view.h"

#include "common/detached.h"
#include "common/extensions.h"
#include "config/config_services.h"
#include "config/port_dialog.h"
#include "config/setting_icons.h"
#include "editor_selection.h"
#include "enum/enum_support.h"
#include "l10n/app_localizations.h"
#include "models/clash_config.h"
#include "models/config.h"
#include "state/global_state.h"
#include "state/settings_providers.h"
#include "widgets/editors/editor_page.h"
#include "widgets/list/delegates.h"
#include "widgets/list/list_item.h"
#include "widgets/list/list_view.h"
#include "widgets/scaffold/common_scaffold.h"

#include <QScrollArea>
#include <QVBoxLayout>

#include <memory>

namespace velyn {

namespace {

constexpr qint64 kDefaultKeepAlive = 30;

// Calls `apply` now and whenever the projected field of the provider's record changes; other fields of the
// record leave the row alone.
template <typename P, typename Project, typename Apply>
Subscription watchField(ProviderContainer& ref, const P& provider, Project project, Apply apply) {
    using State = typename P::State;
    using Value = std::decay_t<std::invoke_result_t<Project&, const State&>>;
    // The outer optional marks that nothing has been applied yet, which matters where the field is
    // itself optional: an unset `globalUa` must still be applied the first time, though it is
    // empty. It sits behind a shared pointer so that copies of the callback compare against one
    // value.
    auto last = std::make_shared<std::optional<Value>>();
    return ref.watch(provider, [last, project, apply](const State& state) mutable {
        Value value = project(state);
        // With a keep-alive of 30, a change of the log level projects 30 again and ends here, so
        // the row's delegate is not rebuilt; a change to 60 goes on.
        if (*last && **last == value)
            return;
        *last = value;
        // The value is stored before this call, so if `apply` sets off another notification, that
        // one compares against the new value.
        apply(value);
    });
}

// Replaces the record with a copy that differs in one field; the notifier tells nobody when it is equal.
template <typename P, typename Record, typename Field, typename Value>
void writeField(ProviderContainer& ref, const P& provider, Field Record::*member, Value value) {
    // The change is applied to the record the notifier passes in, not to one read earlier, so
    // edits to its other fields are kept.
    ref.notifier(provider).update(
        [member, value = std::move(value)](const Record& record) { return with(record, member, value); });
}

std::optional<qint64> wholeNumber(const QString& text) {
    bool ok = false;
    // Decimal only: "010" gives 10, while an empty text, "12a", "1.5" and numbers beyond 64 bits
    // give nothing.
    const qint64 value = text.toLongLong(&ok, 10);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

TextValidator keepAliveValidator() {
    return [](const QString& text) -> std::optional<QString> {
        const AppLocalizations& l10n = appLocalizations();
        // Tested first, because an empty string would also fail the number check and get the wrong
        // message.
        if (text.isEmpty())
            return l10n.emptyTip(l10n.interval());
        if (!wholeNumber(text))
            return l10n.numberTip(l10n.interval());
        return std::nullopt;
    };
}

TextValidator testUrlValidator() {
    return [](const QString& text) -> std::optional<QString> {
        const AppLocalizations& l10n = appLocalizations();
        if (text.isEmpty())
            return l10n.emptyTip(l10n.testUrl());
        if (!isUrl(text))
            return l10n.urlTip(l10n.testUrl());
        return std::nullopt;
    };
}

SettingIcon iconOf(ConfigItem item) {
    // There is no default case, so a compiler that checks switches over enums can point out an
    // item added without an icon; the return below covers values outside the enum.
    switch (item) {
    case ConfigItem::logLevel:
        return SettingIcon::info;
    case ConfigItem::ua:
        return SettingIcon::computer;
    case ConfigItem::keepAliveInterval:
        return SettingIcon::timer;
    case ConfigItem::testUrl:
        return SettingIcon::timeline;
    case ConfigItem::port:
        return SettingIcon::target;
    case ConfigItem::hosts:
        return SettingIcon::list;
    case ConfigItem::ipv6:
        return SettingIcon::waterDrop;
    case ConfigItem::allowLan:
        return SettingIcon::hub;
    case ConfigItem::unifiedDelay:
        return SettingIcon::compress;
    case ConfigItem::appendSystemDns:
        return SettingIcon::dns;
    case ConfigItem::findProcess:
        return SettingIcon::molecule;
    case ConfigItem::tcpConcurrent:
        return SettingIcon::doubleArrow;
    case ConfigItem::geodataLoader:
        return SettingIcon::memoryChip;
    }
    return SettingIcon::info;
}

QString titleOf(ConfigItem item) {
    const AppLocalizations& l10n = appLocalizations();
    switch (item) {
    case ConfigItem::logLevel:
        return l10n.logLevel();
    case ConfigItem::ua:
        return QStringLiteral("UA");
    case ConfigItem::keepAliveInterval:
        return l10n.keepAliveIntervalDesc();
    case ConfigItem::testUrl:
        return l10n.testUrl();
    case ConfigItem::port:
        return l10n.port();
    case ConfigItem::hosts:
        return QStringLiteral("Hosts");
    case ConfigItem::ipv6:
        return QStringLiteral("IPv6");
    case ConfigItem::allowLan:
        return l10n.allowLan();
    case ConfigItem::unifiedDelay:
        return l10n.unifiedDelay();
    case ConfigItem::appendSystemDns:
        return l10n.appendSystemDns();
    case ConfigItem::findProcess:
        return l10n.findProcessMode();
    case ConfigItem::tcpConcurrent:
        return l10n.tcpConcurrent();
    case ConfigItem::geodataLoader:
        return l10n.geodataLoader();
    }
    return {};
}

// The fixed subtitle of a switch or page row; the others show their value.
QString fixedSubtitleOf(ConfigItem item) {
    const AppLocalizations& l10n = appLocalizations();
    switch (item) {
    case ConfigItem::hosts:
        return l10n.hostsDesc();
    case ConfigItem::ipv6:
        return l10n.ipv6Desc();
    case ConfigItem::allowLan:
        return l10n.allowLanDesc();
    case ConfigItem::unifiedDelay:
        return l10n.unifiedDelayDesc();
    case ConfigItem::appendSystemDns:
        return l10n.appendSystemDnsTip();
    case ConfigItem::findProcess:
        return l10n.findProcessModeDesc();
    case ConfigItem::tcpConcurrent:
        return l10n.tcpConcurrentDesc();
    case ConfigItem::geodataLoader:
        return l10n.geodataLoaderDesc();
    // Log level, UA, keep-alive, test URL and port start with an empty subtitle; `follow` fills it
    // with the current value.
    default:
        return {};
    }
}

std::shared_ptr<const Delegate> switchOf(bool value, std::function<void(bool)> onChanged) {
    return std::make_shared<const SwitchDelegate>(value, std::move(onChanged));
}

} // namespace

const QList<ConfigItem>& generalItems() {
    // This order is the order on the page, and both loops of the constructor run over it. An item
    // missing here gets no row and no subscription, whatever the switches in this code handle.
    static const QList<ConfigItem> items{
        ConfigItem::logLevel,
        ConfigItem::ua,
        ConfigItem::keepAliveInterval,
        ConfigItem::testUrl,
        ConfigItem::port,
        ConfigItem::hosts,
        ConfigItem::ipv6,
        ConfigItem::allowLan,
        ConfigItem::unifiedDelay,
        ConfigItem::appendSystemDns,
        ConfigItem::findProcess,
        ConfigItem::tcpConcurrent,
        ConfigItem::geodataLoader,
    };
    return items;
}

QString configItemName(ConfigItem item) {
    // These become the rows' object names, so anything that finds a row by name depends on the
    // exact spelling. They can't be derived from the enumerators: `appendSystemDns` gives
    // `AppendSystemDNSItem`.
    switch (item) {
    case ConfigItem::logLevel:
        return QStringLiteral("LogLevelItem");
    case ConfigItem::ua:
        return QStringLiteral("UaItem");
    case ConfigItem::keepAliveInterval:
        return QStringLiteral("KeepAliveIntervalItem");
    case ConfigItem::testUrl:
        return QStringLiteral("TestUrlItem");
    case ConfigItem::port:
        return QStringLiteral("PortItem");
    case ConfigItem::hosts:
        return QStringLiteral("HostsItem");
    case ConfigItem::ipv6:
        return QStringLiteral("Ipv6Item");
    case ConfigItem::allowLan:
        return QStringLiteral("AllowLanItem");
    case ConfigItem::unifiedDelay:
        return QStringLiteral("UnifiedDelayItem");
    case ConfigItem::appendSystemDns:
        return QStringLiteral("AppendSystemDNSItem");
    case ConfigItem::findProcess:
        return QStringLiteral("FindProcessItem");
    case ConfigItem::tcpConcurrent:
        return QStringLiteral("TcpConcurrentItem");
    case ConfigItem::geodataLoader:
        return QStringLiteral("GeodataLoaderItem");
    }
    return {};
}

// Offered after the default entry in the UA row's choices; a stored value outside this list is
// still shown as the subtitle.
QStringList knownUserAgents() {
    return {QStringLiteral("clash-verge/v2.4.2"), QStringLiteral("ClashforWindows/0.19.23")};
}

// ---- ConfigView -------------------------------------------------------------------------------------------

ConfigView::ConfigView(ProviderContainer& ref, ConfigServices& services, QWidget* parent)
    : QWidget(parent)
    , m_ref(ref)
    , m_services(services) {
    setObjectName(QStringLiteral("configView"));
    m_rows.reserve(size_t(generalItems().size()));
    QList<QWidget*> rows;
    for (ConfigItem item : generalItems())
        rows.append(buildRow(item));
    // A separate pass after the rows exist, since `follow` looks its row up and its callbacks run
    // straight away on the row's widgets.
    for (ConfigItem item : generalItems())
        follow(item);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* page = new BaseScaffold(appLocalizations().basicConfig(), QList<QWidget*>(),
                                  generateListView(generateSection(rows)), this);
    layout->addWidget(page);
}

ConfigView::~ConfigView() = default;

ListItem* ConfigView::buildRow(ConfigItem item) {
    Row row{item};
    ListItem::Options options;
    options.leading = new SettingIconView(iconOf(item));
    options.title = ListItem::titleText(titleOf(item));
    row.subtitle = ListItem::subtitleText(fixedSubtitleOf(item));
    options.subtitle = row.subtitle;
    // Port is the one row that gets a tap handler of its own; the others get their action from the
    // delegate set in `follow`.
    if (item == ConfigItem::port) {
        options.onTap = [this] { runDetached(handleShowPortDialog(), QStringLiteral("port dialog")); };
    }
    row.view = new ListItem(options);
    row.view->setObjectName(configItemName(item));
    m_rows.push_back(row);
    return row.view;
}

ConfigView::Row* ConfigView::find(ConfigItem item) {
    // A linear search is enough for thirteen rows. The pointer refers into `m_rows`, so it should
    // not be kept while that list may still grow.
    for (Row& row : m_rows)
        if (row.item == item)
            return &row;
    return nullptr;
}

const ConfigView::Row* ConfigView::find(ConfigItem item) const {
    for (const Row& row : m_rows)
        if (row.item == item)
            return &row;
    return nullptr;
}

ListItem* ConfigView::row(ConfigItem item) const {
    const Row* row = find(item);
    return row ? row->view : nullptr;
}

QString ConfigView::subtitleOf(ConfigItem item) const {
    const Row* row = find(item);
    return row ? row->subtitle->text() : QString();
}

QCoro::Task<void> ConfigView::handleShowPortDialog() {
    // The dialog may stay open for long, so the builder captures the container and the services
    // themselves rather than `this`; both must outlive the dialog.
    ProviderContainer* ref = &m_ref;
    ConfigServices* services = &m_services;
    DialogBuilder build = [ref, services] { return buildPortDialog(*ref, *services); };
    QCoro::Task<std::optional<bool>> shown = globalState().showCommonDialog<bool>(std::move(build));
    // The dialog's answer is dropped: the row learns of a new port through its own subscription.
    // Waiting here keeps the coroutine going until the dialog closes.
    co_await std::move(shown);
}

void ConfigView::follow(ConfigItem item) {
    // The row must already exist, as the result is used without a null test. The callbacks below
    // take the view and label pointers, not the row, so they do not depend on where `m_rows` keeps
    // its entries.
    Row* row = find(item);
    ListItem* view = row->view;
    QLabel* subtitle = row->subtitle;
    ProviderContainer* ref = &m_ref;

    // A switch row over a bool field of a settings record.
    const auto followSwitch = [&](const auto& provider, auto member) {
        // The providers are program-wide constants: held by address.
        const auto* source = &provider;
        // The enclosing lambda captures by reference because it is called only before `follow`
        // returns. The callbacks given to `watchField` outlive the call and capture by value.
        m_subscriptions.push_back(watchField(
            m_ref, provider, [member](const auto& record) { return bool(record.*member); },
            [view, ref, source, member](bool value) {
                // Switching on passes true to the inner callback, which writes the field; the
                // watch then sees false become true and installs a delegate that holds true.
                view->setDelegate(switchOf(
                    value, [ref, source, member](bool next) { writeField(*ref, *source, member, next); }));
            }));
    };

    switch (item) {
    case ConfigItem::logLevel:
        m_subscriptions.push_back(watchField(
            m_ref, patchClashConfigProvider, [](const ClashConfig& config) { return config.logLevel; },
            [view, subtitle, ref](LogLevel level) {
                subtitle->setText(enumQName(level));
                const QList<LogLevel> levels{LogLevel::debug, LogLevel::info, LogLevel::warning,
                                             LogLevel::error, LogLevel::silent};
                view->setDelegate(std::make_shared<const OptionsDelegate<LogLevel>>(
                    levels, appLocalizations().logLevel(), level,
                    [](const LogLevel& value) { return enumQName(value); },
                    [ref](std::optional<LogLevel> picked) {
                        // Nothing picked leaves the level as it is, unlike the UA row, where it
                        // selects the default.
                        if (picked)
                            writeField(*ref, patchClashConfigProvider, &ClashConfig::logLevel, *picked);
                    }));
            }));
        break;
    case ConfigItem::ua:
        m_subscriptions.push_back(watchField(
            m_ref, patchClashConfigProvider, [](const ClashConfig& config) { return config.globalUa; },
            [view, subtitle, ref](const std::optional<QString>& ua) {
                subtitle->setText(ua.value_or(appLocalizations().defaultText()));
                // An empty optional stands for the default, both as the first choice here and in
                // the stored record.
                QList<std::optional<QString>> options{std::nullopt};
                for (const QString& known : knownUserAgents())
                    options.append(known);
                view->setDelegate(std::make_shared<const OptionsDelegate<std::optional<QString>>>(
                    options, QStringLiteral("UA"), ua,
                    [](const std::optional<QString>& value) {
                        return value.value_or(appLocalizations().defaultText());
                    },
                    // Whatever the dialog gives is stored: closing it without a pick means the default.
                    [ref](std::optional<std::optional<QString>> picked) {
                        // The outer optional tells whether anything was picked, the inner one
                        // what. No pick and a pick of the default both store an empty value; a
                        // pick of a known agent stores its text.
                        writeField(*ref, patchClashConfigProvider, &ClashConfig::globalUa,
                                   picked.value_or(std::nullopt));
                    }));
            }));
        break;
    case ConfigItem::keepAliveInterval:
        m_subscriptions.push_back(watchField(
            m_ref, patchClashConfigProvider,
            [](const ClashConfig& config) { return config.keepAliveInterval; },
            [view, subtitle, ref](qint64 seconds) {
                const AppLocalizations& texts = appLocalizations();
                // For 30 the subtitle is the number, a space and the unit, while the delegate gets
                // the bare "30", because text with the unit would fail `keepAliveValidator`.
                subtitle->setText(QString::number(seconds) + QLatin1Char(' ') + texts.seconds());
                view->setDelegate(std::make_shared<const InputDelegate>(
                    texts.keepAliveIntervalDesc(), QString::number(seconds), texts.seconds(),
                    [ref](std::optional<QString> text) {
                        if (!text)
                            return;
                        // The delegate returns text, so it is parsed again here, and text that
                        // isn't a whole number leaves the setting alone.
                        if (const std::optional<qint64> value = wholeNumber(*text))
                            writeField(*ref, patchClashConfigProvider, &ClashConfig::keepAliveInterval,
                                       *value);
                    },
                    keepAliveValidator(), QString::number(kDefaultKeepAlive)));
            }));
        break;
    case ConfigItem::testUrl:
        m_subscriptions.push_back(watchField(
            m_ref, appSettingProvider, [](const AppSettingProps& props) { return props.testUrl; },
            [view, subtitle, ref](const QString& url) {
                subtitle->setText(url);
                view->setDelegate(std::make_shared<const InputDelegate>(
                    appLocalizations().testUrl(), url, std::nullopt,
                    [ref](std::optional<QString> text) {
                        if (text)
                            writeField(*ref, appSettingProvider, &AppSettingProps::testUrl, *text);
                    },
                    testUrlValidator(), AppSettingProps::defaultTestUrl()));
            }));
        break;
    case ConfigItem::port:
        // Only the subtitle follows here, since the tap handler from `buildRow` does the editing
        // and needs no current value.
        m_subscriptions.push_back(watchField(
            m_ref, patchClashConfigProvider, [](const ClashConfig& config) { return config.mixedPort; },
            [subtitle](qint64 port) { subtitle->setText(QString::number(port)); }));
        break;
    case ConfigItem::hosts:
        m_subscriptions.push_back(watchField(
            m_ref, patchClashConfigProvider, [](const ClashConfig& config) { return config.hosts; },
            [view, ref](const OrderedMap<QString, QString>& hosts) {
                // The page is given a copy of the map taken at the last change. As every change
                // installs a new delegate, a page opened later starts from the current entries.
                view->setDelegate(std::make_shared<const OpenDelegate<MapInputPage::Result>>(
                    [ref, hosts] {
                        return new MapInputPage(std::make_unique<ProviderSelection>(*ref),
                                                QStringLiteral("Hosts"), hosts);
                    },
                    [ref](std::optional<MapInputPage::Result> edited) {
                        if (edited)
                            writeField(*ref, patchClashConfigProvider, &ClashConfig::hosts, *edited);
                    }));
            }));
        break;
    case ConfigItem::ipv6:
        followSwitch(patchClashConfigProvider, &ClashConfig::ipv6);
        break;
    case ConfigItem::allowLan:
        followSwitch(patchClashConfigProvider, &ClashConfig::allowLan);
        break;
    case ConfigItem::unifiedDelay:
        followSwitch(patchClashConfigProvider, &ClashConfig::unifiedDelay);
        break;
    case ConfigItem::appendSystemDns:
        // The one switch here whose field is in the network settings; the helper accepts a
        // provider and a member of another record type just as well.
        followSwitch(networkSettingProvider, &NetworkProps::appendSystemDns);
        break;
    case ConfigItem::tcpConcurrent:
        followSwitch(patchClashConfigProvider, &ClashConfig::tcpConcurrent);
        break;
    case ConfigItem::findProcess:
        // A mode other than `always` shows as off. The switch writes only when toggled, so merely
        // showing such a mode doesn't alter it.
        m_subscriptions.push_back(watchField(
            m_ref, patchClashConfigProvider,
            [](const ClashConfig& config) { return config.findProcessMode == FindProcessMode::always; },
            [view, ref](bool on) {
                view->setDelegate(switchOf(on, [ref](bool next) {
                    writeField(*ref, patchClashConfigProvider, &ClashConfig::findProcessMode,
                               next ? FindProcessMode::always : FindProcessMode::off);
                }));
            }));
        break;
    case ConfigItem::geodataLoader:
        // On means `memconservative`; toggling writes one of the two loaders, and a record that
        // already holds the chosen one stays equal, so nobody is notified.
        m_subscriptions.push_back(watchField(
            m_ref, patchClashConfigProvider,
            [](const ClashConfig& config) { return config.geodataLoader == GeodataLoader::memconservative; },
            [view, ref](bool on) {
                view->setDelegate(switchOf(on, [ref](bool next) {
                    writeField(*ref, patchClashConfigProvider, &ClashConfig::geodataLoader,
                               next ? GeodataLoader::memconservative : GeodataLoader::standard);
                }));
            }));
        break;
    }
}

} // namespace velyn

#include "moc_config_view.cpp"
