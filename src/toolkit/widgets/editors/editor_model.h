#pragma once

#include "models/ordered_map.h"
#include "models/values.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <any>
#include <functional>
#include <memory>
#include <optional>

namespace velyn {

// A check of a field's text: an error message, or none when the text passes.
using TextCheck = Operation<std::optional<QString>(const QString&)>;

// What the add/edit dialog of an editor gave back: the value, and the key when it asked for one.
struct EditorInput {
    std::optional<QString> key;
    QString value;

    friend bool operator==(const EditorInput&, const EditorInput&) = default;
};

// How the add/edit dialog is built for one element (or for a new one).
struct EditorDialogFields {
    QString title;
    std::optional<Field> keyField;
    Field valueField;
    // The identity of the element being edited; none when adding.
    std::optional<QString> editing;
};

// Where an editor keeps its selection (the identities of the selected rows). Every change, whoever makes
// it, is reported through the change callback.
class SelectionStore {
public:
    virtual ~SelectionStore() = default;
    virtual QSet<QString> selection() const = 0;
    virtual void setSelection(QSet<QString> selection) = 0;

    void setOnChanged(std::function<void()> onChanged) { m_onChanged = std::move(onChanged); }

protected:
    void changed() const {
        if (m_onChanged)
            m_onChanged();
    }

private:
    std::function<void()> m_onChanged;
};

// A selection held by the editor itself.
class LocalSelection final : public SelectionStore {
public:
    QSet<QString> selection() const override { return m_selection; }
    void setSelection(QSet<QString> selection) override;

private:
    QSet<QString> m_selection;
};

// The editing state of a list or map editor page, whatever its elements are: the working list, the list it
// started from, the selection, and the operations of the page. The caller's collection is never changed;
// each change builds a new working list.
class EditorCore : public QObject {
    Q_OBJECT
public:
    ~EditorCore() override;

    virtual int count() const = 0;
    // What identifies a row: its text in a list, its key in a map. Selections hold identities.
    virtual QString identity(int row) const = 0;
    virtual QString title(int row) const = 0;
    virtual std::optional<QString> subtitle(int row) const = 0;
    // The working list differs from the one the page opened with.
    virtual bool isChanged() const = 0;

    // Moves the element at `oldIndex` to the gap before `newIndex`, counted in the list before the removal
    // (so moving the first of three rows below the third is `reorder(0, 3)`).
    virtual void reorder(int oldIndex, int newIndex) = 0;
    // The working list becomes the one the page opened with.
    virtual void reset() = 0;

    // The add dialog (no row) or the edit dialog of a row, with the check that the identity is new.
    virtual EditorDialogFields dialogFor(std::optional<int> row) const = 0;
    // Appends what the add dialog gave, or replaces the first element with the edited identity.
    virtual void apply(const std::optional<QString>& editing, const EditorInput& input) = 0;

    // What the page gives back when it is left (a QStringList or an OrderedMap<QString, QString>).
    virtual std::any result() const = 0;

    // The first row with the identity, or -1.
    int indexOf(const QString& identity) const;
    QStringList identities() const;

    QSet<QString> selection() const { return m_selection->selection(); }
    bool isSelecting() const { return !selection().isEmpty(); }
    bool isSelected(int row) const { return selection().contains(identity(row)); }
    // Adds the row to the selection, or takes it out.
    void toggleSelected(int row);
    // Selects every row, or clears the selection when every row is already selected.
    void selectAll();
    void clearSelection();
    // Removes the selected rows, keeping the order of the others, and clears the selection.
    void deleteSelected();

signals:
    // Around every replacement of the working list.
    void itemsAboutToChange();
    void itemsChanged();
    void selectionChanged();

protected:
    explicit EditorCore(std::unique_ptr<SelectionStore> selection, QObject* parent = nullptr);

    virtual void removeIdentities(const QSet<QString>& identities) = 0;
    // Refuses a text that is already the identity of a row, unless it is that of the row being edited.
    TextCheck uniquenessCheck(const std::optional<QString>& editing, const QString& label) const;

private:
    std::unique_ptr<SelectionStore> m_selection;
};

// A list of texts: a row is its text.
struct ListEditorKind {
    using Entry = QString;
    using Result = QStringList;

    std::function<QString(const QString& item)> titleBuilder;

    static QString identity(const Entry& entry) { return entry; }
    // Two texts are the same when they are equal, so an edit that keeps the text changes nothing.
    static bool same(const Entry& a, const Entry& b) { return a == b; }
    static QList<Entry> entriesOf(const Result& items) { return items; }
    static Result resultOf(const QList<Entry>& entries) { return entries; }
    static Entry entryOf(const EditorInput& input) { return input.value; }
    // One value field, which must be new.
    static EditorDialogFields dialogOf(const Entry* editing, TextCheck unique);
    // What a clash is reported as.
    static QString identityLabel();

    QString title(const Entry& entry) const { return titleBuilder ? titleBuilder(entry) : entry; }
    std::optional<QString> subtitle(const Entry&) const { return std::nullopt; }
};

// One entry of an ordered map under edit.
struct MapEditorEntry {
    QString key;
    QString value;
};

// An ordered map of texts: a row is an entry, known by its key.
struct MapEditorKind {
    // Shared and never changed: entries are told apart by where they are stored, so that an edit that keeps
    // both key and value still makes a new entry.
    using Entry = std::shared_ptr<const MapEditorEntry>;
    using Result = OrderedMap<QString, QString>;
    using TextBuilder = std::function<QString(const QString& key, const QString& value)>;

    TextBuilder titleBuilder;
    TextBuilder subtitleBuilder;

    static QString identity(const Entry& entry) { return entry->key; }
    static bool same(const Entry& a, const Entry& b) { return a == b; }
    static QList<Entry> entriesOf(const Result& map);
    // A new map in the order of the working list.
    static Result resultOf(const QList<Entry>& entries);
    static Entry entryOf(const EditorInput& input);
    // A key field, which must be new, and a value field.
    static EditorDialogFields dialogOf(const Entry* editing, TextCheck unique);
    static QString identityLabel();

    QString title(const Entry& entry) const;
    std::optional<QString> subtitle(const Entry& entry) const;
};

// The title of the add dialog, or of the edit dialog.
QString editorDialogTitle(bool editing);

// The editor of one kind of element.
template <typename Kind> class EditorModel final : public EditorCore {
public:
    using Entry = typename Kind::Entry;
    using Result = typename Kind::Result;

    EditorModel(Kind kind, const Result& items,
                std::unique_ptr<SelectionStore> selection = std::make_unique<LocalSelection>(),
                QObject* parent = nullptr)
        : EditorCore(std::move(selection), parent)
        , m_kind(std::move(kind))
        , m_items(Kind::entriesOf(items))
        , m_originItems(m_items) {}

    const QList<Entry>& items() const { return m_items; }
    const QList<Entry>& originItems() const { return m_originItems; }
    Result typedResult() const { return Kind::resultOf(m_items); }

    int count() const override { return int(m_items.size()); }
    QString identity(int row) const override { return Kind::identity(m_items.at(row)); }
    QString title(int row) const override { return m_kind.title(m_items.at(row)); }
    std::optional<QString> subtitle(int row) const override { return m_kind.subtitle(m_items.at(row)); }

    bool isChanged() const override {
        if (m_items.size() != m_originItems.size())
            return true;
        for (qsizetype i = 0; i < m_items.size(); ++i) {
            if (!Kind::same(m_items[i], m_originItems[i]))
                return true;
        }
        return false;
    }

    void reorder(int oldIndex, int newIndex) override {
        if (oldIndex < newIndex)
            --newIndex;
        if (oldIndex < 0 || oldIndex >= count() || newIndex < 0 || newIndex >= count() ||
            oldIndex == newIndex)
            return;
        QList<Entry> next = m_items;
        next.move(oldIndex, newIndex);
        replaceItems(std::move(next));
    }

    void reset() override { replaceItems(m_originItems); }

    EditorDialogFields dialogFor(std::optional<int> row) const override {
        const Entry* editing = row ? &m_items.at(*row) : nullptr;
        const std::optional<QString> editingIdentity =
            editing ? std::optional<QString>(Kind::identity(*editing)) : std::nullopt;
        EditorDialogFields dialog =
            Kind::dialogOf(editing, uniquenessCheck(editingIdentity, Kind::identityLabel()));
        dialog.title = editorDialogTitle(editing != nullptr);
        dialog.editing = editingIdentity;
        return dialog;
    }

    void apply(const std::optional<QString>& editing, const EditorInput& input) override {
        QList<Entry> next = m_items;
        if (!editing) {
            next.append(Kind::entryOf(input));
        } else {
            const int at = indexOf(*editing);
            if (at < 0)
                return;
            next[at] = Kind::entryOf(input);
        }
        replaceItems(std::move(next));
    }

    std::any result() const override { return typedResult(); }

protected:
    void removeIdentities(const QSet<QString>& identities) override {
        QList<Entry> next;
        for (const Entry& entry : m_items) {
            if (!identities.contains(Kind::identity(entry)))
                next.append(entry);
        }
        replaceItems(std::move(next));
    }

private:
    void replaceItems(QList<Entry> next) {
        emit itemsAboutToChange();
        m_items = std::move(next);
        emit itemsChanged();
    }

    Kind m_kind;
    QList<Entry> m_items;
    QList<Entry> m_originItems;
};

extern template class EditorModel<ListEditorKind>;
extern template class EditorModel<MapEditorKind>;
using ListEditorModel = EditorModel<ListEditorKind>;
using MapEditorModel = EditorModel<MapEditorKind>;

} // namespace velyn
