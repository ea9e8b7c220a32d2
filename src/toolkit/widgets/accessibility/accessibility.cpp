#include "widgets/accessibility/accessibility.h"

#include "widgets/accessibility/choice_group_accessible.h"
#include "widgets/accessibility/choices.h"
#include "widgets/accessibility/element_accessible.h"
#include "widgets/accessibility/focus_ring.h"
#include "widgets/accessibility/item_view_accessible.h"
#include "widgets/accessibility/painted_button_accessible.h"
#include "widgets/accessibility/painted_widget_accessible.h"
#include "widgets/accessibility/scroll_area_accessible.h"
#include "widgets/tab_bar/segmented_control_accessible.h"

#include "l10n/app_localizations.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QCheckBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QToolButton>
#include <QWidget>

#include <algorithm>
#include <typeinfo>

namespace velyn {

namespace {

// Qt's own push and tool buttons come with their own interfaces; ours paint themselves and need one. Qt's
// check boxes and radio buttons (the program's switches) are read as ours are, so that one without text
// of its own is read by its label (`setAccessibleLabel`): Qt's interface, which may be made before the
// label is given, would keep it nameless.
bool isStockButton(const QObject* object) {
    return object->inherits("QPushButton") || object->inherits("QToolButton");
}

// The program's own widgets paint themselves; Qt's and plain containers are left to Qt.
// The program's own widgets painted on a plain QWidget (a small class without a meta-object of its own
// reads as QWidget itself); those built on Qt's views, editors and other stock widgets keep Qt's
// interfaces, which know their items and text.
bool isOwnPaintedClass(const QObject* object) {
    const QMetaObject* meta = object->metaObject();
    if (meta == &QWidget::staticMetaObject)
        return typeid(*object) != typeid(QWidget);
    while (meta && qstrncmp(meta->className(), "velyn::", 7) == 0)
        meta = meta->superClass();
    return meta == &QWidget::staticMetaObject && object->metaObject() != meta;
}

// Lists (Qt's list view and the program's own views) are read row by row here, with the actions their
// delegates paint into the rows; tables and trees keep Qt's interfaces.
bool isListView(const QAbstractItemView* view) {
    return !view->inherits("QTableView") && !view->inherits("QTreeView");
}

// What a label shows: a label's text, another widget's accessible name.
QString shownText(const QWidget* widget) {
    if (const auto* label = qobject_cast<const QLabel*>(widget))
        return label->text().remove(QLatin1Char('&'));
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(const_cast<QWidget*>(widget));
    return face ? face->text(QAccessible::Name) : QString();
}

// Marks a dialog's, sheet's or page's title (`markAsTitle`).
constexpr const char* kTitleProperty = "velyn-title";

// The link from a control to the widget that labels it, a child of the control so that it goes with it.
class AccessibleLabelLink final : public QObject {
public:
    AccessibleLabelLink(QWidget* control, QWidget* label)
        : QObject(control)
        , m_label(label) {
        setObjectName(QString::fromLatin1(kName));
    }

    static AccessibleLabelLink* of(const QWidget* control) {
        return control->findChild<AccessibleLabelLink*>(QString::fromLatin1(kName), Qt::FindDirectChildrenOnly);
    }

    void setLabel(QWidget* label) { m_label = label; }

    QString text() const { return m_label ? shownText(m_label.data()) : QString(); }
    QWidget* label() const { return m_label.data(); }

private:
    static constexpr const char* kName = "velyn-accessible-label";
    QPointer<QWidget> m_label;
};

QAccessibleInterface* paintedElementFactory(const QString& className, QObject* object) {
    // Asked once per class of the object, most derived first: answer for the object's own class only, so a
    // kind is chosen on the whole object and not on one of its bases.
    if (!object || !object->isWidgetType() || className != QLatin1String(object->metaObject()->className()))
        return nullptr;
    auto* widget = static_cast<QWidget*>(object);
    if (auto* segmented = segmentedControlAccessible(widget))
        return segmented;
    if (const auto role = choiceGroupRole(widget))
        return new ChoiceGroupAccessible(widget, *role);
    if (auto* element = dynamic_cast<AccessibleElement*>(widget))
        return new ElementAccessible(widget, element);
    if (auto* view = qobject_cast<QAbstractItemView*>(widget); view && isListView(view))
        return new ItemViewAccessible(view);
    if (auto* button = qobject_cast<QAbstractButton*>(widget); button && !isStockButton(button))
        return new PaintedButtonAccessible(button);
    if (ScrollAreaAccessible::reads(widget))
        return new ScrollAreaAccessible(static_cast<QAbstractScrollArea*>(widget));
    if (!isOwnPaintedClass(widget))
        return nullptr;
    if (widget->inherits("velyn::OverlayLayer"))
        return new OverlayLayerAccessible(widget);
    if (widget->focusPolicy() & Qt::TabFocus)
        return new PaintedControlAccessible(widget);
    return new PaintedTextAccessible(widget);
}

// A scroll area around controls is no stop of its own for Tab: the controls are, and the area scrolls to
// each as it takes the focus. One around text alone stays a stop, to scroll it by the keys.
class ScrollAreaTabStops final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Polish) {
            if (auto* area = qobject_cast<QScrollArea*>(watched); area && (area->focusPolicy() & Qt::TabFocus)) {
                if (area->widget() && holdsControls(area->widget()))
                    area->setFocusPolicy(Qt::ClickFocus);
            }
        }
        return false;
    }
};

// Return (and Enter) press the focused button as Space does: Qt's buttons take only Space, and a push button
// takes Return only as a dialog's default. One that is a default keeps Qt's handling.
class ReturnPressesButtons final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress)
            return false;
        auto* button = qobject_cast<QAbstractButton*>(watched);
        if (!button || !button->hasFocus() || !button->isEnabled())
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) || key->isAutoRepeat()
            || (key->modifiers() & ~Qt::KeypadModifier))
            return false;
        if (const auto* push = qobject_cast<QPushButton*>(button); push && (push->autoDefault() || push->isDefault()))
            return false;
        button->click();
        return true;
    }
};

std::function<void(QAccessibleEvent&)>& announcementWatch() {
    static std::function<void(QAccessibleEvent&)> watch;
    return watch;
}

void announceOf(QWidget* widget, QAccessible::Event kind) {
    if (!widget || !announcementsHeard())
        return;
    QAccessibleEvent event(widget, kind);
    announce(event);
}

} // namespace

void installAccessibility() {
    // The factory installed last is asked first: ours goes after Qt's own widget factory (which the
    // application object installs after the start-up functions run), so that a painted class without a
    // meta-object of its own is ours and not a plain QWidget's.
    QAccessible::removeFactory(paintedElementFactory);
    QAccessible::installFactory(paintedElementFactory);
}

void announce(QAccessibleEvent& event) {
    if (const auto& watch = announcementWatch())
        watch(event);
    if (QAccessible::isActive())
        QAccessible::updateAccessibility(&event);
}

bool announcementsHeard() {
    return QAccessible::isActive() || announcementWatch();
}

void watchAnnouncements(std::function<void(QAccessibleEvent&)> watch) {
    announcementWatch() = std::move(watch);
}

void announceNameChange(QWidget* widget) {
    announceOf(widget, QAccessible::NameChanged);
}

void announceStateChange(QWidget* widget) {
    if (!widget || !announcementsHeard())
        return;
    QAccessible::State changed;
    changed.checked = true;
    changed.busy = true;
    changed.disabled = true;
    changed.selected = true;
    QAccessibleStateChangeEvent event(widget, changed);
    announce(event);
}

void announceValueChange(QWidget* widget) {
    if (!widget || !announcementsHeard())
        return;
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(widget);
    QAccessibleValueInterface* value = face ? face->valueInterface() : nullptr;
    if (value) {
        QAccessibleValueChangeEvent event(widget, value->currentValue());
        announce(event);
    }
    announceOf(widget, QAccessible::DescriptionChanged);
}

void announceAlert(QWidget* widget) {
    announceOf(widget, QAccessible::Alert);
}

bool isActivationKey(const QKeyEvent* event) {
    const int key = event->key();
    return !event->isAutoRepeat() && (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter);
}

bool focusFirstControlWithin(QWidget* container) {
    for (QWidget* at = container->nextInFocusChain(); at && at != container; at = at->nextInFocusChain()) {
        if (container->isAncestorOf(at) && at->isVisibleTo(container) && at->isEnabled()
            && (at->focusPolicy() & Qt::TabFocus) && !at->focusProxy()) {
            at->setFocus(Qt::TabFocusReason);
            return true;
        }
    }
    return false;
}

bool holdsControls(const QWidget* widget) {
    // A popup it owns (a menu it opens) is a window of its own, not a control it holds.
    const QWidget* window = widget->window();
    const QList<QWidget*> children = widget->findChildren<QWidget*>();
    return std::any_of(children.cbegin(), children.cend(), [window](const QWidget* child) {
        return (child->focusPolicy() & Qt::TabFocus) && child->window() == window;
    });
}

QString readableName(const QWidget* widget, const QString& ownText) {
    if (!widget->accessibleName().isEmpty())
        return widget->accessibleName();
    if (!ownText.isEmpty())
        return QString(ownText).remove(QLatin1Char('&'));
    if (const QString label = accessibleLabelText(widget); !label.isEmpty())
        return label;
    return widget->toolTip();
}

void setAccessibleLabel(QWidget* control, QWidget* label) {
    if (auto* link = AccessibleLabelLink::of(control))
        link->setLabel(label);
    else
        new AccessibleLabelLink(control, label);
}

QString accessibleLabelText(const QWidget* control) {
    const AccessibleLabelLink* link = AccessibleLabelLink::of(control);
    return link ? link->text() : QString();
}

QWidget* accessibleLabelOf(const QWidget* control) {
    const AccessibleLabelLink* link = AccessibleLabelLink::of(control);
    return link ? link->label() : nullptr;
}

void markAsTitle(QWidget* label) {
    label->setProperty(kTitleProperty, true);
}

QString titleWithin(const QWidget* container) {
    const QList<QWidget*> all = container->findChildren<QWidget*>();
    for (const QWidget* widget : all) {
        if (widget->property(kTitleProperty).toBool() && !widget->isHidden()) {
            if (const QString text = shownText(widget); !text.isEmpty())
                return text;
        }
    }
    return {};
}

void setAccessibleNameFollowingLanguage(QWidget* widget, std::function<QString()> name) {
    widget->setAccessibleName(name());
    // One connection a widget: a later name replaces the earlier one.
    static constexpr const char* kConnection = "velyn-name-following-language";
    if (auto* old = widget->findChild<QObject*>(QString::fromLatin1(kConnection), Qt::FindDirectChildrenOnly))
        delete old;
    auto* context = new QObject(widget);
    context->setObjectName(QString::fromLatin1(kConnection));
    QObject::connect(&LanguageNotifier::instance(), &LanguageNotifier::languageChanged, context,
                     [widget, name = std::move(name)] { widget->setAccessibleName(name()); });
}

} // namespace velyn

// Every application object of a process that links the screens gets the factory, the program's and the
// tests' and tools' alike.
static void velynInstallAccessibilityAtStart() {
    velyn::installAccessibility();
    velyn::FocusRing::install();
    QCoreApplication* app = QCoreApplication::instance();
    app->installEventFilter(new velyn::ScrollAreaTabStops(app));
    app->installEventFilter(new velyn::ReturnPressesButtons(app));
    // Again once the application object is whole, after Qt's widget factory.
    QMetaObject::invokeMethod(QCoreApplication::instance(), &velyn::installAccessibility, Qt::QueuedConnection);
}
Q_COREAPP_STARTUP_FUNCTION(velynInstallAccessibilityAtStart)
