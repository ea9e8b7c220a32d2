#include "top_level_pages.h"

#include "common/print.h"
#include "widgets/motion/snapshot_transition.h"
#include "widgets/overlay_host.h"

#include <QVBoxLayout>

namespace velyn {

using motion::Concealment;
using motion::SnapshotLayer;
using motion::SnapshotTransition;

QString invalidAccountReasonName(InvalidAccountReason reason) {
    return reason == InvalidAccountReason::expired ? QStringLiteral("expired") : QStringLiteral("banned");
}

TopLevelPages::TopLevelPages(Factories factories, QWidget* parent)
    : QWidget(parent)
    , m_factories(std::move(factories))
    , m_layout(new QVBoxLayout(this)) {
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
}

TopLevelPages::~TopLevelPages() {
    // The page under the concealment goes with this host; it is not to be shown again.
    if (m_concealment)
        m_concealment->release();
}

TopLevelPages* TopLevelPages::of(const QWidget* descendant) {
    for (const QWidget* w = descendant; w; w = w->parentWidget()) {
        if (auto* pages = qobject_cast<TopLevelPages*>(const_cast<QWidget*>(w)))
            return pages;
    }
    // Outside the host (the overlay's pages and dialogs lie beside it): the host of the same window.
    if (!descendant)
        return nullptr;
    return descendant->window()->findChild<TopLevelPages*>();
}

QWidget* TopLevelPages::current() const {
    return m_current;
}

void TopLevelPages::show(QWidget* page) {
    if (!page || page == m_current)
        return;
    QWidget* old = m_current;
    // A fade only replaces a page the user sees; a switch while hidden (or with motion off) is immediate.
    const bool fade = old && isVisible();
    SnapshotLayer outgoing;
    if (fade) {
        // What shows now leaves: the old page, or the picture of a fade that is still running.
        outgoing = m_transition ? SnapshotLayer::of(m_transition->grab(), m_transition->pos())
                                : SnapshotLayer::of(old, this);
    }
    delete m_transition;
    // The whole history goes with the page: nothing opened over the old page stays over the new one.
    if (OverlayHost* overlay = OverlayHost::of(this))
        overlay->discardLayers();
    if (m_concealment) {
        m_concealment->release();
        m_concealment.reset();
    }
    if (old) {
        m_layout->removeWidget(old);
        old->hide();
        // Later, not now: the replacement may come from a handler or coroutine of the old page itself.
        old->deleteLater();
    }

    m_current = page;
    page->setParent(this);
    m_layout->addWidget(page);
    page->show();

    if (fade) {
        m_concealment = std::make_unique<Concealment>(page);
        m_transition =
            new SnapshotTransition(this, std::move(outgoing), SnapshotLayer::live(page),
                                   {motion::looks::fade(motion::Direction::forward), transitionDuration});
        connect(m_transition, &SnapshotTransition::finished, this, &TopLevelPages::settle);
        m_transition->start();
    }
    emit pageChanged(page);
}

void TopLevelPages::settle() {
    m_concealment.reset();
}

void TopLevelPages::showWelcome() {
    if (!m_factories.welcome) {
        commonPrint().log(QStringLiteral("no welcome page to show"), LogLevel::warning);
        return;
    }
    show(m_factories.welcome());
}

void TopLevelPages::showHome() {
    if (!m_factories.home) {
        commonPrint().log(QStringLiteral("no home page to show"), LogLevel::warning);
        return;
    }
    show(m_factories.home());
}

void TopLevelPages::showInvalidAccount(InvalidAccountReason reason) {
    if (!m_factories.invalidAccount) {
        commonPrint().log(QStringLiteral("no invalid-account page to show"), LogLevel::warning);
        return;
    }
    show(m_factories.invalidAccount(reason));
}

} // namespace velyn

#include "moc_top_level_pages.cpp"
