#include "widgets/overlay_host.h"

#include "enum/enums.h"
#include "widgets/accessibility/accessibility.h"
#include "widgets/message_bar.h"
#include "widgets/notice_layer.h"
#include "widgets/status_manager.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QTimer>

namespace velyn {

// ---- OverlayLayer -----------------------------------------------------------------------------------------

OverlayLayer::OverlayLayer(Kind kind, QWidget* parent)
    : QWidget(parent)
    , m_kind(kind) {
    // It holds the focus while none of its controls shows yet (keys reach it, Escape among them), but is
    // no Tab stop: Tab goes round its controls.
    setFocusPolicy(Qt::ClickFocus);
}

OverlayLayer::~OverlayLayer() {
    m_lifetime.end();
    if (m_host)
        m_host->forget(this);
    // Never leave the opener waiting: the value chosen before the layer went, or none.
    m_result.complete(m_closing ? std::move(m_value) : std::nullopt);
}

OverlayLayer* OverlayLayer::of(const QWidget* widget) {
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        if (auto* layer = qobject_cast<OverlayLayer*>(const_cast<QWidget*>(w)))
            return layer;
    }
    return nullptr;
}

void OverlayLayer::close(std::optional<std::any> value) {
    if (m_closing)
        return;
    m_closing = true;
    m_value = std::move(value);
    emit closingStarted();
    if (m_host) {
        // What the layer covered shows again before its closing transition takes its picture.
        m_host->updateCovered();
        m_host->updateInputRegion();
    }
    runClosing([this, alive = m_lifetime.watch()] {
        if (!alive.alive())
            return;
        // After the event that ended the transition: the opener resumes on a clean stack, never inside a
        // click handler of the layer it closes.
        QTimer::singleShot(0, this, [this] { finish(); });
    });
}

void OverlayLayer::finish() {
    if (m_finished)
        return;
    m_finished = true;
    hide();
    if (m_host)
        m_host->forget(this);
    m_host = nullptr;
    deleteLater();
    // Last: the opener may do anything now, this layer included.
    Completer<std::optional<std::any>> result = m_result;
    result.complete(std::move(m_value));
}

void OverlayLayer::discard() {
    // A closing transition's queued ending finds the layer finished and delivers nothing.
    m_finished = true;
    m_closing = true;
    m_value.reset();
    hide();
    if (m_host)
        m_host->forget(this);
    m_host = nullptr;
    deleteLater();
}

void OverlayLayer::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Back) {
        if (!m_closing)
            handleBack();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool OverlayLayer::focusNextPrevChild(bool next) {
    QWidget* from = QApplication::focusWidget();
    // From the layer itself (it holds the focus while its controls were not shown) as from any of them.
    if (!from || (from != this && !isAncestorOf(from)))
        return QWidget::focusNextPrevChild(next);
    // Along the window's focus chain from the focused control, skipping what lies outside the layer.
    for (QWidget* at = next ? from->nextInFocusChain() : from->previousInFocusChain(); at && at != from;
         at = next ? at->nextInFocusChain() : at->previousInFocusChain()) {
        if (isAncestorOf(at) && at->isVisibleTo(this) && at->isEnabled() && (at->focusPolicy() & Qt::TabFocus)
            && !at->focusProxy()) {
            at->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return true;
        }
    }
    return true;
}

bool OverlayLayer::focusFirstControl() {
    return focusFirstControlWithin(this);
}

void closeWith(const QWidget* widget, std::optional<std::any> value) {
    if (OverlayLayer* layer = OverlayLayer::of(widget))
        layer->close(std::move(value));
}

// ---- OverlayHost ------------------------------------------------------------------------------------------

OverlayHost::OverlayHost(QWidget& view)
    : QWidget(&view)
    , m_view(view) {
    setObjectName(QStringLiteral("overlayHost"));
    setAttribute(Qt::WA_NoSystemBackground);
    m_status = new StatusManager(this);
    m_notices = new NoticeLayer(*this, *m_status);
    connect(m_notices, &NoticeLayer::cardAreaChanged, this, &OverlayHost::updateInputRegion);
    m_messageBar = new MessageBar(this);
    connect(m_messageBar, &MessageBar::areaChanged, this, [this] {
        restack();
        updateInputRegion();
    });
    setGeometry(view.rect());
    view.installEventFilter(this);
    updateInputRegion();
}

OverlayHost::~OverlayHost() {
    m_view.removeEventFilter(this);
    // The layers go first; their openers get none. They no longer tell the host: restacking now would touch
    // the view, which may itself be in the middle of deleting its children (this host among them).
    const QList<OverlayLayer*> all = layers();
    m_pages.clear();
    m_modals.clear();
    for (OverlayLayer* layer : all) {
        layer->m_host = nullptr;
        delete layer;
    }
    delete m_notices;
    m_notices = nullptr;
    delete m_messageBar;
    m_messageBar = nullptr;
}

OverlayHost* OverlayHost::of(const QWidget* widget) {
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        if (auto* host = qobject_cast<OverlayHost*>(const_cast<QWidget*>(w)))
            return host;
        if (auto* host = w->findChild<OverlayHost*>(QString(), Qt::FindDirectChildrenOnly))
            return host;
    }
    return nullptr;
}

MessageBar* OverlayHost::messageBarOf(const QWidget* widget) {
    OverlayHost* host = of(widget);
    return host ? &host->messageBar() : nullptr;
}

bool OverlayHost::isMobile() const {
    return viewModeForWidth(m_view.width()) == ViewMode::mobile;
}

void OverlayHost::setTopOffset(double offset) {
    if (qFuzzyCompare(offset + 1, m_topOffset + 1))
        return;
    m_topOffset = offset;
    emit topOffsetChanged(offset);
}

void OverlayHost::push(OverlayLayer* layer) {
    QWidget* focused = QApplication::focusWidget();
    if (focused && focused->window() == window() && !layer->isAncestorOf(focused))
        layer->m_opener = focused;
    layer->setParent(this);
    layer->m_host = this;
    (layer->kind() == OverlayLayer::Kind::page ? m_pages : m_modals).append(layer);
    layer->setGeometry(rect());
    layer->relayout();
    restack();
    updateInputRegion();
    layer->show();
    layer->setFocus(Qt::OtherFocusReason);
    layer->open();
    layer->focusFirstControl();
}

QList<OverlayLayer*> OverlayHost::layers() const {
    QList<OverlayLayer*> all;
    for (const auto& list : {m_pages, m_modals})
        for (const QPointer<OverlayLayer>& layer : list)
            if (layer)
                all.append(layer.data());
    return all;
}

OverlayLayer* OverlayHost::topLayer() const {
    const QList<OverlayLayer*> all = layers();
    for (auto it = all.rbegin(); it != all.rend(); ++it)
        if (!(*it)->isClosing())
            return *it;
    return nullptr;
}

void OverlayHost::discardLayers() {
    for (OverlayLayer* layer : layers())
        layer->discard();
}

void OverlayHost::forget(OverlayLayer* layer) {
    const QList<OverlayLayer*> before = layers();
    const bool wasTop = !before.isEmpty() && before.last() == layer;
    m_pages.removeAll(layer);
    m_modals.removeAll(layer);
    m_pages.removeAll(nullptr);
    m_modals.removeAll(nullptr);
    updateCovered();
    updateInputRegion();
    // A layer that goes from under another leaves the focus where the user is.
    if (wasTop)
        returnFocusFrom(*layer);
}

void OverlayHost::returnFocusFrom(const OverlayLayer& gone) {
    OverlayLayer* top = topLayer();
    QWidget* opener = gone.m_opener.data();
    const bool openerInReach = opener && opener->isVisible() && opener->isEnabled()
                               && (opener->focusPolicy() & Qt::TabFocus)
                               && (top ? top->isAncestorOf(opener) : !isAncestorOf(opener));
    if (openerInReach)
        opener->setFocus(Qt::OtherFocusReason);
    else if (top)
        top->setFocus(Qt::OtherFocusReason);
}

void OverlayHost::updateCovered() {
    // The top page that has come in and is not going: it covers the view and every page under it.
    OverlayLayer* cover = nullptr;
    for (auto it = m_pages.crbegin(); it != m_pages.crend(); ++it) {
        OverlayLayer* page = it->data();
        if (page && !page->isClosing()) {
            if (page->coversBelow())
                cover = page;
            break;
        }
    }
    QList<QWidget*> below;
    if (cover) {
        for (QObject* child : m_view.children()) {
            auto* widget = qobject_cast<QWidget*>(child);
            if (widget && widget != this && !widget->isWindow())
                below.append(widget);
        }
        for (const QPointer<OverlayLayer>& page : std::as_const(m_pages)) {
            if (page == cover)
                break;
            if (page)
                below.append(page.data());
        }
    }
    // Shown again: what was hidden here and is no longer covered. Only what this host hid is shown.
    // A layer that is going stays hidden.
    for (const QPointer<QWidget>& widget : std::as_const(m_covered)) {
        const auto* layer = qobject_cast<const OverlayLayer*>(widget.data());
        if (widget && !below.contains(widget.data()) && !(layer && layer->isClosing()))
            widget->show();
    }
    m_covered.removeIf([&below](const QPointer<QWidget>& widget) { return !widget || !below.contains(widget.data()); });
    for (QWidget* widget : std::as_const(below)) {
        if (!widget->isHidden() && !m_covered.contains(widget)) {
            m_covered.append(widget);
            widget->hide();
        }
    }
}

void OverlayHost::restack() {
    for (OverlayLayer* layer : layers())
        layer->raise();
    if (m_messageBar)
        m_messageBar->raise();
    if (m_notices)
        m_notices->raise();
    raise();
}

void OverlayHost::updateInputRegion() {
    if (!m_notices)
        return;
    if (!layers().isEmpty()) {
        clearMask();
        show();
        raise();
        return;
    }
    QRegion shown;
    if (!m_notices->isHidden())
        shown += m_notices->geometry();
    if (m_messageBar && !m_messageBar->isHidden())
        shown += m_messageBar->geometry();
    if (shown.isEmpty()) {
        hide();
        return;
    }
    // Only the card and the bar take pointer input: clicks elsewhere reach the view below.
    setMask(shown);
    show();
    raise();
}

QPixmap OverlayHost::captureBelow(const OverlayLayer* layer) const {
    const qreal ratio = m_view.devicePixelRatioF();
    QPixmap pixmap(m_view.size() * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(m_view.palette().window().color());
    QPainter painter(&pixmap);
    // The view without this host, then the layers under `layer`.
    m_view.render(&painter, QPoint(), QRegion(), QWidget::DrawWindowBackground);
    for (QObject* child : m_view.children()) {
        auto* widget = qobject_cast<QWidget*>(child);
        if (!widget || widget == this || !widget->isVisible() || widget->isWindow())
            continue;
        widget->render(&painter, widget->pos(), QRegion(),
                       QWidget::DrawWindowBackground | QWidget::DrawChildren);
    }
    for (OverlayLayer* below : layers()) {
        if (below == layer)
            break;
        if (below->isVisible())
            below->render(&painter, pos() + below->pos(), QRegion(),
                          QWidget::DrawWindowBackground | QWidget::DrawChildren);
    }
    return pixmap;
}

bool OverlayHost::eventFilter(QObject* watched, QEvent* event) {
    if (watched == &m_view && event->type() == QEvent::Resize) {
        setGeometry(m_view.rect());
        for (OverlayLayer* layer : layers()) {
            layer->setGeometry(rect());
            layer->relayout();
        }
        emit resized(size());
        updateInputRegion();
    } else if (watched == &m_view && event->type() == QEvent::ChildAdded) {
        // Whatever the view adds later stays under the overlay.
        QTimer::singleShot(0, this, [this] {
            if (isVisible())
                raise();
        });
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace velyn

#include "moc_overlay_host.cpp"
