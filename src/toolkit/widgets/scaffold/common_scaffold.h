#pragma once

#include "models/view_state.h"

#include <QColor>
#include <QList>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QVBoxLayout;

namespace velyn {

class FlowLayout;
class LoadingLine;
class ScaffoldAppBar;
class SearchMode;

// The frame of every full page: a 56-pixel app bar with the title and the page's actions (and, for a
// searchable page, a search mode in which the title becomes a field), the loading line under the bar, a row
// of removable keyword chips, the body and an optional floating button that is told whether to show
// extended. While its search field is open, the window's back/close action is held off and a back request
// first closes the search.
class CommonScaffold : public QWidget {
    Q_OBJECT
public:
    struct Options {
        QString title;
        QList<QWidget*> actions;                      // right end of the bar, passed through genActions
        std::optional<AppBarSearchState> searchState; // present: the page is searchable
        std::function<void(const QStringList&)> onKeywordsUpdate;
        QWidget* floatingActionButton = nullptr;
        QWidget* appBar = nullptr; // a ready-made bar replacing the built one
        std::optional<QColor> backgroundColor;
        bool isLoading = false;
    };

    explicit CommonScaffold(QWidget* body, Options options, QWidget* parent = nullptr);
    ~CommonScaffold() override;

    // Replaces the bar's actions; the old ones are deleted.
    void setActions(QList<QWidget*> actions);
    void setTitle(const QString& title);
    void setLoading(bool loading);
    bool isLoading() const;

    // Adds a chip for the keyword unless one is there already.
    void addKeyword(const QString& keyword);
    // Leaves search mode, telling the page the empty text first; nothing when not searching.
    void handleExitSearching();
    bool isSearching() const;
    QStringList keywords() const { return m_keywords; }
    // Whether the floating button shows extended: the user last scrolled the body towards its start.
    bool fabExtended() const { return m_fabExtended; }

    QWidget* body() const { return m_body; }
    // The bar the scaffold built, or none when it was given one.
    ScaffoldAppBar* builtAppBar() const { return m_builtBar; }
    LoadingLine* loadingLine() const { return m_loading; }
    QWidget* keywordRow() const { return m_keywordRow; }

    // The nearest enclosing scaffold, or none.
    static CommonScaffold* of(const QWidget* descendant);

signals:
    void fabExtendedChanged(bool extended);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void deleteKeyword(const QString& keyword);
    void setKeywords(QStringList keywords);
    void rebuildKeywordRow();
    void scheduleKeywordsUpdate();
    void setFabExtended(bool extended);
    void watchBodyScrolling();
    void placeFab();

    Options m_options;
    QWidget* m_body;
    std::unique_ptr<SearchMode> m_search; // the built bar's; idle under a given bar
    ScaffoldAppBar* m_builtBar = nullptr;
    LoadingLine* m_loading = nullptr;
    QWidget* m_keywordRow = nullptr;
    FlowLayout* m_keywordLayout = nullptr;
    QStringList m_keywords;
    bool m_keywordsUpdatePending = false;
    bool m_fabExtended = true;
    bool m_watchingScroll = false;
};

// A page with only a title, actions and a body.
class BaseScaffold final : public CommonScaffold {
    Q_OBJECT
public:
    BaseScaffold(const QString& title, QList<QWidget*> actions, QWidget* body, QWidget* parent = nullptr);
};

// The views with a 4-pixel gap between every two and an 8-pixel gap after the last; for no views, the single
// 8-pixel gap. The gaps are new widgets.
QList<QWidget*> genActions(QList<QWidget*> views);

} // namespace velyn
