#pragma once

#include "common/fixed_list.h"
#include "common/lifetime.h"
#include "logs/newest_first.h"
#include "models/log.h"
#include "state/state_container.h"

#include <QAbstractButton>
#include <QCache>
#include <QFont>
#include <QListView>
#include <QStyledItemDelegate>
#include <QWidget>

#include <QCoroTask>

#include <memory>
#include <optional>

class QPlainTextEdit;
class QStackedWidget;

namespace velyn {

class AppController;
class CommonScaffold;
class LogsServices;
class TrailingThrottle;

// The log lines, newest at the top.
class LogListModel final : public NewestFirstModel<Log> {
public:
    using NewestFirstModel::NewestFirstModel;
    QVariant data(const QModelIndex& index, int role) const override;
};

// One log line (`LogItem`): the whole text in its level's colour, its own line breaks kept and wrapped to
// the row's width, over a line with the level's name in an action chip at the left and the time at the
// right. Pressing the chip tells `onClick` the level's name. The text is selectable through an editor the
// list opens over it.
class LogItemDelegate final : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int kPaddingX = 16;
    static constexpr int kPaddingY = 8;
    static constexpr int kGap = 6;
    static constexpr int kChipHeight = 26;

    explicit LogItemDelegate(QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;
    // The selectable text of a row: a read-only plain-text editor over the text, in the same layout.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override;

    // The height of a row of `rowWidth` that shows `text`.
    static int rowHeight(const QString& text, int rowWidth);
    // Where the text lies in a row.
    static QRect textRect(const QRect& rowRect);
    // The text's lines as a row of `rowWidth` shows them, wrapped and none cut.
    static QStringList shownLines(const QString& text, int rowWidth);
    // The level chip of a row in `rowRect`.
    static QRect chipRect(const QRect& rowRect, const Log& log);
    // The colour of a line's text: its level's, or the theme's text colour for info.
    static QColor textColor(LogLevel level);

signals:
    void levelClicked(const QString& level);

private:
    // Lines arriving lay the list out anew, asking every held row its height (and the rows' follower asks
    // the new rows' at the viewport's width, the layout at its own); laying out each row's text again was
    // most of that. Heights are kept by text and width for the font they were laid out in, and forgotten
    // when it changes.
    struct HeightKey {
        QString text;
        int width = 0;
        friend bool operator==(const HeightKey&, const HeightKey&) = default;
        friend size_t qHash(const HeightKey& key, size_t seed = 0) noexcept {
            return qHashMulti(seed, key.text, key.width);
        }
    };
    int heldRowHeight(const QString& text, int rowWidth) const;

    mutable QCache<HeightKey, int> m_heights{4096};
    mutable QFont m_heightsFont;
};

// The list of lines: rows can be selected (click, shift, ctrl, the select-all shortcut) and the selected
// lines copied whole with the copy shortcut, newest first as shown; the text of the row under the pointer
// is selectable, with the standard menu of copy and select all.
class LogListView final : public QListView {
    Q_OBJECT
public:
    explicit LogListView(QWidget* parent = nullptr);
    // The text of the selected lines, one a line, in the order shown.
    QString selectedText() const;
    void copySelection() const;
    // The selectable text shown over a row, or none.
    QPlainTextEdit* selectableText() const;
    void showSelectableText(const QModelIndex& index);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QPersistentModelIndex m_selectable;
};

// The full page of the log (`LogsView`): the lines of `logsProvider` newest first, narrowed by the search
// text and by level keywords (pressing a line's level chip adds its level), following new lines while the
// user does not scroll away, and exporting every held line through the save dialog.
//
// The store is read when the page opens, then followed; a change of it is taken over at most once per
// 300 ms, at the end of the window, and only when it differs element by element from what is shown.
class LogsView final : public QWidget {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kRefreshWindow{300};

    explicit LogsView(LogsServices& services, QWidget* parent = nullptr);
    ~LogsView() override;

    // The page keeps the program's services it was given (the pushed page's).
    void adoptServices(std::unique_ptr<LogsServices> services);

    const LogsState& state() const { return m_state; }
    CommonScaffold* scaffold() const { return m_scaffold; }
    LogListView* listView() const { return m_list; }
    LogListModel* model() const { return m_model; }
    QWidget* emptyState() const { return m_empty; }
    QAbstractButton* followButton() const { return m_follow; }
    QAbstractButton* exportButton() const { return m_export; }
    bool isEmptyShown() const;

    // `_onSearch` and `_onKeywordsUpdate`.
    void onSearch(const QString& text);
    void onKeywordsUpdate(const QStringList& keywords);
    void setAutoScrollToEnd(bool on);
    // `_handleExport`.
    QCoro::Task<void> handleExport();

private:
    void onStoreChanged(const FixedList<Log>& list);
    void takePending();
    void setState(LogsState next, bool logsChanged);
    void rebuildList(bool reset);
    void updateFollowButton();

    LogsServices& m_services;
    std::unique_ptr<LogsServices> m_ownedServices;
    LogsState m_state;
    std::optional<FixedList<Log>> m_pending;
    CommonScaffold* m_scaffold;
    QStackedWidget* m_stack;
    LogListView* m_list;
    LogListModel* m_model;
    LogItemDelegate* m_delegate;
    QWidget* m_empty;
    QAbstractButton* m_follow;
    QAbstractButton* m_export;
    FollowNewest* m_followNewest;
    TrailingThrottle* m_throttle;
    Subscription m_storeWatch;
    OwnerLifetime m_lifetime; // last: ends first
};

// The program's logs page, with services of its own over the controller; the settings tab pushes it.
QWidget* makeLogsPage(AppController& app);

} // namespace velyn
