#pragma once

#include "common/lifetime.h"
#include "state/state_container.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <QCoroTask>

#include <vector>

class QLabel;

namespace velyn {

class ConfigServices;
class ListItem;

// The rows of the core settings page, in their order.
enum class ConfigItem {
    logLevel,
    ua,
    keepAliveInterval,
    testUrl,
    port,
    hosts,
    ipv6,
    allowLan,
    unifiedDelay,
    appendSystemDns,
    findProcess,
    tcpConcurrent,
    geodataLoader,
};

// The thirteen rows of the page, all always present, in the order they show.
const QList<ConfigItem>& generalItems();
// The row's object name ("LogLevelItem", "UaItem", ...), by which tests and scenes find it.
QString configItemName(ConfigItem item);

// The user agents the user-agent row offers after the default (none): clients that subscription servers
// recognise.
QStringList knownUserAgents();

// The core settings page: the patch configuration laid over every profile (log level, user agent,
// keep-alive, ports, hosts, IPv6, LAN access, unified delay, process finding, TCP concurrency, the geo-data
// loader), the latency-test address and appending the system's DNS. Each row follows one field of one
// settings record and writes it by replacing the record with a copy that differs in that field alone; what
// reaches the running core from there is the controller's business (its debounced configuration update).
// `services` must outlive the page and the dialogs it opens.
class ConfigView final : public QWidget {
    Q_OBJECT
public:
    ConfigView(ProviderContainer& ref, ConfigServices& services, QWidget* parent = nullptr);
    ~ConfigView() override;

    ListItem* row(ConfigItem item) const;
    // The subtitle text a row shows now.
    QString subtitleOf(ConfigItem item) const;

    // The port row's tap: the port dialog, waited for until it closes.
    QCoro::Task<void> handleShowPortDialog();

private:
    struct Row {
        ConfigItem item;
        ListItem* view = nullptr;
        QLabel* subtitle = nullptr;
    };

    ListItem* buildRow(ConfigItem item);
    Row* find(ConfigItem item);
    const Row* find(ConfigItem item) const;
    void follow(ConfigItem item);

    ProviderContainer& m_ref;
    ConfigServices& m_services;
    std::vector<Row> m_rows;
    std::vector<Subscription> m_subscriptions;
    OwnerLifetime m_lifetime; // last: ends first
};

} // namespace velyn
