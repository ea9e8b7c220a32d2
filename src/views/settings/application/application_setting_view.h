#pragma once

#include "common/notifier.h"
#include "models/config.h"
#include "views/settings/settings_services.h"

#include <QWidget>

#include <memory>
#include <vector>

namespace velyn {

class ListItem;

// The "Application" page: ten switch rows, each bound to one truth field of the application settings.
// A row writes only its field; what the field drives belongs to whoever watches it.
class ApplicationSettingView final : public QWidget {
    Q_OBJECT
public:
    // One row: its object name, the field, and its texts' keys.
    struct Row {
        const char* name;
        bool AppSettingProps::*field;
        QString (*title)();
        QString (*subtitle)();
    };
    static const std::vector<Row>& rows();

    explicit ApplicationSettingView(std::shared_ptr<const SettingsServices> services, QWidget* parent = nullptr);
    ~ApplicationSettingView() override;

    // The row of that object name, or none.
    ListItem* row(const QString& name) const;
    // The value each row's switch shows, in order.
    QList<bool> shownValues() const;

    // The text scale in percent that the text-scale row offers and shows; 0 for the platform's own.
    static QList<int> textScaleChoices();
    static QString textScaleLabel(int percent);
    ListItem* textScaleRow() const { return m_textScale; }
    ListItem* hotkeysRow() const { return m_hotkeys; }

private:
    void follow(const AppSettingProps& props);
    void followTextScale(const TextScale& scale);

    std::shared_ptr<const SettingsServices> m_services;
    std::vector<ListItem*> m_items;
    std::vector<bool> m_shown;
    ListItem* m_textScale = nullptr;
    ListItem* m_hotkeys = nullptr;
    Subscription m_subscription;
    Subscription m_themeSubscription;
};

} // namespace velyn
