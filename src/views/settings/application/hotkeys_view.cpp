/*
 * Lists the actions that can have a hotkey and lets the user type a new combination for one. A tap
 * on a row runs edit(), which opens a dialog around a HotkeyCapture; the capture turns Qt key
 * events into usage codes and modifiers, and the confirmed result goes to apply(), which checks it
 * and hands over the whole new list. The rows are not changed there: their text comes from
 * follow(), driven by the provider. Rows are found by their index in kActions.
 */
#include "views/settings/application/hotkeys_view.h"

#include "common/detached.h"
#include "l10n/app_localizations.h"
#include "providers/settings_providers.h"
#include "providers/state_container.h"
#include "state.h"
#include "theme/theme_manager.h"
#include "views/settings/settings_widgets.h"
#include "widgets/common_dialog.h"
#include "widgets/list/list_item.h"
#include "widgets/overlay_button.h"
#include "widgets/scaffold/common_scaffold.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace velyn {

namespace {

// The USB HID keyboard page's usage codes of the keys a hotkey may use.
constexpr qint64 kUsageA = 0x04;
// The digits run 1 to 9 and then 0, so 1 to 9 take 0x1E to 0x26 and 0 takes 0x27. Qt places Key_0
// before Key_1, which is why zero is handled apart in both directions.
constexpr qint64 kUsage1 = 0x1E;
constexpr qint64 kUsage0 = 0x27;
constexpr qint64 kUsageF1 = 0x3A;

struct NamedKey {
    int qtKey;
    qint64 usage;
    const char* label;
};
// Read both ways: by Qt key for the code and by code for the label. Return and Enter share 0x28,
// so they make the same hotkey. The labels hold arrows and must be read as UTF-8.
constexpr NamedKey kNamedKeys[] = {
    {Qt::Key_Return, 0x28, "Enter"}, {Qt::Key_Enter, 0x28, "Enter"},   {Qt::Key_Space, 0x2C, "Space"},
    {Qt::Key_Tab, 0x2B, "Tab"},      {Qt::Key_Minus, 0x2D, "-"},       {Qt::Key_Equal, 0x2E, "="},
    {Qt::Key_BracketLeft, 0x2F, "["}, {Qt::Key_BracketRight, 0x30, "]"}, {Qt::Key_Semicolon, 0x33, ";"},
    {Qt::Key_Comma, 0x36, ","},      {Qt::Key_Period, 0x37, "."},      {Qt::Key_Slash, 0x38, "/"},
    {Qt::Key_Right, 0x4F, "→"},      {Qt::Key_Left, 0x50, "←"},        {Qt::Key_Down, 0x51, "↓"},
    {Qt::Key_Up, 0x52, "↑"},
};

// Sets the order of the rows; entry i belongs to m_rows[i].
constexpr HotAction kActions[] = {HotAction::start, HotAction::view, HotAction::mode, HotAction::proxy,
                                  HotAction::tun};

QString actionTitle(HotAction action) {
    const AppLocalizations& texts = appLocalizations();
    switch (action) {
    case HotAction::start:
        return texts.lookupText(QStringLiteral("action_start"));
    case HotAction::view:
        return texts.lookupText(QStringLiteral("action_view"));
    case HotAction::mode:
        return texts.lookupText(QStringLiteral("action_mode"));
    case HotAction::proxy:
        return texts.lookupText(QStringLiteral("action_proxy"));
    case HotAction::tun:
        return texts.lookupText(QStringLiteral("action_tun"));
    }
    // Reached for a value outside the listed cases; the title is then empty.
    return {};
}

// Also names CapsLock and Fn, which modifiersOf() does not produce but a stored combination may
// contain.
QString modifierLabel(KeyboardModifier modifier) {
    switch (modifier) {
    case KeyboardModifier::control:
        return QStringLiteral("Ctrl");
    case KeyboardModifier::alt:
        return QStringLiteral("Alt");
    case KeyboardModifier::shift:
        return QStringLiteral("Shift");
    case KeyboardModifier::meta:
        return QStringLiteral("Meta");
    case KeyboardModifier::capsLock:
        return QStringLiteral("CapsLock");
    case KeyboardModifier::fn:
        return QStringLiteral("Fn");
    }
    return {};
}

// An action without an entry yields a record that carries just the action, so callers can treat
// "not stored" and "no key" alike. The first match wins.
HotKeyAction storedFor(const QList<HotKeyAction>& actions, HotAction action) {
    for (const HotKeyAction& stored : actions)
        if (stored.action == action)
            return stored;
    HotKeyAction none;
    none.action = action;
    return none;
}

} // namespace

// Letters, digits 1 to 9 and function keys are consecutive in both numberings, so an offset is
// enough: Key_C is 0x04 + 2 = 0x06 and Key_F5 is 0x3A + 4 = 0x3E. A modifier pressed alone gets no
// code, which keyPressEvent() depends on.
std::optional<qint64> usageCodeForQtKey(int key) {
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return kUsageA + (key - Qt::Key_A);
    if (key >= Qt::Key_1 && key <= Qt::Key_9)
        return kUsage1 + (key - Qt::Key_1);
    if (key == Qt::Key_0)
        return kUsage0;
    if (key >= Qt::Key_F1 && key <= Qt::Key_F12)
        return kUsageF1 + (key - Qt::Key_F1);
    for (const NamedKey& named : kNamedKeys)
        if (named.qtKey == key)
            return named.usage;
    return std::nullopt;
}

// The reverse of usageCodeForQtKey(); a key added to one must be added to the other. 0x3E gives
// 0x3E - 0x3A + 1 = 5, so "F5".
QString labelForUsageCode(qint64 usage) {
    // The upper bound is exclusive: 0x04 + 26 is 0x1E, already the code of the digit 1.
    if (usage >= kUsageA && usage < kUsageA + 26)
        return QString(QChar(u'A' + char16_t(usage - kUsageA)));
    if (usage >= kUsage1 && usage < kUsage0)
        return QString::number(usage - kUsage1 + 1);
    if (usage == kUsage0)
        return QStringLiteral("0");
    if (usage >= kUsageF1 && usage < kUsageF1 + 12)
        return QStringLiteral("F%1").arg(usage - kUsageF1 + 1);
    for (const NamedKey& named : kNamedKeys)
        if (named.usage == usage)
            return QString::fromUtf8(named.label);
    // A stored code with no known label still shows something, in decimal: 0x4A becomes "#74".
    return QStringLiteral("#%1").arg(usage);
}

// Without a key the modifiers are ignored and the "noHotKey" text is returned. Shift and Ctrl held
// with K read "Ctrl+Shift+K".
QString hotkeyText(const HotKeyAction& action) {
    if (!action.key)
        return appLocalizations().lookupText(QStringLiteral("noHotKey"));
    QStringList parts;
    // A fixed order, whatever order the keys went down in.
    for (KeyboardModifier modifier : {KeyboardModifier::control, KeyboardModifier::alt, KeyboardModifier::shift,
                                      KeyboardModifier::meta, KeyboardModifier::fn, KeyboardModifier::capsLock})
        if (action.modifiers.contains(modifier))
            parts << modifierLabel(modifier);
    parts << labelForUsageCode(*action.key);
    return parts.join(QLatin1Char('+'));
}

// Copies four flags and drops the rest, among them Qt's keypad flag, so a digit on the keypad
// gives the same combination as the one in the top row.
OrderedSet<KeyboardModifier> modifiersOf(Qt::KeyboardModifiers modifiers) {
    OrderedSet<KeyboardModifier> set;
    if (modifiers & Qt::ControlModifier)
        set.insert(KeyboardModifier::control);
    if (modifiers & Qt::AltModifier)
        set.insert(KeyboardModifier::alt);
    if (modifiers & Qt::ShiftModifier)
        set.insert(KeyboardModifier::shift);
    if (modifiers & Qt::MetaModifier)
        set.insert(KeyboardModifier::meta);
    return set;
}

// ---- Capture
// ----------------------------------------------------------------------------------------------

HotkeyCapture::HotkeyCapture(HotKeyAction action, QWidget* parent)
    : QWidget(parent)
    , m_action(std::move(action)) {
    setObjectName(QStringLiteral("hotkeyCapture"));
    // Lets the field take focus by click as well as by Tab; key presses reach it only while it has
    // focus.
    setFocusPolicy(Qt::StrongFocus);
    setMinimumSize(220, 72);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 10, 12, 10);
    QLabel* prompt = plainLabel(appLocalizations().lookupText(QStringLiteral("pressKeyboard")), 13, 400, currentTheme().muted, this);
    column->addWidget(prompt);
    // Stays blank when the action has no key yet, instead of showing the "noHotKey" text under the
    // prompt.
    m_shown = plainLabel(m_action.key ? hotkeyText(m_action) : QString(), 17, 600, currentTheme().text, this);
    m_shown->setObjectName(QStringLiteral("combination"));
    column->addWidget(m_shown);
}

void HotkeyCapture::keyPressEvent(QKeyEvent* event) {
    // Escape is the dialog's own: it leaves without a change.
    if (event->key() == Qt::Key_Escape) {
        // The base class ignores the event, which lets it travel on to the parent widgets.
        QWidget::keyPressEvent(event);
        return;
    }
    const OrderedSet<KeyboardModifier> modifiers = modifiersOf(event->modifiers());
    const std::optional<qint64> usage = usageCodeForQtKey(event->key());
    event->accept();
    // Keys without a usage code land here too. m_action is left alone, so action() still returns
    // the last complete combination.
    if (!usage) {
        // A modifier on its own: shown while held, not kept.
        QStringList held;
        for (KeyboardModifier modifier : modifiers)
            held << modifierLabel(modifier);
        m_shown->setText(held.join(QLatin1Char('+')));
        return;
    }
    // A key without modifiers is accepted here; apply() is what refuses it.
    m_action.key = usage;
    m_action.modifiers = modifiers;
    m_shown->setText(hotkeyText(m_action));
}

void HotkeyCapture::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor border = hasFocus() ? currentTheme().scheme.primary : currentTheme().muted;
    border.setAlphaF(hasFocus() ? 0.8f : 0.4f);
    painter.setPen(QPen(border, 1));
    painter.setBrush(currentTheme().inputFill);
    // The half pixel inset centres the 1 px pen on whole pixels, so the border is crisp and not
    // cut off at the widget's edge.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
}

// ---- Page
// -------------------------------------------------------------------------------------------------

HotkeysView::HotkeysView(std::shared_ptr<const SettingsServices> services, QWidget* parent)
    : QWidget(parent)
    , m_services(std::move(services)) {
    setObjectName(QStringLiteral("hotkeys"));
    auto* list = new QWidget;
    auto* column = new QVBoxLayout(list);
    column->setContentsMargins(0, 0, 0, 24);
    column->setSpacing(0);
    for (HotAction action : kActions) {
        ListItem::Options options;
        options.title = ListItem::titleText(actionTitle(action));
        options.subtitle = ListItem::subtitleText(QString());
        // The tap handler cannot await, so the coroutine is started detached; the action is
        // captured by value because the loop variable is gone by then.
        options.onTap = [this, action] { runDetached(edit(action), QStringLiteral("edit a hotkey")); };
        auto* row = new ListItem(std::move(options), nullptr, list);
        row->setObjectName(QStringLiteral("hotkey_") + enumQName(action));
        column->addWidget(row);
        m_rows.append(row);
    }
    column->addStretch(1);
    auto* page = new BaseScaffold(appLocalizations().lookupText(QStringLiteral("hotkeyManagement")), {}, list, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(page);

    // The rows must exist by now, since follow() indexes m_rows for each entry of kActions.
    // Without a container an empty list fills the rows with the "noHotKey" text.
    if (ProviderContainer* ref = m_services->ref)
        m_subscription =
            ref->watch(hotKeyActionsProvider, [this](const QList<HotKeyAction>& actions) { follow(actions); });
    else
        follow({});
}

HotkeysView::~HotkeysView() = default;

ListItem* HotkeysView::row(HotAction action) const {
    for (int i = 0; i < int(std::size(kActions)); ++i)
        if (kActions[i] == action)
            return m_rows.value(i);
    return nullptr;
}

void HotkeysView::follow(const QList<HotKeyAction>& actions) {
    for (int i = 0; i < int(std::size(kActions)); ++i) {
        // Depends on the title label being listed before the subtitle; a label added ahead of them
        // in ListItem would shift the text to the wrong one.
        const QList<QLabel*> labels = m_rows[i]->findChildren<QLabel*>();
        // The second text of the row is its subtitle.
        if (labels.size() >= 2)
            labels[1]->setText(hotkeyText(storedFor(actions, kActions[i])));
    }
}

// Finds the label the same way as follow(), so the two must change together. An action without a
// row gives an empty string.
QString HotkeysView::shownCombination(HotAction action) const {
    const ListItem* item = row(action);
    const QList<QLabel*> labels = item ? item->findChildren<QLabel*>() : QList<QLabel*>{};
    return labels.size() >= 2 ? labels[1]->text() : QString();
}

// Validates against the stored list read now, not the one seen when the dialog opened. A refusal
// shows its reason and leaves the list as it was.
bool HotkeysView::apply(const HotKeyAction& action) {
    const auto message = [this](const QString& text) {
        if (m_services->showBottomMessage)
            m_services->showBottomMessage(text, kBottomMessageTime);
    };
    const QList<HotKeyAction> stored =
        m_services->ref ? m_services->ref->read(hotKeyActionsProvider) : QList<HotKeyAction>{};
    // A record without a key means "clear this action" and skips both checks.
    if (action.key) {
        // A key alone would swallow ordinary typing everywhere.
        if (action.modifiers.isEmpty()) {
            message(appLocalizations().lookupText(QStringLiteral("inputCorrectHotkey")));
            return false;
        }
        for (const HotKeyAction& other : stored) {
            // The action's own entry is no conflict, so confirming an unchanged combination
            // passes. Key and modifiers must both match: Ctrl+K and Ctrl+Shift+K can belong to
            // different actions.
            if (other.action != action.action && other.key == action.key && other.modifiers == action.modifiers) {
                message(appLocalizations().lookupText(QStringLiteral("hotkeyConflict")));
                return false;
            }
        }
    }
    // Drops the old entry and appends the new one: start, mode with a new start becomes mode,
    // start. The changed order does not matter to the page, which looks entries up by action. When
    // clearing, nothing is appended.
    QList<HotKeyAction> next;
    for (const HotKeyAction& other : stored)
        if (other.action != action.action)
            next.append(other);
    if (action.key)
        next.append(action);
    if (m_services->setHotKeyActions)
        m_services->setHotKeyActions(next);
    return true;
}

QCoro::Task<void> HotkeysView::edit(HotAction action) {
    OverlayHost* host = OverlayHost::of(this);
    if (!host)
        co_return;
    // The view may be destroyed while the dialog is open and the coroutine is suspended; the
    // QPointer then turns null.
    const QPointer<HotkeysView> self(this);
    const HotKeyAction current = storedFor(
        m_services->ref ? m_services->ref->read(hotKeyActionsProvider) : QList<HotKeyAction>{}, action);
    auto* capture = new HotkeyCapture(current);
    auto* clear = new OverlayButton(OverlayButton::Variant::text, appLocalizations().reset());
    clear->setObjectName(QStringLiteral("clearHotkey"));
    auto* confirm = new OverlayButton(OverlayButton::Variant::text, appLocalizations().confirm());
    confirm->setObjectName(QStringLiteral("confirmHotkey"));
    auto* dialog = new CommonDialog(actionTitle(action), capture, {clear, confirm});
    // Closes with a record that has no key. That differs from closing without a result, which
    // changes nothing.
    QObject::connect(clear, &QAbstractButton::clicked, dialog, [dialog, action] {
        HotKeyAction none;
        none.action = action;
        closeWith(dialog, std::any(none));
    });
    // The combination is read at the click, so it is the last complete one typed. Both buttons
    // wrap a HotKeyAction, the type showCommonDialog() is asked for below.
    QObject::connect(confirm, &QAbstractButton::clicked, dialog,
                     [dialog, capture] { closeWith(dialog, std::any(capture->action())); });
    // Lets the user type at once, without clicking the field first.
    capture->setFocus();
    QCoro::Task<std::optional<HotKeyAction>> shown = showCommonDialog<HotKeyAction>(*host, dialog);
    const std::optional<HotKeyAction> chosen = co_await std::move(shown);
    // Must precede any use of a member after the wait.
    if (!self || !chosen)
        co_return;
    // The dialog has already been closed, so after a refusal the user has to tap the row again.
    apply(*chosen);
}

} // namespace velyn
