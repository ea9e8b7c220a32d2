#pragma once

#include "common/notifier.h"
#include "enum/enums.h"

#include <QLabel>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

namespace velyn {

class ListItem;
class ProviderContainer;

// One network setting row: a list row that watches its own setting and writes it through the setting's
// notifier, so it can stand in any list and follows changes made anywhere else (the tray, the hotkeys, the
// dashboard cards). What a change sets in motion (the core's configuration update, the system proxy, the
// DNS) belongs to the controller and the desktop managers, which watch the same settings.
class NetworkSettingItem : public QWidget {
    Q_OBJECT
public:
    ListItem* row() const { return m_row; }
    QLabel* titleLabel() const { return m_title; }
    // None for a row without a subtitle.
    QLabel* subtitleLabel() const { return m_subtitle; }

protected:
    NetworkSettingItem(ProviderContainer& ref, const QString& title, const std::optional<QString>& subtitle,
                       QWidget* parent);

    ProviderContainer& ref() const { return m_ref; }

    ProviderContainer& m_ref;
    ListItem* m_row;
    QLabel* m_title;
    QLabel* m_subtitle = nullptr;
    Subscription m_watch;
};

// A row with a switch for one true-or-false setting.
class SwitchSettingItem : public NetworkSettingItem {
    Q_OBJECT
public:
    using Write = std::function<void(ProviderContainer&, bool)>;

    // The value the row shows now.
    bool value() const { return m_value.value_or(false); }

protected:
    SwitchSettingItem(ProviderContainer& ref, const QString& title, const std::optional<QString>& subtitle,
                      QWidget* parent);
    // Starts following the setting that `field` reaches in the provider's record and writes the switch's
    // value back to it; called once by each row's constructor.
    template <typename P, typename Field> void follow(const P& provider, Field field);

private:
    void show(bool value);

    Write m_write;
    std::optional<bool> m_value;
};

// TUN on or off: `ClashConfig.tun.enable`.
class TUNItem final : public SwitchSettingItem {
    Q_OBJECT
public:
    explicit TUNItem(ProviderContainer& ref, QWidget* parent = nullptr);
};

// Whether the system DNS is set while TUN runs: `NetworkProps.autoSetSystemDns`.
class AutoSetSystemDnsItem final : public SwitchSettingItem {
    Q_OBJECT
public:
    explicit AutoSetSystemDnsItem(ProviderContainer& ref, QWidget* parent = nullptr);
};

// The system proxy on or off: `NetworkProps.systemProxy`.
class SystemProxyItem final : public SwitchSettingItem {
    Q_OBJECT
public:
    explicit SystemProxyItem(ProviderContainer& ref, QWidget* parent = nullptr);
};

// `VpnProps.enable`; only stored on this platform.
class VPNItem final : public SwitchSettingItem {
    Q_OBJECT
public:
    explicit VPNItem(ProviderContainer& ref, QWidget* parent = nullptr);
};

// `VpnProps.systemProxy`; the same texts as the system-proxy row, another setting.
class VpnSystemProxyItem final : public SwitchSettingItem {
    Q_OBJECT
public:
    explicit VpnSystemProxyItem(ProviderContainer& ref, QWidget* parent = nullptr);
};

// TUN's network stack, picked in the options dialog: `ClashConfig.tun.stack`.
class TunStackItem final : public NetworkSettingItem {
    Q_OBJECT
public:
    explicit TunStackItem(ProviderContainer& ref, QWidget* parent = nullptr);

    TunStack stack() const { return m_stack.value_or(TunStack::mixed); }

private:
    void show(TunStack stack);

    std::optional<TunStack> m_stack;
};

// The hosts that bypass the system proxy, edited in the list editor page: `NetworkProps.bypassDomain`.
class BypassDomainItem final : public NetworkSettingItem {
    Q_OBJECT
public:
    explicit BypassDomainItem(ProviderContainer& ref, QWidget* parent = nullptr);

    // What the editor gave back, as the row stores it.
    void write(const QStringList& domains);
};

} // namespace velyn
