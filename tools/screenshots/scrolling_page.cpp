/*
 * Wraps a subclass's content in a frameless scroll area and paints the theme's page colour behind
 * it.
 */
#include "scrolling_page.h"

#include "theme/theme_manager.h"

#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace velyn::screenshots {

ScrollingPage::ScrollingPage()
    : m_scroll(new QScrollArea(this))
    , m_content(new QWidget) {
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
}

void ScrollingPage::showContent() {
    // Called once the content has its layout, since a layout added after setWidget may leave it
    // unsized.
    m_scroll->setWidget(m_content);
    m_content->setAutoFillBackground(false);
    // With the content and viewport unfilled, the colour from paintEvent shows through.
    m_scroll->viewport()->setAutoFillBackground(false);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_scroll);
}

void ScrollingPage::paintEvent(QPaintEvent*) {
    QPainter(this).fillRect(rect(), currentTheme().page);
}

} // namespace velyn::screenshots
