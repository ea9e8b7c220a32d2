#include "network/network_items.h"

#include "editor_selection.h"
#include "l10n/app_localizations.h"
#include "models/clash_config.h"
#include "models/config.h"
#include "network/sheet_page_layer.h"
#include "network/switch_setting.h"
#include "state/settings_providers.h"
#include "widgets/editors/editor_page.h"
#include "widgets/list/delegates.h"

#include <QSet>
#include <QVBoxLayout>

namespace velyn {

// ---- NetworkSettingItem
// ------------------------------------------------------------------------------------

NetworkSettingItem::NetworkSettingItem(ProviderContainer& ref, const QString& title,
                                       const std::optional<QString>& subtitle, QWidget* parent)
    : QWidget(parent)
    , m_ref(ref) {
    ListItem::Options options;
    m_title = ListItem::titleText(title);
    options.title = m_title;
    if (subtitle) {
        m_subtitle = ListItem::subtitleText(*subtitle);
        options.subtitle = m_subtitle;
    }
    m_row = new ListItem(options, nullptr, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_row);
}

// ---- Switch rows
// -------------------------------------------------------------------------------------------

SwitchSettingItem::SwitchSettingItem(ProviderContainer& ref, const QString& title,
                                     const std::optional<QString>& subtitle, QWidget* parent)
    : NetworkSettingItem(ref, title, subtitle, parent) {}

// One accessor serves both the watch and the write: a row cannot show one field and store another.
template <typename P, typename Field> void SwitchSettingItem::follow(const P& provider, Field field) {
    using State = typename P::State;
    m_write = switchWriter(provider, field);
    m_watch = m_ref.watch(provider, [this, field](const State& state) { show(field(state)); });
}

// The switch is rebuilt only when the value moved, so a change elsewhere in the same record leaves the
// row (and its focus) alone.
void SwitchSettingItem::show(bool value) {
    if (m_value == value)
        return;
    m_value = value;
    m_row->setDelegate(std::make_shared<const SwitchDelegate>(value, [this](bool next) {
        if (m_write)
            m_write(m_ref, next);
    }));
}

TUNItem::TUNItem(ProviderContainer& ref, QWidget* parent)
    : SwitchSettingItem(ref, appLocalizations().tun(), appLocalizations().tunDesc(), parent) {
    follow(patchClashConfigProvider, [](auto& config) -> auto& { return config.tun.enable; });
}

AutoSetSystemDnsItem::AutoSetSystemDnsItem(ProviderContainer& ref, QWidget* parent)
    : SwitchSettingItem(ref, appLocalizations().autoSetSystemDns(), std::nullopt, parent) {
    follow(networkSettingProvider, [](auto& props) -> auto& { return props.autoSetSystemDns; });
}

SystemProxyItem::SystemProxyItem(ProviderContainer& ref, QWidget* parent)
    : SwitchSettingItem(ref, appLocalizations().systemProxy(), appLocalizations().systemProxyDesc(), parent) {
    follow(networkSettingProvider, [](auto& props) -> auto& { return props.systemProxy; });
}

VPNItem::VPNItem(ProviderContainer& ref, QWidget* parent)
    : SwitchSettingItem(ref, QStringLiteral("VPN"), appLocalizations().vpnEnableDesc(), parent) {
    follow(vpnSettingProvider, [](auto& props) -> auto& { return props.enable; });
}

VpnSystemProxyItem::VpnSystemProxyItem(ProviderContainer& ref, QWidget* parent)
    : SwitchSettingItem(ref, appLocalizations().systemProxy(), appLocalizations().systemProxyDesc(), parent) {
    follow(vpnSettingProvider, [](auto& props) -> auto& { return props.systemProxy; });
}

// ---- TunStackItem
// ------------------------------------------------------------------------------------------

TunStackItem::TunStackItem(ProviderContainer& ref, QWidget* parent)
    : NetworkSettingItem(ref, appLocalizations().stackMode(), QString(), parent) {
    m_watch = m_ref.watch(patchClashConfigProvider, [this](const ClashConfig& config) { show(config.tun.stack); });
}

void TunStackItem::show(TunStack stack) {
    if (m_stack == stack)
        return;
    m_stack = stack;
    m_subtitle->setText(enumQName(stack));
    const auto values = enumValues<TunStack>();
    const QList<TunStack> stacks(values.begin(), values.end());
    m_row->setDelegate(std::make_shared<const OptionsDelegate<TunStack>>(
        stacks, appLocalizations().stackMode(), stack, [](const TunStack& value) { return enumQName(value); },
        [this](std::optional<TunStack> chosen) {
            // A dismissed dialog, or the selected radio pressed again, leaves the stack as it is.
            if (!chosen)
                return;
            m_ref.notifier(patchClashConfigProvider).update([stack = *chosen](ClashConfig config) {
                config.tun.stack = stack;
                return config;
            });
        }));
}

// ---- BypassDomainItem
// --------------------------------------------------------------------------------------

BypassDomainItem::BypassDomainItem(ProviderContainer& ref, QWidget* parent)
    : NetworkSettingItem(ref, appLocalizations().bypassDomain(), appLocalizations().bypassDomainDesc(), parent) {
    // The editor opens on the list stored when it is opened, so the row needs no watch of its own.
    m_row->setDelegate(std::make_shared<const SheetOpenDelegate<QStringList>>(
        [this] {
            const QStringList domains = m_ref.read(networkSettingProvider).bypassDomain;
            return new ListInputPage(std::make_unique<ProviderSelection>(m_ref),
                                     appLocalizations().bypassDomain(), domains);
        },
        [this](std::optional<QStringList> edited) {
            if (edited)
                write(*edited);
        }));
}

// The editor refuses an empty entry and a repeated one, but lets blanks through: an entry is stored without
// the blanks around it, one of only blanks is dropped, and an entry that a trimmed one repeats goes too.
// What is stored ends up, comma-joined, in the system's proxy settings.
void BypassDomainItem::write(const QStringList& domains) {
    QStringList cleaned;
    QSet<QString> seen;
    for (const QString& domain : domains) {
        const QString entry = domain.trimmed();
        if (entry.isEmpty() || seen.contains(entry))
            continue;
        seen.insert(entry);
        cleaned.append(entry);
    }
    m_ref.notifier(networkSettingProvider).update([cleaned](NetworkProps props) {
        props.bypassDomain = cleaned;
        return props;
    });
}

} // namespace velyn

#include "moc_network_items.cpp"
