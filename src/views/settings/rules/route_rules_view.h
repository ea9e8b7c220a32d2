#pragma once

#include "common/lifetime.h"
#include "settings/rules/route_rule.h"
#include "settings/settings_services.h"

#include <QStringListModel>
#include <QWidget>

#include <memory>

class QLabel;
class QLineEdit;
class QListView;
class QStackedWidget;

namespace velyn {

class DraggableSheetLayer;

// Checks every rule line and stores the list as the rules of every profile; a malformed line or a failed
// save shows its text as a bottom message and stores nothing. True once stored.
QCoro::Task<bool> storeRouteRules(std::shared_ptr<const SettingsServices> services, QStringList rules);

// The add sheet of a route rule: a domain or IP address and three buttons (proxy, direct, reject). A
// button closes the sheet with the rule line; input that is empty or malformed shows its error under the
// field and keeps the sheet open.
class AddRuleSheet final : public QWidget {
    Q_OBJECT
public:
    explicit AddRuleSheet(QWidget* parent = nullptr);

    QLineEdit* field() const { return m_field; }
    QLabel* errorLabel() const { return m_error; }
    // What a button does.
    void choose(RouteTarget target);

private:
    QLineEdit* m_field;
    QLabel* m_error;
};

// The custom-routing sheet: the route rules that apply to every profile, stored in the database. The add
// button opens the add sheet; the edit button opens the list editor (edit, delete, reorder). Every change
// is checked first and stored at once; one the storage refuses changes nothing.
class RouteRulesView final : public QWidget {
    Q_OBJECT
public:
    RouteRulesView(std::shared_ptr<const SettingsServices> services, DraggableSheetLayer* sheet,
                   QWidget* parent = nullptr);
    RouteRulesView(std::shared_ptr<const SettingsServices> services, DraggableSheetLayer& sheet)
        : RouteRulesView(std::move(services), &sheet) {}
    ~RouteRulesView() override;

    QStringList rules() const { return m_model.stringList(); }
    bool isLoaded() const { return m_loaded; }
    bool showsEmptyState() const;

    QCoro::Task<void> showAddRuleSheet();
    QCoro::Task<void> openEditor();

private:
    QCoro::Task<void> load();
    // Checks and stores the list; the shown list follows only once it is stored.
    QCoro::Task<void> store(QStringList rules);
    void showRules(const QStringList& rules);
    void message(const QString& text);

    std::shared_ptr<const SettingsServices> m_services;
    QStringListModel m_model;
    QStackedWidget* m_body;
    QListView* m_list;
    QWidget* m_empty;
    bool m_loaded = false;
    bool m_busy = false;
    OwnerLifetime m_lifetime; // last: ends first
};

} // namespace velyn
