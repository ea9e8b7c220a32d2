/*
 * Carries out what a tap on a list row does: flip its switch, edit its text in a dialog or open
 * its page. Dialogs and pushed pages run as detached coroutines that outlast the tap, so they hold
 * their own copies or a shared pointer instead of relying on the delegate staying in the row.
 * After the wait they check that the row still lives before they report the result.
 */
#include "widgets/list/delegates.h"

#include "widgets/open_container/open_container.h"
#include "widgets/scaffold/controller_link.h"
#include "widgets/sheets.h"

#include <QCheckBox>

namespace velyn {

namespace {

// The parameters are taken by value because they must last through the wait, during which the row
// may be given another delegate.
QCoro::Task<void> editText(LifetimeWatch row, InputDialogProps props,
                           std::function<void(std::optional<QString>)> onChanged) {
    DialogBuilder build = [props] { return buildInputDialog(props); };
    QCoro::Task<std::optional<QString>> shown = showProgramDialogAs<QString>(std::move(build));
    const std::optional<QString> result = co_await std::move(shown);
    row.check();
    if (onChanged)
        onChanged(result);
}

// row is used only before the wait; afterwards only the watch and opener are. The shared pointer
// keeps the delegate alive until its result is delivered.
QCoro::Task<void> pushPage(ListItem& row, std::shared_ptr<const OpenDelegateBase> opener) {
    const LifetimeWatch alive = row.lifetime().watch();
    SheetBuilder build = [opener](SheetType) { return opener->buildTarget(); };
    ExtendProps props;
    props.forceFull = true;
    QCoro::Task<std::optional<std::any>> shown = showExtendAny(row, std::move(build), props);
    const std::optional<std::any> result = co_await std::move(shown);
    alive.check();
    opener->deliver(result);
}

} // namespace

// ---- SwitchDelegate ---------------------------------------------------------------------------------------

SwitchDelegate::SwitchDelegate(bool value, std::function<void(bool)> onChanged)
    : m_value(value)
    , m_onChanged(std::move(onChanged)) {}

QWidget* SwitchDelegate::buildTrailing() const {
    auto* control = new QCheckBox;
    control->setObjectName(QStringLiteral("switch"));
    control->setChecked(m_value);
    control->setCursor(Qt::PointingHandCursor);
    // clicked comes from the user or from click(), not from setChecked(), so setting the initial
    // state above reports nothing. The callback is copied in, so the switch does not depend on
    // this delegate's lifetime.
    QObject::connect(control, &QCheckBox::clicked, control, [onChanged = m_onChanged](bool checked) {
        if (onChanged)
            onChanged(checked);
    });
    return control;
}

void SwitchDelegate::tap(ListItem& row) const {
    // Through the switch, so that it shows the new state and reports it the one way.
    if (auto* control = qobject_cast<QCheckBox*>(row.trailing()))
        control->click();
}

// ---- InputDelegate ----------------------------------------------------------------------------------------

InputDelegate::InputDelegate(QString title, QString value, std::optional<QString> suffixText,
                             std::function<void(std::optional<QString>)> onChanged, TextValidator validator,
                             std::optional<QString> resetValue)
    : m_onChanged(std::move(onChanged)) {
    m_props.title = std::move(title);
    // Without a default there is nothing to reset to: the dialog offers Reset only when the two differ.
    m_props.resetValue = resetValue.value_or(value);
    // Moved only after the line above has read it. With value "a" and no default, both become "a"
    // and the dialog offers no Reset.
    m_props.value = std::move(value);
    m_props.suffixText = std::move(suffixText);
    m_props.validator = std::move(validator);
}

void InputDelegate::tap(ListItem& row) const {
    runDetached(editText(row.lifetime().watch(), m_props, m_onChanged), QStringLiteral("input row"));
}

// ---- OpenDelegate -----------------------------------------------------------------------------------------

OpenDelegateBase::OpenDelegateBase(std::function<QWidget*()> target)
    : m_target(std::move(target)) {}

QWidget* OpenDelegateBase::buildTarget() const {
    return m_target ? m_target() : nullptr;
}

void OpenDelegateBase::tap(ListItem& row) const {
    if (controllerLink().isMobile(row)) {
        // The page's result then comes back through the container's onResult, which the row sets,
        // and not through pushPage.
        if (OpenContainer* container = row.openContainer())
            container->open();
        return;
    }
    // shared_from_this needs the delegate to be owned by a shared_ptr already, as it is in
    // ListItem.
    auto self = std::static_pointer_cast<const OpenDelegateBase>(shared_from_this());
    runDetached(pushPage(row, std::move(self)), QStringLiteral("open row"));
}

} // namespace velyn
