/*
 * Shows the custom route rules as a list in a sheet, takes new ones through an add sheet and hands
 * the whole list to an editor page. The model holds complete rule lines; the delegate splits each
 * one only for painting. Rules come in through load() and go out through storeRouteRules(), which
 * checks every line before it saves, so a list reaches the screen only after the storage has
 * accepted it. The add sheet returns its line to the open view, while the editor replaces the
 * view: the sheet closes first, and a fresh one reads the stored rules again afterwards.
 */
#include "settings/rules/route_rules_view.h"

#include "common/detached.h"
#include "common/error_text.h"
#include "editor_selection.h"
#include "l10n/app_localizations.h"
#include "settings/settings_widgets.h"
#include "theme/theme_manager.h"
#include "theme/typography.h"
#include "widgets/accessibility/accessibility.h"
#include "widgets/editors/editor_page.h"
#include "widgets/navigator.h"
#include "widgets/overlay_host.h"
#include "widgets/scroll.h"
#include "widgets/sheets.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QPointer>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QVBoxLayout>

namespace velyn {

namespace {

using namespace settings_colors;

// Goes through the theme's text scale, so row heights, chip widths and painted text grow together.
// Measuring and painting must ask for the same size and weight, or the text no longer fits its
// room.
QFont rulesFont(qreal size, int weight) {
    TextStyle style;
    style.size = size;
    style.weight = weight;
    return style.font(ThemeManager::instance().textScale());
}

// One rule: its payload, and its target in a small tinted chip at the end.
class RuleDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // The height is one line of the payload font plus 12 px above and below. It does not depend on
    // the index, which is what lets the list treat its rows as uniform.
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override {
        return {200, int(QFontMetrics(rulesFont(14, 400)).height() + 24)};
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const TavoTheme& theme = currentTheme();
        const auto [payload, target] = ruleLineParts(index.data().toString());
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        // The last pixel row is kept out of the content area and carries the separator line drawn
        // at the end.
        const QRectF row = QRectF(option.rect).adjusted(0, 0, 0, -1);
        const QFont chipFont = rulesFont(12, 600);
        // A line that does not split has no target, so it gets no chip and its payload takes over
        // the room. Otherwise the width is the text plus 8 px of padding on each side.
        const qreal chipWidth = target.isEmpty() ? 0 : QFontMetricsF(chipFont).horizontalAdvance(target) + 16;
        // Blue stands for any target other than a direct connection or a refusal, including group
        // names that come from hand-edited lines.
        QColor accent(kBlue);
        if (target == u"DIRECT")
            accent = QColor(kGreen);
        else if (target == u"REJECT")
            accent = QColor(kRed);
        if (chipWidth > 0) {
            const QRectF chip(row.right() - 8 - chipWidth, row.center().y() - 11, chipWidth, 22);
            QColor fill = accent;
            fill.setAlphaF(0.12f);
            painter->setPen(Qt::NoPen);
            painter->setBrush(fill);
            painter->drawRoundedRect(chip, 11, 11);
            painter->setFont(chipFont);
            painter->setPen(accent);
            painter->drawText(chip, Qt::AlignCenter, target);
        }
        painter->setFont(rulesFont(14, 400));
        painter->setPen(theme.text);
        // The 24 px are three gaps of 8: before the payload, between payload and chip, and after
        // the chip. In a row 400 wide with a chip of 60, the payload runs from 8 to 324 and the
        // chip from 332 to 392.
        const QRectF text(row.left() + 8, row.top(), row.width() - chipWidth - 24, row.height());
        // Eliding in the middle keeps both ends of a long payload readable, so the ending of a
        // domain or the prefix length of a range stays visible.
        painter->drawText(text, Qt::AlignLeft | Qt::AlignVCenter,
                          QFontMetricsF(painter->font()).elidedText(payload, Qt::ElideMiddle, text.width()));
        QColor line = theme.text;
        line.setAlphaF(0.06f);
        painter->setPen(QPen(line, 1));
        // The half pixel centres the 1 px pen on the row that was left free: with a content bottom
        // of 40, the line at 40.5 covers 40 to 41 exactly and stays sharp under antialiasing.
        painter->drawLine(QPointF(row.left() + 8, row.bottom() + 0.5), QPointF(row.right(), row.bottom() + 0.5));
        painter->restore();
    }
};

QToolButton* iconButton(SettingsIcon icon, const QString& name, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setFixedSize(40, 40);
    auto* glyph = new SettingsIconView(icon, QColor(kBlue), 26, button);
    // Centres the 26 px glyph in the 40 px button: (40 - 26) / 2 = 7. The three numbers have to
    // change together.
    glyph->move(7, 7);
    return button;
}

} // namespace

// ---- Add sheet
// --------------------------------------------------------------------------------------------

AddRuleSheet::AddRuleSheet(QWidget* parent)
    : QWidget(parent)
    , m_field(new QLineEdit(this))
    , m_error(nullptr) {
    setObjectName(QStringLiteral("addRuleSheet"));
    const TavoTheme& theme = currentTheme();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 0, 20, 24);
    column->setSpacing(0);
    column->addWidget(new SheetHandle(this));
    keepCentredColumn(this, kSheetContentWidth, 20);
    QLabel* heading = plainLabel(QStringLiteral("添加分流规则"), 17, 600, theme.text, this);
    heading->setContentsMargins(0, 4, 0, 16);
    markAsTitle(heading);
    column->addWidget(heading);

    QLabel* fieldLabel = plainLabel(QStringLiteral("域名或 IP"), 13, 500, theme.muted, this);
    fieldLabel->setBuddy(m_field);
    column->addWidget(fieldLabel);
    column->addSpacing(6);
    m_field->setObjectName(QStringLiteral("ruleInput"));
    m_field->setAccessibleName(fieldLabel->text());
    m_field->setPlaceholderText(QStringLiteral("例如 ") + QStringLiteral("example.com") + QStringLiteral(" 或 ") +
                                QStringLiteral("203.0.113.7") + QStringLiteral("/32"));
    m_field->setMinimumHeight(44);
    m_field->setFont(rulesFont(15, 400));
    column->addWidget(m_field);
    // Starts hidden, and is created before the connection at the end of the constructor that uses
    // it as receiver.
    m_error = plainLabel(QString(), 12, 400, QColor(kRed), this);
    m_error->setObjectName(QStringLiteral("ruleError"));
    m_error->setContentsMargins(2, 4, 0, 0);
    m_error->hide();
    column->addWidget(m_error);
    column->addSpacing(16);
    column->addWidget(plainLabel(QStringLiteral("走向："), 13, 500, theme.muted, this));
    column->addSpacing(8);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    const struct {
        const char* name;
        const char* label;
        BusyButton::Kind kind;
        RouteTarget target;
    } choices[] = {
        {"proxy", "代理", BusyButton::Kind::filled, RouteTarget::proxy},
        {"direct", "直连", BusyButton::Kind::outlined, RouteTarget::direct},
        {"reject", "拦截", BusyButton::Kind::outlined, RouteTarget::reject},
    };
    for (const auto& choice : choices) {
        auto* button = sheetButton(choice.kind, QColor(kBlue), 44, this);
        button->setObjectName(QString::fromLatin1(choice.name));
        button->setText(QString::fromUtf8(choice.label));
        // Copied out because the table of choices is local to the constructor, while the lambda
        // runs on a later click.
        const RouteTarget target = choice.target;
        // Queued, so that choose() runs once the button has finished handling the click; a valid
        // input closes the sheet that owns this button.
        connect(
            button, &QAbstractButton::clicked, this, [this, target] { choose(target); }, Qt::QueuedConnection);
        buttons->addWidget(button, 1);
    }
    column->addLayout(buttons);
    // textEdited reports typing but not setText(), so the error goes away as soon as the user
    // starts to correct the input and is not affected by text set from code.
    connect(m_field, &QLineEdit::textEdited, m_error, &QWidget::hide);
}

void AddRuleSheet::choose(RouteTarget target) {
    // The text is judged only when a button is pressed, since the target is part of the line. On
    // an error the sheet and the typed text stay as they are, so the user can correct the input
    // and press again.
    const RuleCheck check = ruleLineFor(m_field->text(), target);
    if (!check.ok()) {
        m_error->setText(check.error);
        m_error->show();
        return;
    }
    // The result carries a QString, the type that showAddRuleSheet() asks for with
    // resultAs<QString>; the two must stay the same.
    closeWith(this, std::any(*check.line));
}

// ---- Sheet
// ------------------------------------------------------------------------------------------------

RouteRulesView::RouteRulesView(std::shared_ptr<const SettingsServices> services, DraggableSheetLayer*,
                               QWidget* parent)
    : QWidget(parent)
    , m_services(std::move(services))
    , m_body(new QStackedWidget(this)) {
    setObjectName(QStringLiteral("routeRules"));
    const TavoTheme& theme = currentTheme();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 0, 16, 16);
    column->setSpacing(0);
    column->addWidget(new SheetHandle(this));
    // In a wide window the sheet spans it; its content keeps to a readable column in the middle.
    keepCentredColumn(this);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(4, 0, 0, 8);
    auto* heading = new QLabel(QStringLiteral("分流规则"), this);
    markAsTitle(heading);
    heading->setTextFormat(Qt::PlainText);
    heading->setFont(TavoTypography::title3().font(ThemeManager::instance().textScale()));
    QPalette palette = heading->palette();
    palette.setColor(QPalette::WindowText, theme.text);
    heading->setPalette(palette);
    header->addWidget(heading, 1);
    QToolButton* edit = iconButton(SettingsIcon::edit, QStringLiteral("editRules"), this);
    QToolButton* add = iconButton(SettingsIcon::plusCircle, QStringLiteral("addRule"), this);
    setAccessibleNameFollowingLanguage(edit, [] { return appLocalizations().edit(); });
    setAccessibleNameFollowingLanguage(add, [] { return appLocalizations().addRule(); });
    header->addWidget(edit);
    header->addWidget(add);
    column->addLayout(header);

    m_list = new QListView(m_body);
    m_list->setObjectName(QStringLiteral("ruleList"));
    m_list->setAccessibleName(heading->text());
    // The view does not take ownership of the model, which is a member. Later changes go through
    // setStringList(), and the list follows them without being set up again.
    m_list->setModel(&m_model);
    m_list->setItemDelegate(new RuleDelegate(m_list));
    // Lets the list measure one row and use that size for the others, which holds only while
    // sizeHint() ignores the index.
    m_list->setUniformItemSizes(true);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Rows cannot be selected or edited in place, yet they still report clicks, and those open the
    // editor.
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->viewport()->setAutoFillBackground(false);
    CommonScrollBar::install(*m_list);
    m_body->addWidget(m_list);

    m_empty = new QWidget(m_body);
    auto* emptyColumn = new QVBoxLayout(m_empty);
    emptyColumn->addStretch(1);
    emptyColumn->addWidget(new SettingsIconView(SettingsIcon::route, QColor(kGrey), 56, m_empty), 0,
                           Qt::AlignHCenter);
    emptyColumn->addSpacing(12);
    QLabel* none = plainLabel(QStringLiteral("暂无自定义规则"), 15, 500, theme.text, m_empty);
    none->setAlignment(Qt::AlignCenter);
    emptyColumn->addWidget(none);
    emptyColumn->addSpacing(4);
    QLabel* hint = plainLabel(QStringLiteral("点击 + 添加分流规则"), 13, 400, theme.muted, m_empty);
    hint->setAlignment(Qt::AlignCenter);
    emptyColumn->addWidget(hint);
    emptyColumn->addStretch(2);
    m_body->addWidget(m_empty);
    // The empty state is also what shows until loading has finished. To tell a list without rules
    // from one still on its way, ask isLoaded() as well as showsEmptyState().
    m_body->setCurrentWidget(m_empty);
    column->addWidget(m_body, 1);

    connect(
        add, &QAbstractButton::clicked, this,
        [this] { runDetached(showAddRuleSheet(), QStringLiteral("add a route rule")); }, Qt::QueuedConnection);
    connect(
        edit, &QAbstractButton::clicked, this,
        [this] { runDetached(openEditor(), QStringLiteral("edit the route rules")); }, Qt::QueuedConnection);
    // The clicked row is not passed on: a click on any rule opens the editor for the whole list.
    connect(
        m_list, &QListView::clicked, this,
        [this] { runDetached(openEditor(), QStringLiteral("edit the route rules")); }, Qt::QueuedConnection);
    // Has to come last. A coroutine task starts running at once, so load() may reach showRules()
    // before the constructor returns and then needs both pages of the stack.
    runDetached(load(), QStringLiteral("load the route rules"));
}

RouteRulesView::~RouteRulesView() = default;

bool RouteRulesView::showsEmptyState() const {
    return m_body->currentWidget() == m_empty;
}

void RouteRulesView::showRules(const QStringList& rules) {
    m_model.setStringList(rules);
    m_body->setCurrentWidget(rules.isEmpty() ? m_empty : static_cast<QWidget*>(m_list));
}

void RouteRulesView::message(const QString& text) {
    if (m_services->showBottomMessage)
        m_services->showBottomMessage(text, kConfirmationTime);
}

// Fills the list once, at construction. Without a loader the view counts as loaded with no rules.
QCoro::Task<void> RouteRulesView::load() {
    const LifetimeWatch alive = m_lifetime.watch();
    if (!m_services->loadRouteRules) {
        m_loaded = true;
        co_return;
    }
    QStringList rules;
    std::optional<QString> failure;
    try {
        QCoro::Task<QStringList> loading = m_services->loadRouteRules();
        rules = co_await std::move(loading);
    } catch (...) {
        // Lets the exception that reports a vanished owner pass on, instead of turning it into an
        // error text for a view that no longer exists.
        rethrowIfOwnerGone();
        failure = zhError(std::current_exception());
    }
    // Everything after the wait touches members, so the view's life is checked first.
    alive.check();
    m_loaded = true;
    if (failure) {
        message(*failure);
        co_return;
    }
    showRules(rules);
}

// Stands apart from the view and holds the services by value, because openEditor() calls it after
// its own sheet has closed. A failed save comes back as false with its message already shown, so
// callers need not catch it.
QCoro::Task<bool> storeRouteRules(std::shared_ptr<const SettingsServices> services, QStringList rules) {
    const auto message = [&services](const QString& text) {
        if (services->showBottomMessage)
            services->showBottomMessage(text, kConfirmationTime);
    };
    // All lines are checked before anything is saved; the first bad one ends the call, so a list
    // is never stored in part.
    for (const QString& rule : rules) {
        const QString error = ruleLineError(rule);
        if (!error.isEmpty()) {
            message(error);
            co_return false;
        }
    }
    if (!services->saveRouteRules)
        co_return false;
    // Keeps the first of equal lines and the order of the rest: A, B, A is saved as A, B.
    rules.removeDuplicates();
    std::optional<QString> failure;
    try {
        QCoro::Task<void> saving = services->saveRouteRules(rules);
        co_await std::move(saving);
    } catch (...) {
        failure = zhError(std::current_exception());
    }
    if (failure) {
        message(*failure);
        co_return false;
    }
    co_return true;
}

// Used for changes made while the sheet stays open. m_busy admits one save at a time: a call that
// arrives during another returns without storing, and openEditor() does not start meanwhile.
QCoro::Task<void> RouteRulesView::store(QStringList rules) {
    const LifetimeWatch alive = m_lifetime.watch();
    if (m_busy)
        co_return;
    m_busy = true;
    // storeRouteRules() drops duplicates from its own copy. Doing the same here keeps the shown
    // list equal to the stored one.
    rules.removeDuplicates();
    QCoro::Task<bool> storing = storeRouteRules(m_services, rules);
    const bool stored = co_await std::move(storing);
    alive.check();
    m_busy = false;
    if (stored)
        showRules(rules);
}

QCoro::Task<void> RouteRulesView::showAddRuleSheet() {
    const LifetimeWatch alive = m_lifetime.watch();
    OverlayHost* host = OverlayHost::of(this);
    // Before loading ends the model is empty, and a rule added to it would be saved as the entire
    // list.
    if (!host || !m_loaded)
        co_return;
    auto* layer = new BottomSheetLayer(new AddRuleSheet);
    host->push(layer);
    QCoro::Task<std::optional<QString>> added = resultAs<QString>(layer->result());
    const std::optional<QString> line = co_await std::move(added);
    alive.check();
    if (!line)
        co_return;
    // Read after the wait, so the new rule joins the list as it is now and not as it was when the
    // sheet opened.
    QStringList rules = m_model.stringList();
    // Whole lines are compared, target included: the same domain sent to another target is a
    // different line and is accepted.
    if (rules.contains(*line)) {
        message(appLocalizations().existsTip(appLocalizations().rule()));
        co_return;
    }
    // New rules go to the front, ahead of the existing ones in the stored order.
    rules.prepend(*line);
    QCoro::Task<void> storing = store(std::move(rules));
    co_await std::move(storing);
}

QCoro::Task<void> RouteRulesView::openEditor() {
    if (!m_services->ref || !m_loaded || m_busy)
        co_return;
    // Pages lie under the sheets: the sheet makes way for the editor, which then has the whole window.
    // Nothing below touches this view again.
    const std::shared_ptr<const SettingsServices> services = m_services;
    const QStringList before = m_model.stringList();
    // Looked up while this view still sits in the window, since closing takes it away. The
    // QPointer turns null if the host goes during the editing, which is tested before the sheet is
    // reopened.
    QPointer<OverlayHost> host = OverlayHost::of(this);
    if (!host)
        co_return;
    closeWith(this, std::nullopt);
    auto* page = new ListInputPage(std::make_unique<ProviderSelection>(*services->ref),
                                   appLocalizations().routeRules(), before);
    page->setObjectName(QStringLiteral("ruleEditor"));
    QCoro::Task<std::optional<QStringList>> edited = BaseNavigator::push<QStringList>(host->view(), page);
    const std::optional<QStringList> rules = co_await std::move(edited);
    // No list: the editor went without being left (its host went with the window); nothing to store and
    // nowhere to go back to.
    if (!rules)
        co_return;
    // Leaving the editor without a change saves nothing. A reordering counts as a change, because
    // the lists are compared in order.
    if (*rules != before) {
        QCoro::Task<bool> storing = storeRouteRules(services, *rules);
        // The outcome is not needed: a failure has shown its message, and the sheet opened below
        // loads whatever is stored.
        co_await std::move(storing);
    }
    // Back to the sheet the editor came from, showing what is stored now.
    if (!host)
        co_return;
    runDetached(showDraggableSheetAny(host->view(),
                                      [services](DraggableSheetLayer& sheet) { return new RouteRulesView(services, sheet); }),
                QStringLiteral("route rules sheet"));
}

} // namespace velyn

#include "moc_route_rules_view.cpp"
