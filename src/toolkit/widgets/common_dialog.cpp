/*
 * Builds the common dialog frame, shows it in an animated modal layer and returns the user's
 * answer through a coroutine. showConfirmDialog() assembles message and buttons into a
 * CommonDialog, which showDialog() wraps in a DialogLayer and pushes onto the host; a button then
 * closes the layer with its value. The frame sizes its scrolling box to the view and signals when
 * its content wants another height, upon which the layer lays out again. During transitions the
 * layer paints a snapshot in place of the hidden live dialog.
 */
#include "widgets/common_dialog.h"

#include "l10n/app_localizations.h"
#include "widgets/accessibility/accessibility.h"
#include "theme/theme_manager.h"
#include "widgets/motion/curves.h"
#include "widgets/overlay_button.h"
#include "widgets/scroll.h"
#include "widgets/symbol_text.h"
#include "widgets/ui_clock.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace velyn {

namespace {

struct DialogStyle {
    static constexpr int viewInset = 40; // the content box's distance from the view's size
    static constexpr int maxContentWidth = 300;
    static constexpr int maxContentHeight = 500;
    static constexpr int padding = 24;
    static constexpr int titleGap = 16;
    static constexpr int actionsGap = 24;
    static constexpr int actionSpacing = 8;
    static constexpr qreal radius = 28;
    static constexpr QRgb barrier = 0x61000000; // black at 38 %
    static constexpr std::chrono::milliseconds forward{150};
    static constexpr std::chrono::milliseconds reverse{75};
    static constexpr qreal startScale = 0.9;
};

struct ConfirmStyle {
    static constexpr int width = 300;
    static constexpr int maxHeight = 200;
    static constexpr int markGap = 8;
};

} // namespace

// ---- CommonDialog -----------------------------------------------------------------------------------------

CommonDialog::CommonDialog(const QString& title, QWidget* child, const QList<QWidget*>& actions,
                           std::optional<QMargins> contentPadding, QWidget* parent)
    : QWidget(parent)
    , m_child(child) {
    const TavoTheme& theme = currentTheme();
    const qreal scale = ThemeManager::instance().textScale();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(DialogStyle::padding, DialogStyle::padding, DialogStyle::padding,
                               DialogStyle::padding);
    layout->setSpacing(0);

    m_title = new QLabel(title, this);
    markAsTitle(m_title);
    m_title->setTextFormat(Qt::PlainText);
    m_title->setWordWrap(true);
    m_title->setFont(theme.textTheme.headlineSmall.font(scale));
    QPalette palette = m_title->palette();
    palette.setColor(QPalette::WindowText, theme.scheme.onSurface);
    m_title->setPalette(palette);
    layout->addWidget(m_title);
    layout->addSpacing(DialogStyle::titleGap);

    m_box = new QScrollArea(this);
    m_box->setFrameShape(QFrame::NoFrame);
    m_box->setWidgetResizable(true);
    m_box->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_box->viewport()->setAutoFillBackground(false);
    CommonScrollBar::install(*m_box);
    auto* holder = new QWidget;
    auto* holderLayout = new QVBoxLayout(holder);
    holderLayout->setContentsMargins(contentPadding.value_or(QMargins()));
    holderLayout->addWidget(child);
    m_box->setWidget(holder);
    // Layout requests posted to the holder are how eventFilter() learns that the child wants
    // another size.
    holder->installEventFilter(this);
    // The scroll area makes its widget paint the window colour; the dialog's surface shows through instead.
    holder->setAutoFillBackground(false);
    layout->addWidget(m_box);

    m_actionRow = new QHBoxLayout;
    m_actionRow->setSpacing(DialogStyle::actionSpacing);
    // The stretch stays the row's first item, so actions added after it sit at the right end.
    m_actionRow->addStretch(1);
    layout->addSpacing(DialogStyle::actionsGap);
    layout->addLayout(m_actionRow);
    setActions(actions);
    // Gives the frame a size before any layer has fitted it. The view passed is the smallest that
    // reaches both maxima, 340 by 540.
    fitTo(QSize(DialogStyle::maxContentWidth + DialogStyle::viewInset,
                DialogStyle::maxContentHeight + DialogStyle::viewInset));
}

QString CommonDialog::title() const {
    return m_title->text();
}

void CommonDialog::setActions(const QList<QWidget*>& actions) {
    // Actions found in both lists survive the change. The others go through deleteLater(), so a
    // button can replace the row from within its own click handler.
    for (QWidget* old : std::as_const(m_actions))
        if (!actions.contains(old))
            old->deleteLater();
    m_actions = actions;
    // Adding a kept action again moves it behind the ones before it, so the row ends up in the
    // order of the new list.
    for (QWidget* action : actions)
        m_actionRow->addWidget(action);
}

void CommonDialog::fitTo(QSize view) {
    m_view = view;
    const int width =
        std::max(0, std::min(view.width() - DialogStyle::viewInset, DialogStyle::maxContentWidth));
    // The frame around the box (padding, title, actions) has to fit in the view as well.
    const int chrome = 2 * DialogStyle::padding + m_title->heightForWidth(width) + DialogStyle::titleGap +
                       DialogStyle::actionsGap +
                       (m_actions.isEmpty() ? 0 : m_actions.first()->sizeHint().height());
    // With a title 32 high and a button 40 high, the chrome is 48 + 32 + 16 + 24 + 40 = 160. A
    // view 540 high then leaves the box min(500, 500, 540 - 40 - 160) = 340, while from 700
    // upwards the limit of 500 applies. The outer max keeps a tiny view from giving a negative
    // height.
    const int maxHeight =
        std::max(0, std::min({view.height() - DialogStyle::viewInset, DialogStyle::maxContentHeight,
                              view.height() - DialogStyle::viewInset - chrome}));
    // heightForWidth() is -1 for content whose height does not depend on its width; the size hint
    // serves then.
    const int wanted = m_box->widget()->heightForWidth(width) > 0 ? m_box->widget()->heightForWidth(width)
                                                                  : m_box->widget()->sizeHint().height();
    m_box->setFixedSize(width, std::min(wanted, maxHeight));
    m_title->setFixedWidth(width);
    adjustSize();
}

bool CommonDialog::eventFilter(QObject* watched, QEvent* event) {
    // m_view is invalid until fitTo() has run once, so requests that arrive earlier are ignored.
    if (event->type() == QEvent::LayoutRequest && m_box && watched == m_box->widget() && m_view.isValid()) {
        const int width = m_box->width();
        const int wanted = m_box->widget()->heightForWidth(width) > 0 ? m_box->widget()->heightForWidth(width)
                                                                      : m_box->widget()->sizeHint().height();
        // Content taller than the box's limit differs on every request, so the signal also comes
        // when fitting again leaves the size as it is.
        if (wanted != m_box->height())
            emit contentChanged();
    }
    return QWidget::eventFilter(watched, event);
}

void CommonDialog::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(currentTheme().scheme.surfaceContainerHigh);
    painter.drawRoundedRect(QRectF(rect()), DialogStyle::radius, DialogStyle::radius);
}

// ---- DialogLayer ------------------------------------------------------------------------------------------

DialogLayer::DialogLayer(QWidget* dialog)
    : ModalLayer(dialog,
                 BarrierStyle{QColor::fromRgba(DialogStyle::barrier), QEasingCurve(QEasingCurve::Linear),
                              true, true},
                 TransitionTimes{DialogStyle::forward, DialogStyle::reverse}) {
    connect(&progress(), &motion::AnimationController::completed, this, [this] {
        // Only the fully open end, at value 1, hands over to the live dialog. Dropping the
        // snapshot makes paintContentTransition() return false from then on.
        if (progress().value() >= 1) {
            m_snapshot = QPixmap();
            content()->show();
            update();
            // The dialog's controls show only now; the layer held the focus meanwhile.
            if (hasFocus() && !isClosing())
                focusFirstControl();
        }
    });
    // A dialog may be any widget, but only a CommonDialog can be fitted again when its content
    // changes.
    if (auto* frame = qobject_cast<CommonDialog*>(dialog))
        connect(frame, &CommonDialog::contentChanged, this, [this] {
            // The closing snapshot is drawn at the content's geometry, so a late change of content
            // must not resize it.
            if (!isClosing())
                relayout();
        });
    connect(this, &OverlayLayer::closingStarted, this, [this] {
        if (!motion::enabled())
            return;
        // The picture is taken before hiding, and replaces whatever an unfinished opening left in
        // m_snapshot.
        m_snapshot = content()->grab();
        content()->hide();
    });
}

void DialogLayer::relayout() {
    // Fitting comes before the base class's layout because placeContent() takes the dialog's size
    // from its size hint, which fitTo() changes.
    if (auto* frame = qobject_cast<CommonDialog*>(content()))
        frame->fitTo(size());
    ModalLayer::relayout();
}

void DialogLayer::placeContent(qreal) {
    QWidget* dialog = content();
    // The dialog is centred at its hinted size, cut to the layer: one of 348 by 248 in a layer of
    // 800 by 600 lands at (226, 176). The transition value plays no part, since scaling happens
    // only in the painted snapshot.
    const QSize hint = dialog->sizeHint().boundedTo(size());
    dialog->setGeometry(QRect(QPoint((width() - hint.width()) / 2, (height() - hint.height()) / 2), hint));
    // The null check makes this happen once per opening, however often the layer is laid out. With
    // motion turned off no snapshot is taken and the live dialog stays visible.
    if (transition() < 1 && !isClosing() && m_snapshot.isNull() && motion::enabled() && dialog->isVisible()) {
        // The opening shows a snapshot scaled up; the live dialog takes over at the end.
        m_snapshot = dialog->grab();
        dialog->hide();
    }
}

bool DialogLayer::paintContentTransition(QPainter& painter, qreal t) {
    // False tells the caller that nothing was drawn here, as when motion is off or the dialog
    // stands open.
    if (m_snapshot.isNull())
        return false;
    const qreal eased = motion::curves::easeOut.at(t);
    // Eased progress drives scale and opacity together: at 0.5 the snapshot is drawn at 0.9 + 0.1
    // * 0.5 = 0.95 of its size and half opaque.
    const qreal scale = DialogStyle::startScale + (1 - DialogStyle::startScale) * eased;
    const QRectF target = content()->geometry();
    painter.save();
    painter.setOpacity(eased);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Moving the origin to the dialog's centre before scaling makes the snapshot grow from the
    // middle; the pixmap is then placed half its size up and to the left.
    painter.translate(target.center());
    painter.scale(scale, scale);
    painter.drawPixmap(QPointF(-target.width() / 2, -target.height() / 2), m_snapshot);
    painter.restore();
    return true;
}

// ---- Entry points -----------------------------------------------------------------------------------------

QCoro::Task<std::optional<std::any>> showDialog(OverlayHost& host, QWidget* dialog) {
    // A QCoro task runs at once up to its first suspension, so the dialog is already on the host
    // when the caller receives the task.
    auto* layer = new DialogLayer(dialog);
    host.push(layer);
    // The layer always ends with a result, also when it is destroyed; host and layer may be gone by then.
    QCoro::Task<std::optional<std::any>> result = layer->result();
    co_return co_await std::move(result);
}

namespace {

// A dialog's text: outside texts (errors, server replies) show as they are, never as markup, wrapped and
// selectable.
QLabel* dialogText(const QString& content, const QFont& font, const QColor& colour) {
    // Created without a parent; the layout or scroll area that it is put into takes ownership.
    auto* text = new QLabel(content);
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    text->setFont(font);
    QPalette palette = text->palette();
    palette.setColor(QPalette::WindowText, colour);
    text->setPalette(palette);
    text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return text;
}

} // namespace

QCoro::Task<std::optional<bool>> showConfirmDialog(OverlayHost& host, const QString& message,
                                                   const MessageOptions& options) {
    // message and options are references, and all reading of them happens before the co_await at
    // the end, so the caller's objects need not outlive the call itself.
    const AppLocalizations& texts = appLocalizations();
    const TavoTheme& theme = currentTheme();

    const qreal scale = ThemeManager::instance().textScale();
    // Under a heading the message takes the body style; standing alone it takes the label style.
    const QFont font = (options.heading ? theme.textTheme.bodyMedium : theme.textTheme.labelLarge).font(scale);
    // A leading status symbol that no face can draw becomes the toolkit's own mark beside the text.
    const LeadingSymbol leading = splitLeadingSymbol(message, font);
    QLabel* text = dialogText(drawableText(leading.text, font), font, theme.scheme.onSurfaceVariant);

    auto* box = new QScrollArea;
    box->setFrameShape(QFrame::NoFrame);
    box->setWidgetResizable(true);
    box->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    box->viewport()->setAutoFillBackground(false);
    CommonScrollBar::install(*box);
    QWidget* body = text;
    int textWidth = ConfirmStyle::width;
    if (leading.mark != SymbolMark::none) {
        body = new QWidget;
        body->setObjectName(QStringLiteral("markedMessage"));
        auto* row = new QHBoxLayout(body);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(ConfirmStyle::markGap);
        const int markSize = QFontMetrics(font).height();
        row->addWidget(new SymbolMarkView(leading.mark, markSize, body), 0, Qt::AlignTop);
        row->addWidget(text, 1);
        // The mark and its gap come off the width the text wraps in: a font 20 high leaves 300 -
        // 20 - 8 = 272. The height worked out below depends on this.
        textWidth -= markSize + ConfirmStyle::markGap;
    }
    int bodyHeight = text->heightForWidth(textWidth);
    if (options.heading) {
        const QFont headingFont = theme.textTheme.titleMedium.font(scale);
        QLabel* heading = dialogText(*options.heading, headingFont, theme.scheme.onSurface);
        auto* column = new QWidget;
        column->setObjectName(QStringLiteral("headedMessage"));
        auto* layout = new QVBoxLayout(column);
        layout->setContentsMargins(0, 0, 0, 0);
        // The empty line between the two, in the heading's size.
        const int gap = QFontMetrics(headingFont).lineSpacing();
        layout->setSpacing(gap);
        layout->addWidget(heading);
        layout->addWidget(body, 1);
        // The heading spans the full width, as the mark stands only beside the message. A message
        // of 40, a heading of 24 and a gap of 24 make 88.
        bodyHeight += heading->heightForWidth(ConfirmStyle::width) + gap;
        body = column;
    }
    box->setWidget(body);
    body->setAutoFillBackground(false); // the dialog's surface shows through, as in any dialog
    box->setFixedWidth(ConfirmStyle::width);
    box->setMaximumHeight(ConfirmStyle::maxHeight);
    // A scroll area does not grow to its content's full height by itself, so the minimum is set
    // from the measured one: 88 stays 88, while 260 is held to 200 and scrolls.
    box->setMinimumHeight(std::min(ConfirmStyle::maxHeight, bodyHeight));

    QList<QWidget*> actions;
    if (options.cancelable) {
        auto* cancel =
            new OverlayButton(OverlayButton::Variant::text, options.cancelText.value_or(texts.cancel()));
        // The button is also the connection's context, so the handler goes away with it. Both
        // buttons close with a bool, the type that showCommonDialog() is asked for below.
        QObject::connect(cancel, &OverlayButton::clicked, cancel, [cancel] { closeWith(cancel, false); });
        actions.append(cancel);
    }
    auto* confirm =
        new OverlayButton(OverlayButton::Variant::text, options.confirmText.value_or(texts.confirm()));
    QObject::connect(confirm, &OverlayButton::clicked, confirm, [confirm] { closeWith(confirm, true); });
    actions.append(confirm);

    auto* dialog = new CommonDialog(options.title.value_or(texts.tip()), box, actions);
    co_return co_await showCommonDialog<bool>(host, dialog);
}

} // namespace velyn

#include "moc_common_dialog.cpp"
