/*
 * Stacks four rows of sample widgets on one page: cards, panels, chips with a loading indicator,
 * and a text that fits above one that is cut. makeCardsDemo creates the page and its column first
 * and hands the page to each row builder as parent, so deleting the page takes the rows with it.
 * The style of the last row is read from currentTheme() while the page is built, so the theme has
 * to be set before the call.
 */
#include "gallery/cards_demo.h"

#include "theme/theme_manager.h"
#include "widgets/cards/common_card.h"
#include "widgets/cards/common_chip.h"
#include "widgets/cards/common_circle_loading.h"
#include "widgets/cards/tavo_card.h"
#include "widgets/cards/tooltip_text.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace velyn {
namespace {

constexpr int kCardsSpacing = 12;
constexpr int kCardWidth = 170;
constexpr int kCardHeight = 96;
constexpr int kLoadingSize = 48;
constexpr QMargins kContentPadding{16, 8, 16, 16};

// The plain text format stops Qt from guessing that a string with tags is rich text. Callers that
// leave out the padding get kContentPadding; passing {} means no padding at all.
QLabel* plainLabel(const QString& text, QWidget* parent, QMargins padding = kContentPadding) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setContentsMargins(padding);
    return label;
}

QWidget* cardsRow(QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* grid = new QGridLayout(row);
    grid->setSpacing(kCardsSpacing);
    struct Sample {
        CommonCardType type;
        bool selected;
        QString label;
    };
    const Sample samples[] = {
        {CommonCardType::plain, false, QStringLiteral("Plain")},
        {CommonCardType::plain, true, QStringLiteral("Plain, selected")},
        {CommonCardType::filled, false, QStringLiteral("Filled")},
        {CommonCardType::filled, true, QStringLiteral("Filled, selected, with a long title")},
    };
    // Two to a row, so the demo fits the narrow window too.
    int index = 0;
    for (const Sample& sample : samples) {
        auto* card = new CommonCard(plainLabel(QStringLiteral("Content"), nullptr),
                                    {.type = sample.type,
                                     .selected = sample.selected,
                                     .info = Info{sample.label, glyphs::globe},
                                     .onPressed = [] {}},
                                    row);
        // The fixed size keeps the grid from stretching the cards, and holds the fourth card with
        // its long title to the same 170 pixels as the others.
        card->setFixedSize(kCardWidth, kCardHeight);
        // Row and column follow from the running index: the fourth sample has index 3 and lands in
        // row 1, column 1.
        grid->addWidget(card, index / 2, index % 2);
        ++index;
    }
    return row;
}

QWidget* panelsRow(QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setSpacing(0);
    // The panels are made without a parent; addWidget gives them to the row, because the layout is
    // already installed on it.
    layout->addWidget(
        new TavoCard(plainLabel(QStringLiteral("A plain panel"), nullptr, {}), QMargins(12, 12, 12, 12)));
    layout->addWidget(new TavoCard(plainLabel(QStringLiteral("A tappable panel"), nullptr, {}),
                                   QMargins(16, 14, 16, 14), [] {}));
    layout->addStretch(1);
    return row;
}

QWidget* chipsRow(QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setSpacing(8);
    layout->addWidget(new CommonChip(
        QStringLiteral("Action"), [] {}, {}, row));
    layout->addWidget(new CommonChip(
        QStringLiteral("With avatar"), [] {}, {.avatar = glyphs::globe}, row));
    layout->addWidget(new CommonChip(
        QStringLiteral("keyword"), [] {}, {.type = ChipType::delete_}, row));
    auto* loading = new CommonCircleLoading(row);
    loading->setFixedSize(kLoadingSize, kLoadingSize);
    layout->addWidget(loading);
    layout->addStretch(1);
    return row;
}

QWidget* textsRow(QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* layout = new QVBoxLayout(row);
    TextStyle style = currentTheme().textTheme.bodyMedium;
    style.color = currentTheme().text;
    auto* fits = new TooltipText(QStringLiteral("This text fits"), style, row);
    auto* cut = new TooltipText(QStringLiteral("This text is too long for its room and is cut"), style, row);
    // 160 pixels is meant to be narrower than the sentence, which forces the cut; the label above
    // has no such limit.
    cut->setFixedWidth(160);
    layout->addWidget(fits);
    layout->addWidget(cut);
    return row;
}

} // namespace

QWidget* makeCardsDemo(QWidget* parent) {
    auto* page = new QWidget(parent);
    auto* column = new QVBoxLayout(page);
    column->setSpacing(kCardsSpacing);
    column->addWidget(cardsRow(page));
    column->addWidget(panelsRow(page));
    column->addWidget(chipsRow(page));
    column->addWidget(textsRow(page));
    column->addStretch(1);
    return page;
}

} // namespace velyn
