/*
 * Turns the selector's entries into rows for a view, and tells it no more about a change than it
 * needs. setEntries either resets the model or reports runs of changed rows, while the setters of
 * the shared flags report only their own roles. data answers from the row's entry and from those
 * flags, so a flag can alter rows whose entries stay equal. The first node's row and the node
 * count are worked out anew with each list, before the view hears of it.
 */
#include "proxies/node_list_model.h"

#include "proxies/node_grid_view.h"

#include "widgets/accessibility/choices.h"

namespace velyn {

namespace {

// Latency, type, detail and the current mark are left out: they change what a row paints, not
// which row it is. The size check comes first so that b[i] stays in range.
bool sameShape(const QList<NodeEntry>& a, const QList<NodeEntry>& b) {
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (a[i].kind != b[i].kind || a[i].text != b[i].text)
            return false;
    return true;
}

} // namespace

int NodeListModel::rowCount(const QModelIndex& parent) const {
    // A valid parent is itself a row, and rows have no children.
    return parent.isValid() ? 0 : int(m_entries.size());
}

QVariant NodeListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= m_entries.size())
        return {};
    const NodeEntry& e = m_entries.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return e.text;
    case Qt::AccessibleTextRole:
        // A node's tile is read with its latency pill, as it is seen.
        if (e.kind == NodeEntry::Kind::node)
            return e.text + QLatin1Char(' ') + latencyPill(e.delay, m_testing).text;
        return e.text;
    case Qt::AccessibleDescriptionRole:
        // What the row paints besides: the quick-connect row's explanation, a tile's type badge.
        if (e.kind == NodeEntry::Kind::node)
            return m_showType ? e.type : QString();
        return e.detail;
    case kChosenRole:
        // The node in use, and the automatic choice while it is on; notices and the empty line choose nothing.
        if (e.kind == NodeEntry::Kind::node)
            return e.current;
        if (e.kind == NodeEntry::Kind::autoRow)
            return m_autoOn;
        return false;
    case KindRole:
        return int(e.kind);
    case TypeRole:
        return e.type;
    case CurrentRole:
        return e.current;
    case DelayRole:
        // An invalid QVariant stands for no stored latency, so that it can be told from a stored
        // 0.
        return e.delay ? QVariant::fromValue(*e.delay) : QVariant();
    case TestingRole:
        return m_testing;
    case ShowTypeRole:
        return m_showType;
    case AutoOnRole:
        return m_autoOn;
    case DetailRole:
        return e.detail;
    default:
        return {};
    }
}

Qt::ItemFlags NodeListModel::flags(const QModelIndex& index) const {
    if (!index.isValid() || index.row() >= m_entries.size())
        return Qt::NoItemFlags;
    const NodeEntry::Kind kind = m_entries.at(index.row()).kind;
    // Notices and the empty line take no taps.
    if (kind == NodeEntry::Kind::node || kind == NodeEntry::Kind::autoRow)
        return Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
    return Qt::ItemNeverHasChildren;
}

void NodeListModel::setEntries(QList<NodeEntry> entries) {
    // Without a node, the first node's row is the row count: an automatic-choice row and the empty
    // line give 2, with a node count of 0. An automatic-choice row, a notice and two nodes give 2
    // and 2.
    const auto count = [&] {
        m_firstNode = int(m_entries.size());
        m_nodeCount = 0;
        for (qsizetype i = 0; i < m_entries.size(); ++i) {
            if (m_entries[i].kind != NodeEntry::Kind::node)
                continue;
            if (m_nodeCount == 0)
                m_firstNode = int(i);
            ++m_nodeCount;
        }
    };
    if (!sameShape(m_entries, entries)) {
        beginResetModel();
        m_entries = std::move(entries);
        // Counted inside the reset, so that a view laying itself out when it ends finds the
        // figures of the new list.
        count();
        endResetModel();
        return;
    }
    // Same rows in the same places: tell the view of each run of changed rows.
    const QList<NodeEntry> previous = std::exchange(m_entries, std::move(entries));
    count();
    int runStart = -1;
    // Goes one past the last row, where changed is false, so that a run reaching the end is
    // reported too. With rows 1, 2 and 4 of five changed, it reports 1 to 2 at i = 3 and 4 to 4 at
    // i = 5.
    for (int i = 0; i <= int(m_entries.size()); ++i) {
        const bool changed = i < m_entries.size() && !(previous[i] == m_entries[i]);
        if (changed && runStart < 0)
            runStart = i;
        if (!changed && runStart >= 0) {
            emit dataChanged(index(runStart), index(i - 1), {CurrentRole, kChosenRole, DelayRole, TypeRole});
            runStart = -1;
        }
    }
}

int NodeListModel::rowOfNode(const QString& name) const {
    for (int i = m_firstNode; i < m_entries.size(); ++i)
        if (m_entries[i].kind == NodeEntry::Kind::node && m_entries[i].text == name)
            return i;
    return -1;
}

void NodeListModel::allRowsChanged(const QList<int>& roles) {
    // An empty list has no first or last index to report.
    if (!m_entries.isEmpty())
        emit dataChanged(index(0), index(int(m_entries.size()) - 1), roles);
}

void NodeListModel::setTesting(bool testing) {
    if (m_testing == testing)
        return;
    m_testing = testing;
    allRowsChanged({TestingRole});
}

void NodeListModel::setShowType(bool show) {
    if (m_showType == show)
        return;
    m_showType = show;
    allRowsChanged({ShowTypeRole});
}

void NodeListModel::setAutoOn(bool on) {
    if (m_autoOn == on)
        return;
    m_autoOn = on;
    // Only the automatic-choice row shows it.
    if (!m_entries.isEmpty() && m_entries.front().kind == NodeEntry::Kind::autoRow)
        emit dataChanged(index(0), index(0), {AutoOnRole, kChosenRole});
}

} // namespace velyn

#include "moc_node_list_model.cpp"
