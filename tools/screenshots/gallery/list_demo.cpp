/*
 * Builds one fixed picture of list rows beside a dialog. The rows are made through row(), grouped
 * by generateSection, followed by the radio group, and the whole list becomes the body of a
 * fixed-size scaffold page. The options dialog is then laid out next to that page as an ordinary
 * widget. The change callbacks are empty, so nothing chosen here is stored.
 */
#include "gallery/list_demo.h"

#include "theme/svg_icon.h"
#include "widgets/list/delegates.h"
#include "widgets/list/list_view.h"
#include "widgets/list/options_dialog.h"
#include "widgets/scaffold/common_scaffold.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

namespace velyn {

namespace {

constexpr QSize kListSize{360, 560};
constexpr QSize kDialogView{360, 420};
constexpr int kListSpacing = 16;

// A null delegate is allowed, as the "Account" row shows. An empty subtitle leaves
// options.subtitle unset, so "Auto launch" and the radio rows have a title alone.
ListItem* row(const QString& title, const QString& subtitle, std::shared_ptr<const Delegate> delegate,
              QWidget* leading = nullptr) {
    ListItem::Options options;
    options.leading = leading;
    options.title = ListItem::titleText(title);
    if (!subtitle.isEmpty())
        options.subtitle = ListItem::subtitleText(subtitle);
    return new ListItem(options, std::move(delegate));
}

QWidget* radioSection() {
    auto* group = new RadioGroup(QStringLiteral("rule"), [](const RadioGroup::Value&) {});
    group->setAccessibleName(QStringLiteral("Mode"));
    // Each mode string is both the row's title and its delegate's value. "rule" equals the value
    // the group was made with, so the group has a match among its rows.
    for (const QString& mode : {QStringLiteral("rule"), QStringLiteral("global"), QStringLiteral("direct")})
        group->column()->addWidget(
            row(mode, {}, std::make_shared<const RadioDelegate<QString>>(mode, [] {})));
    return group;
}

} // namespace

QWidget* makeListItemsDemo(QWidget* parent) {
    auto* demo = new QWidget(parent);
    auto* layout = new QHBoxLayout(demo);
    layout->setSpacing(kListSpacing);

    // Gives an option back as its own label, since the options here are already the words to show.
    const std::function<QString(const QString&)> same = [](const QString& text) { return text; };
    QList<QWidget*> rows = generateSection({
        row(QStringLiteral("Account"), QStringLiteral("user@example.com"), nullptr,
            new SvgIcon(TavoIcons::user())),
        row(QStringLiteral("Auto launch"), {}, std::make_shared<const SwitchDelegate>(true, [](bool) {})),
        row(QStringLiteral("Mixed port"), QStringLiteral("7890"),
            std::make_shared<const InputDelegate>(QStringLiteral("Mixed port"), QStringLiteral("7890"),
                                                  std::nullopt, [](std::optional<QString>) {})),
        row(QStringLiteral("Log level"), QStringLiteral("info"),
            std::make_shared<const OptionsDelegate<QString>>(
                QStringList{QStringLiteral("debug"), QStringLiteral("info"), QStringLiteral("warning")},
                QStringLiteral("Log level"), QStringLiteral("info"), same, [](std::optional<QString>) {})),
        row(QStringLiteral("Hosts"), QStringLiteral("Opens a page"),
            std::make_shared<const OpenDelegate<int>>([] { return new QWidget; }, [](std::optional<int>) {})),
    });
    // Added after generateSection has run, so the group is an entry of its own in the list and not
    // one of the section's rows.
    rows.append(radioSection());
    // On a page, so the rows stand on the page's colour as they do in the settings.
    auto* page = new BaseScaffold(QStringLiteral("Settings"), QList<QWidget*>(), generateListView(rows));
    page->setFixedSize(kListSize);
    layout->addWidget(page, 0, Qt::AlignTop);

    // Placed in the layout and not run as a dialog, so list and dialog stand in one picture and
    // nothing waits for an answer.
    CommonDialog* dialog = buildOptionsDialog<QString>(
        QStringLiteral("Mode"),
        QStringList{QStringLiteral("rule"), QStringLiteral("global"), QStringLiteral("direct")},
        QStringLiteral("global"), same);
    dialog->fitTo(kDialogView);
    layout->addWidget(dialog, 0, Qt::AlignTop);
    return demo;
}

} // namespace velyn
