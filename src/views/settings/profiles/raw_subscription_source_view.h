#pragma once

#include "common/lifetime.h"
#include "common/notifier.h"
#include "settings/settings_services.h"

#include <QWidget>

#include <memory>

class QLabel;
class QStackedWidget;
class QTextEdit;

namespace velyn {

// The developer page that shows the stored configuration text of the current profile, whole and
// selectable, in a monospace face; "No subscription content" when there is none.
class RawSubscriptionSourceView final : public QWidget {
    Q_OBJECT
public:
    explicit RawSubscriptionSourceView(std::shared_ptr<const SettingsServices> services, QWidget* parent = nullptr);
    ~RawSubscriptionSourceView() override;

    enum class Showing { loading, text, empty };
    Showing showing() const;
    QString shownText() const;

private:
    QCoro::Task<void> read(std::optional<Profile> profile);

    std::shared_ptr<const SettingsServices> m_services;
    QStackedWidget* m_body;
    QWidget* m_loading;
    QTextEdit* m_text;
    QLabel* m_empty;
    quint64 m_generation = 0;
    Subscription m_subscription;
    OwnerLifetime m_lifetime; // last: ends first
};

} // namespace velyn
