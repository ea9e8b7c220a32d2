#pragma once

#include "common/notifier.h"
#include "models/ordered_map.h"
#include "models/proxy_group.h"
#include "models/values.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace velyn {

class DashboardActions;
class TavoCard;

// What the node card shows, from the state it watches.
struct NodeCardInputs {
    std::optional<QString> node; // the node in use
    bool autoChoice = false;     // quick connect chooses the node
    bool picking = false;        // quick connect is choosing now
    bool started = false;
    CoreStatus coreStatus = CoreStatus::disconnected;
    bool detecting = false;
    std::optional<IpInfo> ipInfo;
};

struct NodeCardText {
    QString nodeLine;
    QString statusLine;
    QColor statusColor;
    // The flag shown in the icon box, or none for the globe.
    std::optional<QString> flag;
};
NodeCardText nodeCardText(const NodeCardInputs& inputs);

// The dashboard's node card: the node in use (with quick connect's automatic choice), one status line on
// whether the connection works (the public IP, with its country's flag), and a tap that opens the node
// selector. Node names and addresses come from the subscription and the lookup services: they are shown
// as plain text, cut with an ellipsis. For assistive technology the card is a button read by its lines,
// selectable, and selected while a choice is in force (a node in use, or the automatic choice).
class NodeSelectionCard final : public QWidget {
    Q_OBJECT
public:
    NodeSelectionCard(std::shared_ptr<DashboardActions> actions,
                      std::function<void(QWidget&)> openNodeSelector, QWidget* parent = nullptr);
    ~NodeSelectionCard() override;

    // `_getSelectedNodeName`: the node in use, or the "No node selected" text.
    QString selectedNodeName() const;
    const NodeCardText& text() const { return m_text; }
    TavoCard* card() const { return m_card; }

    // The tap: opens the node selector.
    void open();

private:
    class Content;

    void rebuild();

    std::shared_ptr<DashboardActions> m_actions;
    std::function<void(QWidget&)> m_openNodeSelector;
    NodeCardText m_text;
    TavoCard* m_card;
    Content* m_content;
    std::vector<Subscription> m_subscriptions;
};

} // namespace velyn
