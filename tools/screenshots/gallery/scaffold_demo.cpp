/*
 * Puts two pages made by searchablePage side by side and then drives each into its state: the
 * first gets keywords, the second is switched to search through its app bar. Both are complete
 * before they join the row.
 */
#include "gallery/scaffold_demo.h"

#include "widgets/scaffold/app_bar_button.h"
#include "widgets/scaffold/common_scaffold.h"
#include "widgets/scaffold/scaffold_app_bar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace velyn {

namespace {

constexpr QSize kPageSize{360, 520};
constexpr int kScaffoldSpacing = 16;

QWidget* sampleBody(const QString& text) {
    auto* body = new QLabel(text);
    body->setTextFormat(Qt::PlainText);
    body->setAlignment(Qt::AlignCenter);
    return body;
}

// The body and the button are handed over with the page; a null button is a valid choice and
// leaves the page without one.
CommonScaffold* searchablePage(const QString& title, QWidget* body, QWidget* fab = nullptr) {
    CommonScaffold::Options options;
    options.title = title;
    auto* close = new AppBarButton(bar_glyphs::close);
    close->setLabel(&bar_labels::close);
    options.actions = {close};
    options.searchState = AppBarSearchState{[](const QString&) {}, true, {}};
    options.floatingActionButton = fab;
    // The loading state follows the button: "Requests" passes one and is loading, "Logs" passes
    // none and is not.
    options.isLoading = fab != nullptr;
    auto* page = new CommonScaffold(body, std::move(options));
    page->setFixedSize(kPageSize);
    return page;
}

} // namespace

QWidget* makeScaffoldDemo(QWidget* parent) {
    auto* demo = new QWidget(parent);
    auto* row = new QHBoxLayout(demo);
    row->setSpacing(kScaffoldSpacing);

    auto* fab = new QPushButton(QStringLiteral("Add"));
    CommonScaffold* browsing =
        searchablePage(QStringLiteral("Requests"), sampleBody(QStringLiteral("Body")), fab);
    browsing->addKeyword(QStringLiteral("example.com"));
    browsing->addKeyword(QStringLiteral("DIRECT"));
    browsing->addKeyword(QStringLiteral("Proxy"));
    row->addWidget(browsing);

    CommonScaffold* searching = searchablePage(QStringLiteral("Logs"), sampleBody(QStringLiteral("Results")));
    ScaffoldAppBar* bar = searching->builtAppBar();
    // The click comes before searchBar() is asked for, as the bar may be null outside search mode.
    bar->searchButton()->click();
    if (SearchBar* search = bar->searchBar()) {
        search->field()->setText(QStringLiteral("timeout"));
        // QLineEdit sends textEdited only for typing, not for setText, so it is sent by hand for
        // listeners to see the text as typed.
        emit search->field()->textEdited(search->field()->text());
    }
    row->addWidget(searching);
    return demo;
}

} // namespace velyn
