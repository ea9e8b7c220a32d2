/*
 * Draws a title strip that stands in for the system title bar, and stacks it above a child widget.
 * Mouse input on the strip becomes window commands: a left press only arms a drag, the first move
 * with the button held hands the drag to the window, and a double click toggles between maximised
 * and restored. The container starts with the strip hidden, and its caller decides through
 * wantsHeader and setHeaderShown when it appears.
 */
#include "desktop_ui/window_header.h"

#include "common/view_constants.h"
#include "desktop/window.h"
#include "theme/color_ext.h"
#include "theme/theme_manager.h"

#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace velyn {

namespace {
// macOS 10 keeps its system title bar; later versions hide it and the program draws its own strip.
constexpr qint64 kLastVersionWithoutHeader = 10;
} // namespace

WindowHeader::WindowHeader(WindowPlatform& window, QWidget* parent)
    : QWidget(parent)
    , m_window(window) {
    setObjectName(QStringLiteral("windowHeader"));
    setFixedHeight(static_cast<int>(kHeaderHeight));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Colours are read at paint time, so a theme change needs only a repaint. QWidget::update has
    // several overloads, and qOverload<> picks the one without arguments.
    connect(&ThemeManager::instance(), &ThemeManager::changed, this, qOverload<>(&QWidget::update));
}

QSize WindowHeader::sizeHint() const {
    return {200, static_cast<int>(kHeaderHeight)};
}

void WindowHeader::paintEvent(QPaintEvent*) {
    const TavoTheme& theme = currentTheme();
    QPainter painter(this);
    painter.fillRect(rect(), opacity15(theme.scheme.secondary));
    painter.setPen(theme.text);
    painter.drawText(rect(), Qt::AlignCenter, QStringLiteral("Velyn"));
}

void WindowHeader::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        m_pressed = true;
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void WindowHeader::mouseMoveEvent(QMouseEvent* event) {
    // Press and drag: the system moves the window from here on.
    if (m_pressed && (event->buttons() & Qt::LeftButton)) {
        // Disarmed before the call, so one press starts at most one drag however many moves
        // follow.
        m_pressed = false;
        m_window.startDragging();
        event->accept();
        return;
    }
    QWidget::mouseMoveEvent(event);
}

void WindowHeader::mouseReleaseEvent(QMouseEvent* event) {
    m_pressed = false;
    QWidget::mouseReleaseEvent(event);
}

void WindowHeader::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseDoubleClickEvent(event);
        return;
    }
    // The second press of a double click arrives here and not in mousePressEvent; clearing the
    // flag keeps a small movement afterwards from starting a drag.
    m_pressed = false;
    if (m_window.isMaximized())
        m_window.unmaximize();
    else
        m_window.maximize();
    event->accept();
}

WindowHeaderContainer::WindowHeaderContainer(WindowPlatform& window, QWidget* child, QWidget* parent)
    : QWidget(parent)
    , m_header(new WindowHeader(window, this))
    , m_child(child) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_header);
    // The layout makes the container the child's parent. Stretch 1 gives the child all the height
    // the fixed strip leaves, or the full height while the strip is hidden.
    layout->addWidget(child, 1);
    m_header->hide();
}

bool WindowHeaderContainer::wantsHeader(qint64 macOSMajorVersion, bool narrowLayout) {
    // Both conditions must hold: version 11 in the narrow layout gives true, version 10 in the
    // narrow layout gives false, and version 11 in a wide layout gives false.
    return macOSMajorVersion > kLastVersionWithoutHeader && narrowLayout;
}

void WindowHeaderContainer::setHeaderShown(bool shown) {
    // Kept apart from the widget's own visibility, which also depends on whether the parents are
    // shown.
    m_shown = shown;
    m_header->setVisible(shown);
}

} // namespace velyn

#include "moc_window_header.cpp"
