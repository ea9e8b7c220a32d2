#pragma once

#include "common/lifetime.h"
#include "widgets/editors/editor_model.h"

#include <QCoroTask>
#include <QWidget>

#include <memory>
#include <optional>

class QAbstractButton;
class QStackedWidget;

namespace velyn {

class CommonPopScope;
class CommonScaffold;
class EditorItemModel;
class EditorListView;
class NullStatus;

// A full page that edits a collection: add, edit, select, select all, delete, reorder by dragging and
// reset to what the page opened with. Leaving it (back) first clears a selection; otherwise the page closes
// with the edited collection. The list and map pages differ only in their model.
class EditorPage : public QWidget {
    Q_OBJECT
public:
    ~EditorPage() override;

    EditorCore& core() const { return *m_core; }
    CommonScaffold* scaffold() const { return m_scaffold; }
    EditorListView* listView() const { return m_list; }
    NullStatus* emptyState() const { return m_empty; }
    // Whether the empty state shows instead of the list.
    bool showsEmptyState() const;

    // What the app bar and the rows run.
    void handleSelected(int row);
    void handleSelectAll();
    void handleDelete();
    void handleReorder(int oldIndex, int newIndex);
    // The add dialog (no row) or the edit dialog of a row; what it gives goes into the working list.
    QCoro::Task<void> handleAddOrEdit(std::optional<int> row);
    // Back to the list the page opened with, once the user confirms.
    QCoro::Task<void> handleReset();
    // A back request: clears a selection, or else closes the page with its result. Never lets the
    // navigator close the page itself.
    QCoro::Task<bool> handleBack();

protected:
    EditorPage(const QString& title, std::unique_ptr<EditorCore> core, QWidget* parent);

private:
    struct BarState {
        bool selecting = false;
        bool changed = false;
        friend bool operator==(const BarState&, const BarState&) = default;
    };

    void updateBody();
    void updateActions();
    QList<QWidget*> actionsFor(BarState state);
    // Runs `action` once the click that asked for it is over: it may replace the button.
    template <typename Action> void onClick(QAbstractButton* button, Action action);

    std::unique_ptr<EditorCore> m_core;
    EditorItemModel* m_rows = nullptr;
    CommonPopScope* m_scope = nullptr;
    CommonScaffold* m_scaffold = nullptr;
    QStackedWidget* m_body = nullptr;
    EditorListView* m_list = nullptr;
    NullStatus* m_empty = nullptr;
    std::optional<BarState> m_shownBar;
    bool m_dialogOpen = false;
    OwnerLifetime m_lifetime; // last: ends first
};

// Edits a list of texts; `selection` keeps which rows are selected.
class ListInputPage final : public EditorPage {
    Q_OBJECT
public:
    using Result = QStringList;

    ListInputPage(std::unique_ptr<SelectionStore> selection, const QString& title, const QStringList& items,
                  std::function<QString(const QString& item)> titleBuilder = {}, QWidget* parent = nullptr);

    ListEditorModel& model() const { return static_cast<ListEditorModel&>(core()); }
};

// Edits an ordered map of texts: the key is the row's title, the value its subtitle, unless the builders
// say otherwise. Leaving gives a new map in the order of the rows.
class MapInputPage final : public EditorPage {
    Q_OBJECT
public:
    using Result = OrderedMap<QString, QString>;

    MapInputPage(std::unique_ptr<SelectionStore> selection, const QString& title, const Result& map,
                 MapEditorKind::TextBuilder titleBuilder = {},
                 MapEditorKind::TextBuilder subtitleBuilder = {}, QWidget* parent = nullptr);

    MapEditorModel& model() const { return static_cast<MapEditorModel&>(core()); }
};

// Shows the add/edit dialog of `dialog` and yields what the user confirmed, or none when dismissed.
QCoro::Task<std::optional<EditorInput>> askEditorInput(EditorDialogFields dialog);

} // namespace velyn
