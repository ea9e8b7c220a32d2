#pragma once

#include "common/lifetime.h"
#include "common/notifier.h"
#include "enum/enums.h"
#include "settings/settings_services.h"
#include "settings/settings_widgets.h"

#include <QAbstractButton>
#include <QDateTime>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace velyn {

// The built-in support link, for when the backend names no group of its own.
inline constexpr const char* kBuiltInSupportLink = "https://t.me/velyn_support";

// The version label under the settings cards; seven taps, each at most 2 s after the one before, turn
// developer mode on. The count lives only as long as the label.
class VersionUnlock final : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr qint64 kMaxGapMicros = 2'000'000;
    static constexpr int kTapsToUnlock = 7;

    VersionUnlock(std::shared_ptr<const SettingsServices> services, QWidget* parent = nullptr);

    int count() const { return m_count; }
    // One tap, at the wall clock's now.
    void onTap();

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::shared_ptr<const SettingsServices> m_services;
    int m_count = 0;
    std::optional<qint64> m_lastTapMicros;
};

// The settings tab: the title, seven cards of tiles leading to every settings page or acting at once, the
// developer card while developer mode is on, and the version label. Rebuilt when the theme mode, the
// stored language or developer mode changes.
class SettingsView final : public QWidget {
    Q_OBJECT
public:
    explicit SettingsView(std::shared_ptr<const SettingsServices> services, QWidget* parent = nullptr);
    ~SettingsView() override;

    // The tile of that title, or none.
    SettingsTile* tile(const QString& title) const;
    QList<SettingsTile*> tiles() const;
    VersionUnlock* versionLabel() const { return m_version; }
    bool showsDeveloperCard() const { return m_developerCard != nullptr; }
    int sectionCount() const;

    // The theme mode's label: Dark, Light or System.
    static QString themeModeLabel(ThemeMode mode);
    // The support address of the moment: the backend's group link when it names one, else the built-in.
    static QString supportLink(const std::optional<ClientInfo>& info);

    // What the tiles run.
    QCoro::Task<void> showThemePicker();
    QCoro::Task<void> showLanguagePicker();
    void openSupport();
    QCoro::Task<void> openProfiles();
    QCoro::Task<void> openRouteRules();
    QCoro::Task<void> pushPage(SettingsServices::PageFactory factory, QString title);

private:
    struct Shown {
        ThemeMode themeMode;
        std::optional<QString> locale;
        bool developerMode;
        bool operator==(const Shown&) const = default;
    };

    Shown current() const;
    void rebuildIfChanged();
    void rebuild();
    SettingsTile* addTile(SettingsSection* section, SettingsTile::Data data, std::function<void()> onTap);

    std::shared_ptr<const SettingsServices> m_services;
    std::optional<Shown> m_shown;
    QScrollArea* m_scroll;
    QWidget* m_content = nullptr;
    VersionUnlock* m_version = nullptr;
    SettingsSection* m_developerCard = nullptr;
    std::vector<Subscription> m_subscriptions;
    OwnerLifetime m_lifetime; // last: ends first
};

// A neutral stand-in for a page whose own screen is not wired in: its title over an empty body.
QWidget* placeholderSettingsPage(const QString& title);

} // namespace velyn
