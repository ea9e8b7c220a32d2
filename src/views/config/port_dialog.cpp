/*
 * Builds the port dialog and takes its five texts from the stored configuration to a new one. An
 * array order shared by portsOf, withPorts, the labels and the fields ties the steps together, so
 * an index means the same port in each of them. Submitting first checks the texts against each
 * other, then asks the services about ports not stored yet, and only then replaces the
 * configuration and closes. Conflicts found by that second step are kept in m_inUse and shown by
 * running the same field checks again. Expanding animates the height of a clipping box, and the
 * surrounding frame is resized at each step.
 */
#include "config/port_dialog.h"

#include "common/detached.h"
#include "config/config_services.h"
#include "l10n/app_localizations.h"
#include "models/clash_config.h"
#include "state/global_state.h"
#include "state/settings_providers.h"
#include "theme/theme_manager.h"
#include "widgets/accessibility/accessibility.h"
#include "widgets/common_dialog.h"
#include "widgets/input_dialog.h"
#include "widgets/motion/animation_controller.h"
#include "widgets/motion/curves.h"
#include "widgets/motion/expand_icon.h"
#include "widgets/overlay_button.h"
#include "widgets/overlay_host.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace velyn {

namespace {

struct PortDialogStyle {
    static constexpr int fieldGap = 16;
    static constexpr int expandButtonSize = 40;
    static constexpr int resetGap = 4;
    static constexpr qint64 minPort = 1024;
    static constexpr qint64 maxPort = 49151;
    static constexpr qint64 defaultMixedPort = 7890;
};

// Spaces around the number and leading zeros are accepted, so " 08080 " gives 8080. Text such as
// "80a", or a number too large for 64 bits, gives nullopt. A negative number parses and is left to
// the range check.
std::optional<qint64> parsePort(const QString& text) {
    bool ok = false;
    const qint64 value = text.trimmed().toLongLong(&ok, 10);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

} // namespace

PortValues portsOf(const ClashConfig& config) {
    return {config.mixedPort, config.port, config.socksPort, config.redirPort, config.tproxyPort};
}

// Must list the ports in the order of portsOf, or reading and writing back would swap them. The
// configuration is taken by value, so the caller's record stays as it was and the other settings
// are carried over.
ClashConfig withPorts(ClashConfig config, const PortValues& ports) {
    config.mixedPort = ports[0];
    config.port = ports[1];
    config.socksPort = ports[2];
    config.redirPort = ports[3];
    config.tproxyPort = ports[4];
    return config;
}

std::optional<QString> validatePortField(const QStringList& texts, int index, const QString& label,
                                         const QSet<qint64>& inUse) {
    const AppLocalizations& l10n = appLocalizations();
    const QString text = texts.value(index);
    // Tested before trimming: a text of spaces alone is not empty here and gets the number message
    // from the next step.
    if (text.isEmpty())
        return l10n.emptyTip(label);
    const std::optional<qint64> port = parsePort(text);
    if (!port)
        return l10n.numberTip(label);
    // The four extra listeners are off at 0, their default; the mixed port is always on.
    const bool off = index > 0 && *port == 0;
    // With index 1 a 0 passes and 80 fails; with index 0 both fail. The limits themselves, 1024
    // and 49151, are accepted.
    if (!off && (*port < PortDialogStyle::minPort || *port > PortDialogStyle::maxPort))
        return l10n.portTip(label);
    // Leaves before the duplicate test, since several extra ports may be 0 at once.
    if (off)
        return std::nullopt;
    // Both sides are optionals and `port` holds a value here, so another field whose text is not a
    // number never counts as a duplicate.
    for (int other = 0; other < texts.size(); ++other) {
        if (other != index && parsePort(texts[other]) == port)
            return l10n.portConflictTip();
    }
    if (inUse.contains(*port))
        return l10n.portConflictTip();
    return std::nullopt;
}

// ---- PortExpandButton -------------------------------------------------------------------------------------

PortExpandButton::PortExpandButton(QWidget* parent)
    : QAbstractButton(parent)
    , m_icon(new motion::CommonExpandIcon(false, this)) {
    setObjectName(QStringLiteral("portMore"));
    setAccessibleNameFollowingLanguage(this, [] { return appLocalizations().more(); });
    setCursor(Qt::PointingHandCursor);
    // The icon lies over the button as its child; without this it would be the target of clicks
    // meant for the button.
    m_icon->setAttribute(Qt::WA_TransparentForMouseEvents);
    setFixedSize(sizeHint());
}

QSize PortExpandButton::sizeHint() const {
    return {PortDialogStyle::expandButtonSize, PortDialogStyle::expandButtonSize};
}

// No layout places the icon, so it is centred by hand: an icon 24 wide in the 40 wide button would
// start at x = 8.
void PortExpandButton::resizeEvent(QResizeEvent*) {
    const QSize icon = m_icon->sizeHint();
    m_icon->setGeometry(QRect(QPoint((width() - icon.width()) / 2, (height() - icon.height()) / 2), icon));
}

// Paints the round background only. The chevron is a child widget and draws itself on top.
void PortExpandButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    QColor fill = currentTheme().scheme.secondaryContainer;
    if (isDown())
        fill = fill.darker(110);
    painter.setBrush(fill);
    painter.drawEllipse(QRectF(rect()));
}

// ---- PortDialog -------------------------------------------------------------------------------------------

PortDialog::PortDialog(ProviderContainer& ref, ConfigServices& services, QWidget* parent)
    : QWidget(parent)
    , m_ref(ref)
    , m_services(services)
    , m_expandAnimation(new motion::AnimationController(kExpandDuration, this)) {
    setObjectName(QStringLiteral("portDialog"));
    const AppLocalizations& l10n = appLocalizations();
    m_labels = {l10n.mixedPort(), l10n.port(), l10n.socksPort(), l10n.redirPort(), l10n.tproxyPort()};
    static const std::array<const char*, kPortFieldCount> names{"mixedPort", "port", "socksPort", "redirPort",
                                                                "tproxyPort"};

    // Read once: later changes of the stored ports do not reach an open dialog.
    const PortValues stored = portsOf(ref.read(patchClashConfigProvider));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // Two nested widgets make the reveal: the outer one has the animated height and clips, the
    // inner one holds the fields at full height. The outer one gets no layout, because a layout
    // would squeeze the fields to the animated height.
    m_extras = new QWidget(this);
    m_extras->setObjectName(QStringLiteral("portExtras"));
    m_extrasInner = new QWidget(m_extras);
    auto* extrasLayout = new QVBoxLayout(m_extrasInner);
    extrasLayout->setContentsMargins(0, PortDialogStyle::fieldGap, 0, 0);
    extrasLayout->setSpacing(PortDialogStyle::fieldGap);

    for (int i = 0; i < kPortFieldCount; ++i) {
        // The validator ignores its argument and reads all five texts, as the duplicate check
        // needs the others too. It also picks up whatever m_inUse holds when it runs.
        TextValidator validator = [this, i](const QString&) {
            return validatePortField(texts(), i, m_labels[i], m_inUse);
        };
        auto* field = new OutlinedField(m_labels[i], QString::number(stored[size_t(i)]), 1, QString(),
                                        std::move(validator), i == 0 ? this : m_extrasInner);
        field->setObjectName(QString::fromLatin1(names[size_t(i)]));
        // A field's text takes part in the others' checks: those already checked follow it.
        connect(field->editor(), &QPlainTextEdit::textChanged, this, [this, i] {
            m_touched.insert(i);
            // Only fields edited before are checked again, so typing in one field does not raise
            // messages under those the user has not changed. The edited field itself is skipped.
            for (int other : std::as_const(m_touched))
                if (OutlinedField* field = m_fields[size_t(other)]; field && other != i)
                    field->validate();
        });
        connect(field, &OutlinedField::submitted, this,
                [this] { runDetached(handleUpdate(), QStringLiteral("port dialog submit")); });
        m_fields[size_t(i)] = field;
        if (i == 0)
            layout->addWidget(field);
        else
            extrasLayout->addWidget(field);
    }
    layout->addWidget(m_extras);
    // Matches the initial m_expanded of false, so the dialog opens with the mixed port alone.
    m_extras->setFixedHeight(0);
    m_extras->hide();
    m_extrasInner->installEventFilter(this);
    m_extras->installEventFilter(this);

    connect(m_expandAnimation, &motion::AnimationController::valueChanged, this, [this] {
        applyExtrasHeight();
        refitDialog();
    });

    // The action row: the expand button at the start, Reset and Submit at the end.
    m_actionRow = new QWidget;
    // The row is created without a parent and is not added to this layout; buildPortDialog passes
    // it to the frame as the dialog's actions.
    m_actionRow->setObjectName(QStringLiteral("portActions"));
    auto* row = new QHBoxLayout(m_actionRow);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    m_expandButton = new PortExpandButton(m_actionRow);
    row->addWidget(m_expandButton);
    row->addStretch(1);
    auto* reset = new OverlayButton(OverlayButton::Variant::text, l10n.reset(), m_actionRow);
    reset->setObjectName(QStringLiteral("reset"));
    row->addWidget(reset);
    row->addSpacing(PortDialogStyle::resetGap);
    auto* submit = new OverlayButton(OverlayButton::Variant::text, l10n.submit(), m_actionRow);
    submit->setObjectName(QStringLiteral("submit"));
    row->addWidget(submit);
    m_reset = reset;
    m_submit = submit;

    connect(m_expandButton, &QAbstractButton::clicked, this, &PortDialog::handleMore);
    connect(reset, &QAbstractButton::clicked, this,
            [this] { runDetached(handleReset(), QStringLiteral("port dialog reset")); });
    connect(submit, &QAbstractButton::clicked, this,
            [this] { runDetached(handleUpdate(), QStringLiteral("port dialog submit")); });
}

PortDialog::~PortDialog() {
    // The fields' checks read this dialog's members: the fields go while those are still there.
    m_lifetime.end();
    // Deleting a child takes it out of its parent's child list, so the base destructor does not
    // delete it again. Each pointer is cleared because texts() may still be called by the check of
    // a field that remains.
    for (OutlinedField*& field : m_fields) {
        delete field;
        field = nullptr;
    }
}

QStringList PortDialog::texts() const {
    QStringList all;
    // A missing field adds an empty text instead of being skipped, which keeps every later text at
    // its own index.
    for (const OutlinedField* field : m_fields)
        all << (field ? field->text() : QString());
    return all;
}

bool PortDialog::validateAll() {
    bool valid = true;
    bool hiddenFailed = false;
    for (int i = 0; i < kPortFieldCount; ++i) {
        // The check runs before its result is combined with `valid`. Written as `valid &&
        // validate()`, it would stop at the first failure and leave the messages of later fields
        // out of date.
        const bool passed = m_fields[size_t(i)]->validate();
        valid = valid && passed;
        hiddenFailed = hiddenFailed || (!passed && i > 0);
    }
    if (hiddenFailed && !m_expanded)
        setExpanded(true);
    return valid;
}

QCoro::Task<void> PortDialog::handleUpdate() {
    if (m_submitting)
        co_return;
    const LifetimeWatch alive = m_lifetime.watch();
    // Forgets the conflicts of the previous submit; otherwise a port that has been freed since
    // would keep failing here and never be asked about again.
    m_inUse.clear();
    if (!validateAll())
        co_return;
    PortValues ports{};
    const QStringList all = texts();
    for (int i = 0; i < kPortFieldCount; ++i)
        ports[size_t(i)] = parsePort(all[i]).value_or(0);

    // The ports stored now may be held by the running core itself (two of them swapped, say); any other
    // must be free.
    const PortValues stored = portsOf(m_ref.read(patchClashConfigProvider));
    // With 7890 and 7891 stored, swapping them asks about neither, while changing one to 8000 asks
    // about 8000 alone.
    const QSet<qint64> ours(stored.begin(), stored.end());
    // Set before the first wait, so a second click or Enter during the queries returns at the top.
    // Both ways out after the loop need it cleared, hence the reset directly below the loop.
    m_submitting = true;
    ConfigServices& services = m_services;
    QSet<qint64> inUse;
    for (size_t i = 0; i < ports.size(); ++i) {
        if (ports[i] == 0 || ours.contains(ports[i]))
            continue;
        const qint64 port = ports[i];
        const bool used = co_await services.isPortInUse(port);
        // The dialog may have been destroyed during the wait, so this stands before any further
        // use of its members.
        alive.check();
        if (used)
            inUse.insert(port);
    }
    m_submitting = false;
    if (!inUse.isEmpty()) {
        // The checks now see the occupied ports and put the conflict message under the matching
        // fields, expanding the dialog if one of them is hidden. The set stays until the next
        // submit.
        m_inUse = inUse;
        validateAll();
        co_return;
    }
    // The update works on the configuration current at this moment, not on the one read before the
    // waits, so other settings changed meanwhile are kept.
    m_ref.notifier(patchClashConfigProvider).update([ports](const ClashConfig& config) {
        return withPorts(config, ports);
    });
    closeWith(this, true);
}

QCoro::Task<void> PortDialog::handleReset() {
    const LifetimeWatch alive = m_lifetime.watch();
    // Taken before the wait because the dialog may be gone afterwards. The confirmed reset is
    // stored even then; only closing needs the dialog alive.
    ProviderContainer& ref = m_ref;
    QCoro::Task<std::optional<bool>> asked = globalState().showMessage(appLocalizations().resetTip());
    const std::optional<bool> answer = co_await std::move(asked);
    // Covers both a refusal and a message closed without an answer.
    if (answer != true)
        co_return;
    ref.notifier(patchClashConfigProvider).update([](const ClashConfig& config) {
        return withPorts(config, {PortDialogStyle::defaultMixedPort, 0, 0, 0, 0});
    });
    if (alive.alive())
        closeWith(this, true);
}

void PortDialog::handleMore() {
    setExpanded(!m_expanded);
}

void PortDialog::setExpanded(bool expanded) {
    if (m_expanded == expanded)
        return;
    // The state flips at once while the height follows the animation, so a click halfway through
    // reverses the movement.
    m_expanded = expanded;
    m_expandButton->icon()->setExpand(expanded);
    if (expanded)
        m_expandAnimation->forward();
    else
        m_expandAnimation->reverse();
    applyExtrasHeight();
    refitDialog();
}

// Scales the full height by the eased progress: 300 pixels at an eased 0.5 give 150. At 0 the box
// is hidden as well, which keeps its fields out of the Tab order.
void PortDialog::applyExtrasHeight() {
    const int full = m_extrasInner->sizeHint().height();
    const qreal t = motion::curves::easeOut.at(m_expandAnimation->value());
    const int height = qRound(full * t);
    m_extras->setFixedHeight(height);
    m_extras->setVisible(height > 0);
}

// Only observes: each event goes on to the base class. The inner widget's layout requests are
// caught here because its parent has no layout to pass them on.
bool PortDialog::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_extrasInner && event->type() == QEvent::LayoutRequest) {
        // A message under an extra field changes its height.
        applyExtrasHeight();
        refitDialog();
    } else if (watched == m_extras && event->type() == QEvent::Resize) {
        // Anchored at the top: the fields keep their height and the box cuts them off while it grows.
        m_extrasInner->setGeometry(0, 0, m_extras->width(), m_extrasInner->sizeHint().height());
    }
    return QWidget::eventFilter(watched, event);
}

// Works from the inside out: own layout first, then the holder's cached size, then the frame,
// since each size hint depends on the one inside it. Without a frame around it, as during
// construction, there is nothing to fit.
void PortDialog::refitDialog() {
    if (QLayout* own = layout())
        own->activate();
    CommonDialog* frame = nullptr;
    for (QWidget* up = parentWidget(); up && !frame; up = up->parentWidget())
        frame = qobject_cast<CommonDialog*>(up);
    if (!frame)
        return;
    if (QWidget* holder = frame->contentBox()->widget(); holder && holder->layout())
        holder->layout()->invalidate();
    OverlayLayer* layer = OverlayLayer::of(frame);
    if (!layer) {
        frame->fitTo(QSize(340, 540)); // the frame's own view when it stands alone
        return;
    }
    frame->fitTo(layer->size());
    const QSize hint = frame->sizeHint().boundedTo(layer->size());
    // Centres the frame in the layer: a 340 by 500 hint in a 1000 by 800 layer lands at (330,
    // 150).
    frame->setGeometry(
        QRect(QPoint((layer->width() - hint.width()) / 2, (layer->height() - hint.height()) / 2), hint));
}

CommonDialog* buildPortDialog(ProviderContainer& ref, ConfigServices& services) {
    auto* content = new PortDialog(ref, services);
    auto* dialog = new CommonDialog(appLocalizations().port(), content, {content->actionRow()});
    // The action row spans the dialog, so that the expand button stands at its start.
    QWidget* row = content->actionRow();
    // Sets the starting width; the filter below follows later changes of the content box.
    row->setMinimumWidth(dialog->contentBox()->width());
    class WidthFollower final : public QObject {
    public:
        // Owned by the row, so it cannot outlive the pointer it keeps. Qt drops a destroyed filter
        // from the box by itself.
        WidthFollower(QWidget* box, QWidget* row)
            : QObject(row)
            , m_row(row) {
            box->installEventFilter(this);
        }
        bool eventFilter(QObject* watched, QEvent* event) override {
            if (event->type() == QEvent::Resize)
                m_row->setMinimumWidth(static_cast<QWidget*>(watched)->width());
            return false;
        }

    private:
        QWidget* m_row;
    };
    new WidthFollower(dialog->contentBox(), row);
    return dialog;
}

} // namespace velyn

#include "moc_port_dialog.cpp"
