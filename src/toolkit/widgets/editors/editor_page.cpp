/*
 * Runs the page around an EditorCore: it shows the rows or an empty state, keeps the bar's buttons
 * in step with the model, and turns requests into operations on the model. Requests come from the
 * list view's signals, the bar's buttons and the back handler. The model answers with itemsChanged
 * and selectionChanged, and these, not the handlers, refresh the body and the bar. Adding, editing
 * and resetting are coroutines that wait for a dialog, so they check that the page still exists
 * before touching it again. Leaving the page hands the model's result to the navigator.
 */
#include "widgets/editors/editor_page.h"

#include "common/detached.h"
#include "l10n/app_localizations.h"
#include "widgets/editors/compact_button.h"
#include "widgets/editors/editor_item_model.h"
#include "widgets/editors/editor_list_view.h"
#include "widgets/empty/empty_illustrations.h"
#include "widgets/empty/null_status.h"
#include "widgets/input_dialog.h"
#include "widgets/navigator.h"
#include "widgets/program_dialogs.h"
#include "widgets/scaffold/common_scaffold.h"

#include <QStackedWidget>
#include <QVBoxLayout>

namespace velyn {

namespace {

// The fixed gaps of the bar: after the delete or reset button, and at the end.
constexpr int kButtonGap = 2;
constexpr int kTrailingGap = 8;

QWidget* editorGap(int width) {
    auto* spacer = new QWidget;
    spacer->setFixedSize(width, 1);
    return spacer;
}

} // namespace

// The presence of a key field decides which result type the dialog is awaited with: a pair of key
// and value, or a single text. A dialog closed without a result gives none in both cases. The
// fields are taken by value, so the coroutine keeps its own copy while it is suspended.
QCoro::Task<std::optional<EditorInput>> askEditorInput(EditorDialogFields dialog) {
    DialogBuilder build = [dialog] {
        return buildAddDialog(dialog.title, dialog.keyField, dialog.valueField);
    };
    if (dialog.keyField) {
        QCoro::Task<std::optional<std::pair<QString, QString>>> shown =
            showProgramDialogAs<std::pair<QString, QString>>(std::move(build));
        const std::optional<std::pair<QString, QString>> pair = co_await std::move(shown);
        if (!pair)
            co_return std::nullopt;
        co_return EditorInput{pair->first, pair->second};
    }
    QCoro::Task<std::optional<QString>> shown = showProgramDialogAs<QString>(std::move(build));
    const std::optional<QString> value = co_await std::move(shown);
    if (!value)
        co_return std::nullopt;
    co_return EditorInput{std::nullopt, *value};
}

// ---- EditorPage -------------------------------------------------------------------------------------------

EditorPage::EditorPage(const QString& title, std::unique_ptr<EditorCore> core, QWidget* parent)
    : QWidget(parent)
    , m_core(std::move(core)) {
    m_rows = new EditorItemModel(*m_core, this);

    m_body = new QStackedWidget;
    m_list = new EditorListView(m_body);
    m_list->setAccessibleName(title);
    m_list->setModel(m_rows);
    m_body->addWidget(m_list);
    m_empty = new NullStatus(appLocalizations().noData(), new DataEmptyIllustration, m_body);
    // Lets a click on the empty state take the keyboard focus, so keys still reach the page when
    // there is no list to focus.
    m_empty->setFocusPolicy(Qt::ClickFocus);
    m_body->addWidget(m_empty);

    CommonScaffold::Options options;
    options.title = title;
    m_scaffold = new CommonScaffold(m_body, std::move(options));
    m_scope = new CommonPopScope(
        m_scaffold, [this] { return handleBack(); }, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_scope);
    setFocusProxy(m_list);

    connect(m_list, &EditorListView::toggleRequested, this, &EditorPage::handleSelected);
    connect(m_list, &EditorListView::editRequested, this,
            [this](int row) { runDetached(handleAddOrEdit(row), QStringLiteral("edit an entry")); });
    connect(m_list, &EditorListView::deleteRequested, this, [this] {
        // Without a selection, the Delete key would still replace the working list with an equal
        // one and send out its change signals.
        if (m_core->isSelecting())
            handleDelete();
    });
    connect(m_list, &EditorListView::reorderRequested, this, &EditorPage::handleReorder);
    connect(m_core.get(), &EditorCore::itemsChanged, this, [this] {
        updateBody();
        updateActions();
    });
    connect(m_core.get(), &EditorCore::selectionChanged, this, &EditorPage::updateActions);
    // The model has emitted nothing yet, so the first body and bar are set by hand.
    updateBody();
    updateActions();
}

EditorPage::~EditorPage() {
    // Handlers suspended on a dialog hold a watch on this lifetime, so it ends before anything
    // they use is taken down.
    m_lifetime.end();
    // The views read the rows, and the rows read the model: they go first.
    delete m_scope;
    // Left to the QObject parent, the rows would be deleted only after m_core, which as a member
    // is destroyed before the base class deletes its children.
    delete m_rows;
}

bool EditorPage::showsEmptyState() const {
    return m_body->currentWidget() == m_empty;
}

void EditorPage::updateBody() {
    QWidget* shown = m_core->count() == 0 ? static_cast<QWidget*>(m_empty) : m_list;
    if (shown == m_body->currentWidget())
        return;
    // The keyboard stays on the page (its back key included) when the last row goes, and comes back to the
    // list with the first.
    const bool hadFocus = m_body->currentWidget()->hasFocus();
    // The focus was read before this switch because hiding the old widget can take the focus away
    // from it.
    m_body->setCurrentWidget(shown);
    if (hadFocus)
        shown->setFocus();
}

// Rebuilds the buttons only when the bar's state differs from the one shown. Selecting a second
// row leaves selecting true, so the existing buttons stay; taking out the last selected row makes
// it false and brings back the add button.
void EditorPage::updateActions() {
    const BarState state{m_core->isSelecting(), m_core->isChanged()};
    if (m_shownBar == state)
        return;
    m_shownBar = state;
    m_scaffold->setActions(actionsFor(state));
}

// The connection is queued so that the action runs after the button has finished its click: the
// action can change the model, and updateActions then replaces the bar, the clicked button
// included. With the page as context, a click still waiting is dropped when the page is destroyed.
template <typename Action> void EditorPage::onClick(QAbstractButton* button, Action action) {
    connect(button, &QAbstractButton::clicked, this, action, Qt::QueuedConnection);
}

// Builds new widgets on each call, in the order they appear in the bar. A selection takes
// precedence: while there is one, neither add nor reset is offered, even if the list has changed.
QList<QWidget*> EditorPage::actionsFor(BarState state) {
    const AppLocalizations& texts = appLocalizations();
    QList<QWidget*> actions;
    if (state.selecting) {
        // "delete" cannot name an accessor: looked up by its key.
        auto* remove = new CompactButton(CompactButton::Fill::tonal, CompactButton::deleteIcon(),
                                         texts.lookupText(QStringLiteral("delete")));
        remove->setObjectName(QStringLiteral("delete"));
        onClick(remove, [this] { handleDelete(); });
        actions << remove << editorGap(kButtonGap);
        auto* selectAll = new CompactButton(CompactButton::Fill::filled, texts.selectAll());
        selectAll->setObjectName(QStringLiteral("selectAll"));
        onClick(selectAll, [this] { handleSelectAll(); });
        actions << selectAll;
    } else {
        if (state.changed) {
            auto* reset =
                new CompactButton(CompactButton::Fill::tonal, CompactButton::replayIcon(), texts.reset());
            reset->setObjectName(QStringLiteral("reset"));
            onClick(reset, [this] { runDetached(handleReset(), QStringLiteral("reset the editor")); });
            actions << reset << editorGap(kButtonGap);
        }
        auto* add = new CompactButton(CompactButton::Fill::tonal, texts.add());
        add->setObjectName(QStringLiteral("add"));
        onClick(add, [this] { runDetached(handleAddOrEdit(std::nullopt), QStringLiteral("add an entry")); });
        actions << add;
    }
    actions << editorGap(kTrailingGap);
    return actions;
}

void EditorPage::handleSelected(int row) {
    // The model looks the row up without a check of its own, so a row outside the list is dropped
    // here.
    if (row >= 0 && row < m_core->count())
        m_core->toggleSelected(row);
}

void EditorPage::handleSelectAll() {
    m_core->selectAll();
}

void EditorPage::handleDelete() {
    m_core->deleteSelected();
}

// The new index is a gap counted before the removal, and the model converts it. With four rows,
// moving row 1 to gap 4 lands it at index 3, while gap 2 becomes 1, its own place, and changes
// nothing.
void EditorPage::handleReorder(int oldIndex, int newIndex) {
    m_core->reorder(oldIndex, newIndex);
}

QCoro::Task<void> EditorPage::handleAddOrEdit(std::optional<int> row) {
    // Only one add or edit dialog is open at a time, and a request for a row that no longer exists
    // is ignored. The range matters because dialogFor reads the row directly.
    if (m_dialogOpen || (row && (*row < 0 || *row >= m_core->count())))
        co_return;
    const LifetimeWatch alive = m_lifetime.watch();
    // Built before the flag is set, so an exception here cannot leave the page refusing further
    // dialogs.
    const EditorDialogFields dialog = m_core->dialogFor(row);
    m_dialogOpen = true;
    std::optional<EditorInput> input;
    std::exception_ptr failure;
    try {
        QCoro::Task<std::optional<EditorInput>> asked = askEditorInput(dialog);
        input = co_await std::move(asked);
    } catch (...) {
        // Kept instead of being passed on at once, so that the flag is cleared on failure as well;
        // otherwise no dialog could be opened again.
        failure = std::current_exception();
    }
    // Must come before the first use of a member, since the page may have been destroyed while the
    // dialog was open.
    alive.check();
    m_dialogOpen = false;
    if (failure)
        std::rethrow_exception(failure);
    // The element is found again by its identity, not by its row number. A cancelled dialog leaves
    // the list untouched.
    if (input)
        m_core->apply(dialog.editing, *input);
}

QCoro::Task<void> EditorPage::handleReset() {
    const LifetimeWatch alive = m_lifetime.watch();
    const QString question = appLocalizations().resetPageChangesTip();
    QCoro::Task<std::optional<bool>> asked = showProgramMessage(question);
    const std::optional<bool> answer = co_await std::move(asked);
    alive.check();
    // The answer is optional: a dialog dismissed without a choice compares unequal to true, just
    // like a refusal, and keeps the changes.
    if (answer == true)
        m_core->reset();
}

// Back first leaves selection mode, and only a back without a selection leaves the page. The
// result goes out whether or not anything changed, so there is no separate step for saving. Both
// paths return false, as any pop has already been made here with its result.
QCoro::Task<bool> EditorPage::handleBack() {
    if (m_core->isSelecting())
        m_core->clearSelection();
    else
        BaseNavigator::pop(*this, m_core->result());
    co_return false;
}

// ---- The two pages ----------------------------------------------------------------------------------------

ListInputPage::ListInputPage(std::unique_ptr<SelectionStore> selection, const QString& title,
                             const QStringList& items,
                             std::function<QString(const QString& item)> titleBuilder, QWidget* parent)
    : EditorPage(title,
                 std::make_unique<ListEditorModel>(ListEditorKind{std::move(titleBuilder)}, items,
                                                   std::move(selection)),
                 parent) {}

// The store must not be null: the core uses it at once in its constructor, and the model's default
// LocalSelection applies only when the argument is left out. An empty builder is allowed; the
// title then falls back to the key and the subtitle to the value.
MapInputPage::MapInputPage(std::unique_ptr<SelectionStore> selection, const QString& title, const Result& map,
                           MapEditorKind::TextBuilder titleBuilder,
                           MapEditorKind::TextBuilder subtitleBuilder, QWidget* parent)
    : EditorPage(
          title,
          std::make_unique<MapEditorModel>(MapEditorKind{std::move(titleBuilder), std::move(subtitleBuilder)},
                                           map, std::move(selection)),
          parent) {}

} // namespace velyn

#include "moc_editor_page.cpp"
