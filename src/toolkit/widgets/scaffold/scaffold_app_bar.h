#pragma once

#include "widgets/scaffold/search_mode.h"

#include <QPointer>
#include <QWidget>

class QHBoxLayout;
class QLabel;
class QLineEdit;

namespace velyn {

class AppBarButton;
class SearchBar;

// Lays out the start of a bar's row: the leading button (back or close) centred in the leading slot and the
// title spacing, or the spacing alone without one. Every bar starts so, so that titles line up across pages,
// pushed pages and sheets.
void addBarLeading(QHBoxLayout& row, QWidget* leading);

// The scaffold's own bar: the back button when the page can be left, the title, the search button and the
// page's actions; while searching, the search bar in their place.
class ScaffoldAppBar final : public QWidget {
    Q_OBJECT
public:
    ScaffoldAppBar(const QString& title, SearchMode& search, QWidget* parent = nullptr);

    void setTitle(const QString& title);
    QString title() const;
    // Replaces the actions; the old ones are deleted.
    void setActions(QList<QWidget*> actions);
    QList<QWidget*> actions() const { return m_actions; }
    // Follows the search mode: shows the search bar while searching and the field's text.
    void sync();

    AppBarButton* backButton() const { return m_back; }
    AppBarButton* searchButton() const { return m_searchButton; }
    // The search bar's parts while it shows, none otherwise.
    SearchBar* searchBar() const { return m_searchBar; }

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void rebuildActions();
    void updateLeading();

    SearchMode& m_search;
    QWidget* m_titleBar;
    QHBoxLayout* m_titleRow;
    AppBarButton* m_back;
    QLabel* m_title;
    QWidget* m_actionBox;
    QHBoxLayout* m_actionRow;
    AppBarButton* m_searchButton = nullptr;
    QList<QWidget*> m_actions;
    // Built on entering search mode and gone on leaving it, with its back block.
    QPointer<QWidget> m_searchLayer;
    QPointer<SearchBar> m_searchBar;
};

// The bar while searching: a back arrow, the field and a close button, in the search look.
class SearchBar final : public QWidget {
    Q_OBJECT
public:
    explicit SearchBar(SearchMode& search, QWidget* parent = nullptr);

    QLineEdit* field() const { return m_field; }
    AppBarButton* exitButton() const { return m_exit; }
    AppBarButton* closeButton() const { return m_close; }
    void sync();

    static QColor background();

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    SearchMode& m_search;
    AppBarButton* m_exit;
    QLineEdit* m_field;
    AppBarButton* m_close;
};

} // namespace velyn
