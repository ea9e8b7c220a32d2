#include "widgets/accessibility/choices.h"

#include "widgets/accessibility/accessibility.h"
#include "widgets/accessibility/choice_group_accessible.h"
#include "widgets/accessibility/focus_ring.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QListView>
#include <QPointer>

namespace velyn {

namespace {

constexpr const char* kChosenProperty = "velyn-chosen";
constexpr const char* kGroupRoleProperty = "velyn-choice-group";
constexpr const char* kRowMarkProperty = "velyn-choice-row-mark";

// More rows than this changed at once are a new list, not a new choice: nothing to announce row by row.
constexpr int kMostAnnouncedRows = 64;

bool takesTap(const QModelIndex& index) {
    return index.isValid() && (index.flags() & Qt::ItemIsEnabled);
}

void announceRow(QAbstractItemView* view, const QModelIndex& index, QAccessible::Event kind) {
    if (!announcementsHeard() || !index.isValid())
        return;
    if (kind == QAccessible::StateChanged) {
        QAccessible::State changed;
        changed.selected = true;
        QAccessibleStateChangeEvent event(view, changed);
        event.setChild(index.row());
        announce(event);
        return;
    }
    QAccessibleEvent event(view, kind);
    event.setChild(index.row());
    announce(event);
}

} // namespace

void setChosen(QWidget* widget, bool chosen) {
    const std::optional<bool> before = chosenMark(widget);
    widget->setProperty(kChosenProperty, chosen);
    if (before && *before != chosen && announcementsHeard()) {
        QAccessible::State changed;
        changed.selected = true;
        QAccessibleStateChangeEvent event(widget, changed);
        announce(event);
    }
}

std::optional<bool> chosenMark(const QWidget* widget) {
    const QVariant mark = widget->property(kChosenProperty);
    if (!mark.isValid())
        return std::nullopt;
    return mark.toBool();
}

void markAsChoiceRow(QWidget* row, const AccessibleChoice* mark) {
    // Held weakly: a row may take a new mark with a new delegate, and the old one goes before the row.
    const auto* object = dynamic_cast<const QObject*>(mark);
    row->setProperty(kRowMarkProperty, QVariant::fromValue(QPointer<QObject>(const_cast<QObject*>(object))));
}

const AccessibleChoice* choiceRowMark(const QWidget* row) {
    const QVariant mark = row->property(kRowMarkProperty);
    if (!mark.isValid())
        return nullptr;
    return dynamic_cast<const AccessibleChoice*>(mark.value<QPointer<QObject>>().data());
}

void markAsChoiceGroup(QWidget* container, QAccessible::Role role, QWidget* heading) {
    container->setProperty(kGroupRoleProperty, int(role));
    if (heading)
        setAccessibleLabel(container, heading);
    // While assistive technology listens, the container's interface may have been made already, as its first
    // child came: that one (a plain group) goes, and the next reader gets the group's.
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(container);
    if (face && !dynamic_cast<ChoiceGroupAccessible*>(face))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(face));
}

std::optional<QAccessible::Role> choiceGroupRole(const QWidget* container) {
    const QVariant role = container->property(kGroupRoleProperty);
    if (!role.isValid())
        return std::nullopt;
    return QAccessible::Role(role.toInt());
}

ChoiceButtons::ChoiceButtons(QObject* owner)
    : QButtonGroup(owner) {
    setExclusive(false);
}

std::optional<bool> chosenRow(const QModelIndex& index) {
    const QVariant chosen = index.data(kChosenRole);
    if (!chosen.isValid())
        return std::nullopt;
    return chosen.toBool();
}

ChoiceListKeys::ChoiceListKeys(QAbstractItemView* view, std::function<void(const QModelIndex&)> pick)
    : QObject(view)
    , m_view(view)
    , m_viewport(view->viewport())
    , m_pick(std::move(pick)) {
    view->installEventFilter(this);
    view->viewport()->installEventFilter(this);
    watchModel();
}

QModelIndex ChoiceListKeys::landingRow() const {
    QAbstractItemModel* model = m_view->model();
    if (!model)
        return {};
    QModelIndex first;
    for (int row = 0; row < model->rowCount(m_view->rootIndex()); ++row) {
        const QModelIndex index = model->index(row, 0, m_view->rootIndex());
        if (!takesTap(index))
            continue;
        if (chosenRow(index).value_or(false))
            return index;
        if (!first.isValid())
            first = index;
    }
    return first;
}

void ChoiceListKeys::watchModel() {
    // The view may be given a model (and so a selection model) after this is made, or another one later.
    QObject::disconnect(m_current);
    QObject::disconnect(m_data);
    if (QItemSelectionModel* selection = m_view->selectionModel())
        m_current = connect(selection, &QItemSelectionModel::currentChanged, this,
                            [this](const QModelIndex& current) { follow(current); });
    if (QAbstractItemModel* model = m_view->model())
        m_data = connect(model, &QAbstractItemModel::dataChanged, this, &ChoiceListKeys::announceChosen);
}

void ChoiceListKeys::follow(const QModelIndex& current) {
    if (!m_view->hasFocus() || !current.isValid())
        return;
    m_view->scrollTo(current);
    // A tap moves no ring there, as on the platform.
    if (m_byKeys)
        FocusRing::showOn(m_view);
    // Qt's list view tells of its current row itself; the program's own views do not.
    if (!qobject_cast<QListView*>(m_view))
        announceRow(m_view, current, QAccessible::Focus);
}

void ChoiceListKeys::announceChosen(const QModelIndex& from, const QModelIndex& to, const QList<int>& roles) {
    if (!roles.isEmpty() && !roles.contains(kChosenRole))
        return;
    if (to.row() - from.row() >= kMostAnnouncedRows)
        return;
    for (int row = from.row(); row <= to.row(); ++row)
        announceRow(m_view, from.siblingAtRow(row), QAccessible::StateChanged);
}

bool ChoiceListKeys::eventFilter(QObject* watched, QEvent* event) {
    // Compared without reaching the view: its viewport still gets events while the view is part way
    // through its destruction.
    if (watched == m_viewport) {
        if (event->type() == QEvent::MouseButtonPress)
            m_byKeys = false;
        return false;
    }
    if (watched != m_view)
        return false;
    switch (event->type()) {
    case QEvent::FocusIn: {
        watchModel();
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::MouseFocusReason && !takesTap(m_view->currentIndex())) {
            if (const QModelIndex landing = landingRow(); landing.isValid())
                m_view->selectionModel()->setCurrentIndex(landing, QItemSelectionModel::NoUpdate);
        }
        // After the view's own handling, so the row it lands on is told once the list has the focus.
        if (takesTap(m_view->currentIndex()) && !qobject_cast<QListView*>(m_view))
            announceRow(m_view, m_view->currentIndex(), QAccessible::Focus);
        return false;
    }
    case QEvent::KeyPress: {
        m_byKeys = true;
        auto* key = static_cast<QKeyEvent*>(event);
        if (!isActivationKey(key) || key->modifiers() & ~Qt::KeypadModifier)
            return false;
        const QModelIndex current = m_view->currentIndex();
        if (takesTap(current)) {
            m_pick(current);
            return true;
        }
        return false;
    }
    default:
        return false;
    }
}

} // namespace velyn

#include "moc_choices.cpp"
