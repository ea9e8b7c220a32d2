#pragma once

#include "common/notifier.h"
#include "models/config.h"
#include "settings/settings_services.h"

#include <QWidget>

#include <memory>
#include <vector>

namespace velyn {

class ListItem;

// The "Application" page: exactly ten switch rows, each bound to one truth field of the application
// settings, and nothing else. A row writes only its field; what the field drives belongs to whoever
// watches it.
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

private:
    void follow(const AppSettingProps& props);

    std::shared_ptr<const SettingsServices> m_services;
    std::vector<ListItem*> m_items;
    std::vector<bool> m_shown;
    Subscription m_subscription;
};

} // namespace velyn
