#pragma once

#include "common/notifier.h"
#include "models/config.h"
#include "views/settings/settings_services.h"

#include <QWidget>

#include <memory>
#include <optional>

class QLabel;

namespace velyn {

class ListItem;

// The USB HID usage code of the key a key event names (letters, digits, F1 to F12, the arrows and a few
// others); none for a key that cannot be a hotkey.
std::optional<qint64> usageCodeForQtKey(int key);
// The key's own label for a usage code ("A", "1", "F5", "Space"...).
QString labelForUsageCode(qint64 usageCode);
// A combination as the user reads it: the modifiers, then the key, joined by "+".
QString hotkeyText(const HotKeyAction& action);
// The modifiers held in a key event.
OrderedSet<KeyboardModifier> modifiersOf(Qt::KeyboardModifiers modifiers);

// Where a new combination is typed: it shows what was pressed and keeps the last complete combination.
class HotkeyCapture final : public QWidget {
    Q_OBJECT
public:
    explicit HotkeyCapture(HotKeyAction action, QWidget* parent = nullptr);

    const HotKeyAction& action() const { return m_action; }
    QLabel* shownText() const { return m_shown; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    HotKeyAction m_action;
    QLabel* m_shown;
};

// The hotkeys page: one row per action (start, show window, mode, system proxy, TUN) with its combination;
// a tap asks for a new one. A combination needs a modifier and a key the platform can register, and may
// belong to one action only.
class HotkeysView final : public QWidget {
    Q_OBJECT
public:
    explicit HotkeysView(std::shared_ptr<const SettingsServices> services, QWidget* parent = nullptr);
    ~HotkeysView() override;

    ListItem* row(HotAction action) const;
    // What a row shows under its title.
    QString shownCombination(HotAction action) const;

    // Stores the combination for its action, unless it is no hotkey or another action has it; the reason
    // is shown then. True once stored.
    bool apply(const HotKeyAction& action);
    QCoro::Task<void> edit(HotAction action);

private:
    void follow(const QList<HotKeyAction>& actions);

    std::shared_ptr<const SettingsServices> m_services;
    QList<ListItem*> m_rows;
    Subscription m_subscription;
};

} // namespace velyn
