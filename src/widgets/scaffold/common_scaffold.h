#pragma once

#include "models/view_state.h"

#include <QColor>
#include <QList>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

class QHBoxLayout;
class QLabel;

namespace velyn {

// A minimal page frame: the title and the actions in a bar, the body below. Search, keywords, the loading
// line and the floating button are accepted and kept, not shown.
class CommonScaffold : public QWidget {
    Q_OBJECT
public:
    struct Options {
        QString title;
        QList<QWidget*> actions;
        std::optional<AppBarSearchState> searchState;
        std::function<void(const QStringList&)> onKeywordsUpdate;
        QWidget* floatingActionButton = nullptr;
        QWidget* appBar = nullptr;
        std::optional<QColor> backgroundColor;
        bool isLoading = false;
    };

    explicit CommonScaffold(QWidget* body, Options options, QWidget* parent = nullptr);

    // Replaces the bar's actions (old ones are deleted).
    void setActions(QList<QWidget*> actions);
    void setTitle(const QString& title);
    void setLoading(bool loading);
    bool isLoading() const { return m_loading; }
    void addKeyword(const QString& keyword);
    void handleExitSearching() {}
    bool isSearching() const { return false; }
    QStringList keywords() const { return m_keywords; }
    bool fabExtended() const { return true; }

    static CommonScaffold* of(const QWidget* descendant);

signals:
    void fabExtendedChanged(bool extended);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QLabel* m_title = nullptr;
    QHBoxLayout* m_actionRow = nullptr;
    QList<QWidget*> m_actions;
    std::optional<QColor> m_background;
    QStringList m_keywords;
    bool m_loading = false;
};

// A 4-pixel gap between every two views and an 8-pixel gap after the last.
QList<QWidget*> genActions(QList<QWidget*> views);

} // namespace velyn
