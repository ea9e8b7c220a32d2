#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QString>

#include <optional>

namespace velyn {

// One row of the selector's list, in the order shown: the automatic-choice row, the notice rows, the node
// tiles, or the line that says there are none.
struct NodeEntry {
    enum class Kind { autoRow, notice, node, emptyText };

    Kind kind = Kind::node;
    QString text; // the node's name, the notice, or the empty-list text
    QString type; // the node's type
    QString detail; // the line under the automatic-choice row's title
    bool current = false;
    std::optional<qint64> delay; // as stored (`resolveDelay`), not as shown

    bool operator==(const NodeEntry&) const = default;
};

// The selector's rows. A new list that keeps every row's kind and text in place tells the view only which
// rows changed (a burst of latencies repaints just those tiles); any other change resets the model. The
// flags shared by every row (a test running, node types shown, the automatic choice) are roles of each row.
class NodeListModel final : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role {
        KindRole = Qt::UserRole + 1, // NodeEntry::Kind as int
        TypeRole,
        CurrentRole,
        DelayRole, // qint64, or no value when none is stored
        TestingRole,
        ShowTypeRole,
        AutoOnRole,
        DetailRole,
    };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    void setEntries(QList<NodeEntry> entries);
    const QList<NodeEntry>& entries() const { return m_entries; }
    const NodeEntry& entry(int row) const { return m_entries.at(row); }
    // The first node row; the rows before it are full-width rows (automatic choice, notices).
    int firstNodeRow() const { return m_firstNode; }
    int nodeCount() const { return m_nodeCount; }
    // The row of the node of that name, or -1.
    int rowOfNode(const QString& name) const;

    bool isTesting() const { return m_testing; }
    void setTesting(bool testing);
    bool showsType() const { return m_showType; }
    void setShowType(bool show);
    bool isAutoOn() const { return m_autoOn; }
    void setAutoOn(bool on);

private:
    void allRowsChanged(const QList<int>& roles);

    QList<NodeEntry> m_entries;
    int m_firstNode = 0;
    int m_nodeCount = 0;
    bool m_testing = false;
    bool m_showType = false;
    bool m_autoOn = false;
};

} // namespace velyn
