/*
 * Holds what the list and map editors share outside the EditorModel template: selection by
 * identity, the check for taken identities, and the conversions between a collection and its rows.
 * EditorCore reaches the rows through virtuals that EditorModel implements, so one set of
 * selection rules serves both kinds. A selection store reports each change to its core, which
 * passes it on as selectionChanged.
 */
#include "widgets/editors/editor_model.h"

#include "l10n/app_localizations.h"

namespace velyn {

// Stores the set before reporting, so a listener that reads selection() gets the new one. Setting
// an equal set is reported too.
void LocalSelection::setSelection(QSet<QString> selection) {
    m_selection = std::move(selection);
    changed();
}

// ---- EditorCore
// --------------------------------------------------------------------------------------------

EditorCore::EditorCore(std::unique_ptr<SelectionStore> selection, QObject* parent)
    : QObject(parent)
    , m_selection(std::move(selection)) {
    m_selection->setOnChanged([this] { emit selectionChanged(); });
}

// The store's callback holds a bare pointer to this core, so it is emptied before the store is
// destroyed as a member.
EditorCore::~EditorCore() {
    m_selection->setOnChanged({});
}

int EditorCore::indexOf(const QString& identity) const {
    for (int row = 0; row < count(); ++row) {
        if (this->identity(row) == identity)
            return row;
    }
    return -1;
}

QStringList EditorCore::identities() const {
    QStringList all;
    all.reserve(count());
    for (int row = 0; row < count(); ++row)
        all.append(identity(row));
    return all;
}

// Rows of a list with equal text share one identity, so toggling one of them toggles them all.
void EditorCore::toggleSelected(int row) {
    QSet<QString> next = selection();
    const QString id = identity(row);
    if (next.contains(id))
        next.remove(id);
    else
        next.insert(id);
    m_selection->setSelection(std::move(next));
}

void EditorCore::selectAll() {
    const QStringList ids = identities();
    const QSet<QString> all(ids.cbegin(), ids.cend());
    // An empty list gives an empty set, which any selection contains, so the selection ends up
    // empty.
    m_selection->setSelection(selection().contains(all) ? QSet<QString>() : all);
}

void EditorCore::clearSelection() {
    m_selection->setSelection({});
}

// The removal needs the selection, so clearing comes second. Listeners of itemsChanged therefore
// still see the removed identities as selected, until selectionChanged follows. With a and c
// selected, rows a, b, c become b.
void EditorCore::deleteSelected() {
    removeIdentities(selection());
    clearSelection();
}

TextCheck EditorCore::uniquenessCheck(const std::optional<QString>& editing, const QString& label) const {
    // A snapshot: the dialog may outlive the page, and the list does not change while it is open.
    const QStringList taken = identities();
    const QString message = appLocalizations().existsTip(label);
    return [taken, editing, message](const QString& text) -> std::optional<QString> {
        // When adding, editing is empty and equals no text, so each taken identity is refused.
        // Editing b among a, b, c accepts b and d but refuses a.
        if (editing == text || !taken.contains(text))
            return std::nullopt;
        return message;
    };
}

QString editorDialogTitle(bool editing) {
    const AppLocalizations& texts = appLocalizations();
    return editing ? texts.edit() : texts.add();
}

// ---- ListEditorKind
// ----------------------------------------------------------------------------------------

EditorDialogFields ListEditorKind::dialogOf(const Entry* editing, TextCheck unique) {
    EditorDialogFields dialog;
    dialog.valueField = Field{appLocalizations().value(), editing ? *editing : QString(), std::move(unique)};
    return dialog;
}

QString ListEditorKind::identityLabel() {
    return appLocalizations().value();
}

// ---- MapEditorKind
// -----------------------------------------------------------------------------------------

QList<MapEditorKind::Entry> MapEditorKind::entriesOf(const Result& map) {
    QList<Entry> entries;
    entries.reserve(map.size());
    // EditorModel copies these pointers into its origin list, so both lists share entries until an
    // edit puts in a new one.
    for (const auto& [key, value] : map.entries())
        entries.append(std::make_shared<const MapEditorEntry>(MapEditorEntry{key, value}));
    return entries;
}

MapEditorKind::Result MapEditorKind::resultOf(const QList<Entry>& entries) {
    Result map;
    for (const Entry& entry : entries)
        map.insert(entry->key, entry->value);
    return map;
}

MapEditorKind::Entry MapEditorKind::entryOf(const EditorInput& input) {
    return std::make_shared<const MapEditorEntry>(MapEditorEntry{input.key.value_or(QString()), input.value});
}

EditorDialogFields MapEditorKind::dialogOf(const Entry* editing, TextCheck unique) {
    const AppLocalizations& texts = appLocalizations();
    EditorDialogFields dialog;
    dialog.keyField = Field{texts.key(), editing ? (*editing)->key : QString(), std::move(unique)};
    dialog.valueField = Field{texts.value(), editing ? (*editing)->value : QString(), {}};
    return dialog;
}

QString MapEditorKind::identityLabel() {
    return appLocalizations().key();
}

QString MapEditorKind::title(const Entry& entry) const {
    return titleBuilder ? titleBuilder(entry->key, entry->value) : entry->key;
}

std::optional<QString> MapEditorKind::subtitle(const Entry& entry) const {
    return subtitleBuilder ? subtitleBuilder(entry->key, entry->value) : entry->value;
}

// The header declares both instantiations extern; their code is generated here.
template class EditorModel<ListEditorKind>;
template class EditorModel<MapEditorKind>;

} // namespace velyn

#include "moc_editor_model.cpp"
