#pragma once

#include "common/lifetime.h"
#include "common/notifier.h"
#include "proxies/node_list_rules.h"

#include <QAbstractButton>
#include <QWidget>

#include <QCoroTask>

#include <vector>

class QLabel;
class QLineEdit;

namespace velyn {

class NodeGridView;
class NodeListModel;
class NodeSelectorServices;

namespace motion {
class AnimationController;
}

// The header's filter button: a filter mark (filled while on) and "只看可用", in blue.
class NodeFilterButton final : public QAbstractButton {
    Q_OBJECT
public:
    explicit NodeFilterButton(QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The header's speed-test button: "节点测速" with a gauge, or, while a test runs, a small spinner with
// "测速中..." and disabled.
class NodeTestButton final : public QAbstractButton {
    Q_OBJECT
public:
    explicit NodeTestButton(QWidget* parent = nullptr);
    void setTesting(bool testing);
    bool isTesting() const { return m_testing; }
    void setSpinPhase(qreal phase);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_testing = false;
    qreal m_phase = 0;
};

// The sheet in which the user picks the node that carries the traffic, or hands the choice to quick
// connect: the leaf nodes of all groups as tiles with their latencies, the subscription's notices as plain
// rows, a search field and a filter that keeps only nodes with a measured latency. It tests every node
// when it opens (after a subscription refresh) and again on demand. A pick closes the sheet at once;
// applying it belongs to quick connect.
class NodeSelectorView final : public QWidget {
    Q_OBJECT
public:
    explicit NodeSelectorView(NodeSelectorServices& services, QWidget* parent = nullptr);
    ~NodeSelectorView() override;

    NodeGridView* list() const { return m_list; }
    NodeListModel* model() const { return m_model; }
    QLineEdit* searchField() const { return m_search; }
    NodeFilterButton* filterButton() const { return m_filter; }
    NodeTestButton* testButton() const { return m_test; }
    QLabel* countLabel() const { return m_count; }

    bool isTesting() const { return m_testing; }
    bool onlyAvailable() const { return m_onlyAvailable; }
    const QString& searchText() const { return m_searchText; }

    // `_testAllDelays`: tests every node of the groups; failures reach the caller.
    QCoro::Task<void> testAllDelays();

    // The list's offset kept across openings within one run of the program.
    static int savedScrollOffset();
    static void setSavedScrollOffset(int offset);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void rebuild();
    void scheduleRebuild();
    void setTesting(bool testing);
    void setOnlyAvailable(bool on);
    void onClicked(const QModelIndex& index);
    void handleNodeTap(const QString& name);
    void handleAutoTap();
    void restoreScrollOffset();
    void spin();
    QCoro::Task<void> openSteps();

    NodeSelectorServices& m_services;
    QString m_searchText;
    bool m_testing = true; // a test starts as soon as the sheet opens
    bool m_onlyAvailable = false;
    bool m_opened = false;
    bool m_restored = false;
    bool m_picked = false; // a pick closes the sheet; taps while it closes do nothing
    bool m_rebuildPending = false;
    bool m_flatDirty = true;
    QList<FlatNode> m_flat;

    QLabel* m_title;
    NodeFilterButton* m_filter;
    NodeTestButton* m_test;
    QLineEdit* m_search;
    QLabel* m_count;
    NodeListModel* m_model;
    NodeGridView* m_list;
    motion::AnimationController* m_spinner;
    std::vector<Subscription> m_subscriptions;
    OwnerLifetime m_lifetime; // last: ends first
};

// Opens the node selector in the draggable bottom sheet over the view that holds `context`, and completes
// when the sheet has closed. `services` must outlive the sheet.
QCoro::Task<void> showNodeSelector(QWidget& context, NodeSelectorServices& services);

} // namespace velyn
