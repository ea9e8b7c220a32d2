#pragma once

#include "common/fixed_list.h"
#include "common/lifetime.h"
#include "common/notifier.h"
#include "connections/tracker_info_item.h"
#include "models/tracker_info.h"

#include <QAbstractButton>
#include <QListView>
#include <QWidget>

#include <QCoroTask>

#include <chrono>
#include <memory>
#include <optional>

class QStackedWidget;

namespace velyn {

class AppController;
class CommonScaffold;
class FollowNewest;
class TrackerServices;
class TrailingThrottle;
class UiTimer;

// What the connections and requests pages share: a searchable scaffold with keyword chips, a view state
// (`TrackerInfosState`) whose filtered list the body shows, rows that add their chain names as keywords and
// open the detail view, and the empty state when nothing passes.
class TrackerInfosPage : public QWidget {
    Q_OBJECT
public:
    ~TrackerInfosPage() override;

    const TrackerInfosState& state() const { return m_state; }
    CommonScaffold* scaffold() const { return m_scaffold; }
    QListView* listView() const { return m_list; }
    TrackerInfoItem* delegate() const { return m_delegate; }
    QWidget* emptyState() const { return m_empty; }
    bool isEmptyShown() const;

    // The page keeps the program's services it was given (the pushed page's).
    void adoptServices(std::unique_ptr<TrackerServices> services);

    // `_onSearch` and `_onKeywordsUpdate`.
    void onSearch(const QString& text);
    void onKeywordsUpdate(const QStringList& keywords);
    // The keyword action of the rows: adds the name to the enclosing scaffold's chips.
    void addKeyword(const QString& name);

protected:
    struct Setup {
        QString title;
        QString emptyText;
        QWidget* illustration = nullptr;
        QAbstractItemModel* model = nullptr;
        bool closeButton = false;
        QString detailTitle;
        QList<QWidget*> actions;
        QWidget* floatingActionButton = nullptr;
    };

    TrackerInfosPage(TrackerServices& services, QWidget* parent);
    // Builds the page; called once by the subclass's constructor when its model exists.
    void build(Setup setup);
    // Replaces the records (keywords, query and the flag as they are).
    void setTrackerInfos(QList<TrackerInfo> infos);
    void setAutoScrollToEndFlag(bool on) { m_state.autoScrollToEnd = on; }
    // Shows `m_state.list()`: a new filter starts the model over (`reset`), new records continue it.
    virtual void showList(bool reset) = 0;
    void showEmptyWhen(bool empty);

    TrackerServices& m_services;
    TrackerInfosState m_state;
    QListView* m_list = nullptr;
    TrackerInfoItem* m_delegate = nullptr;

private:
    void openDetail(const TrackerInfo& info);

    std::unique_ptr<TrackerServices> m_ownedServices;
    QString m_detailTitle;
    CommonScaffold* m_scaffold = nullptr;
    QStackedWidget* m_stack = nullptr;
    QWidget* m_empty = nullptr;
};

// The connections the core holds open right now (`ConnectionsView`), fetched again 1 s after each fetch
// has finished, one fetch at a time, while the page is shown; each can be closed, or all at once.
//
// A failed fetch keeps the list shown and the cycle goes on: the next fetch comes 1 s later, as after a
// good one.
class ConnectionsView final : public TrackerInfosPage {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kInterval{1000};

    explicit ConnectionsView(TrackerServices& services, QWidget* parent = nullptr);
    ~ConnectionsView() override;

    ConnectionListModel* model() const { return m_model; }
    QAbstractButton* closeAllButton() const { return m_closeAll; }
    // Whether the refresh cycle runs: a fetch in flight or the timer pending.
    bool isPolling() const;
    int fetchesStarted() const { return m_fetches; }

    // `_updateConnections`: one fetch, whose result replaces the records unless the page has gone.
    QCoro::Task<void> updateConnections();
    void closeConnection(const QString& id);
    void closeAll();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void showList(bool reset) override;

private:
    QCoro::Task<void> cycle();
    void startCycle();

    ConnectionListModel* m_model;
    QAbstractButton* m_closeAll = nullptr;
    UiTimer* m_timer;
    bool m_fetching = false;
    int m_fetches = 0;
    OwnerLifetime m_lifetime; // last: ends first
};

// The recent requests the core reported (`RequestsView`), newest at the top, kept there while the user
// does not scroll away; the store is taken over at most once per 300 ms.
class RequestsView final : public TrackerInfosPage {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kRefreshWindow{300};

    explicit RequestsView(TrackerServices& services, QWidget* parent = nullptr);
    ~RequestsView() override;

    RequestListModel* model() const { return m_model; }
    QAbstractButton* followButton() const { return m_follow; }
    void setAutoScrollToEnd(bool on);

protected:
    void showList(bool reset) override;

private:
    void takeLatest();

    RequestListModel* m_model;
    QAbstractButton* m_follow;
    FollowNewest* m_followNewest = nullptr;
    TrailingThrottle* m_throttle;
    std::optional<FixedList<TrackerInfo>> m_latest;
    Subscription m_storeWatch;
};

// The program's pages, with services of their own over the controller; the settings tab pushes them.
QWidget* makeConnectionsPage(AppController& app);
QWidget* makeRequestsPage(AppController& app);

} // namespace velyn
