#include "widgets/beneath_picture.h"

#include <QApplication>
#include <QImage>
#include <QtMath>
#include <QPaintEvent>
#include <QPainter>
#include <QWidget>

#include <utility>
#include <vector>

namespace velyn {

namespace {

QWidget::RenderFlags ownBackground(const QWidget& widget) {
    return widget.isWindow() || widget.autoFillBackground() ? QWidget::DrawWindowBackground
                                                            : QWidget::RenderFlags();
}

// The part of `widget` its window can show: its rectangle within each ancestor's, in its own coordinates.
QRect shownPart(const QWidget& widget) {
    QRect part = widget.rect();
    for (const QWidget* ancestor = widget.parentWidget(); ancestor; ancestor = ancestor->parentWidget()) {
        part &= ancestor->rect().translated(widget.mapFrom(ancestor, QPoint(0, 0)));
        if (ancestor->isWindow())
            break;
    }
    return part;
}

bool isOpaque(const QImage& image, const QRect& part) {
    for (int y = part.top(); y <= part.bottom(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = part.left(); x <= part.right(); ++x)
            if (qAlpha(line[x]) != 255)
                return false;
    }
    return true;
}

} // namespace

void paintBeneath(const QWidget& widget, QPainter& painter) {
    // The ancestors up to the first that fills its background, each with its child on the way down.
    std::vector<std::pair<QWidget*, const QWidget*>> levels;
    const QWidget* onPath = &widget;
    for (QWidget* ancestor = widget.parentWidget(); ancestor; ancestor = ancestor->parentWidget()) {
        levels.emplace_back(ancestor, onPath);
        if (ancestor->isWindow() || ancestor->autoFillBackground() ||
            ancestor->testAttribute(Qt::WA_OpaquePaintEvent))
            break;
        onPath = ancestor;
    }
    for (auto level = levels.rbegin(); level != levels.rend(); ++level) {
        QWidget* ancestor = level->first;
        // The widget's rectangle in the ancestor; what is drawn at its corner lands at (0, 0).
        const QRect area(widget.mapTo(ancestor, QPoint(0, 0)), widget.size());
        const QRect own = area & ancestor->rect();
        if (!own.isEmpty())
            ancestor->render(&painter, own.topLeft() - area.topLeft(), QRegion(own), ownBackground(*ancestor));
        // The children are in stacking order, bottom first: those before the one on the path lie beneath.
        for (QObject* object : ancestor->children()) {
            if (object == level->second)
                break;
            auto* sibling = qobject_cast<QWidget*>(object);
            if (!sibling || sibling->isWindow() || !sibling->isVisible())
                continue;
            const QRect shared = area & sibling->geometry();
            if (shared.isEmpty())
                continue;
            sibling->render(&painter, shared.topLeft() - area.topLeft(),
                            QRegion(shared.translated(-sibling->pos())),
                            QWidget::DrawChildren | ownBackground(*sibling));
        }
    }
}

BeneathPicture::BeneathPicture(QWidget& widget)
    : QObject(&widget)
    , m_widget(&widget) {
    widget.setAttribute(Qt::WA_OpaquePaintEvent);
    widget.installEventFilter(this);
    qApp->installEventFilter(this);
}

BeneathPicture::~BeneathPicture() {
    if (qApp)
        qApp->removeEventFilter(this);
}

void BeneathPicture::paint(QPainter& painter) {
    if (m_widget)
        painter.drawPixmap(0, 0, picture());
}

const QPixmap& BeneathPicture::picture() {
    if (!m_widget)
        return m_picture;
    const qreal dpr = m_widget->devicePixelRatioF();
    if (m_picture.isNull() || m_picture.size() != m_widget->size() * dpr ||
        m_picture.devicePixelRatio() != dpr) {
        QImage image(m_widget->size() * dpr, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(dpr);
        image.fill(Qt::transparent);
        {
            QPainter onPicture(&image);
            // The paints of taking it are not changes under the widget.
            m_taking = true;
            paintBeneath(*m_widget, onPicture);
            m_taking = false;
        }
        // Kept without alpha where nothing of what the window shows of it is see-through (the usual case,
        // an ancestor fills its background; a widget hanging over the window's edge has see-through
        // pixels there that are never shown): drawn back it is then copied line by line, not blended
        // pixel by pixel, and the copy is most of what a frame of a widget over it costs. The pixels shown
        // stay the same.
        const QRect shown = shownPart(*m_widget);
        const QRect shownPixels(QPoint(qFloor(shown.left() * dpr), qFloor(shown.top() * dpr)),
                                QPoint(qCeil((shown.right() + 1) * dpr) - 1, qCeil((shown.bottom() + 1) * dpr) - 1));
        if (isOpaque(image, shownPixels & image.rect()))
            image.convertTo(QImage::Format_RGB32);
        m_picture = QPixmap::fromImage(std::move(image));
    }
    return m_picture;
}

void BeneathPicture::refresh() {
    m_picture = QPixmap();
    if (m_widget)
        m_widget->update();
}

bool BeneathPicture::liesBeneath(const QWidget& other) const {
    // An ancestor paints under it; otherwise compare the two branches where they part.
    if (other.isAncestorOf(m_widget))
        return true;
    const QWidget* mine = m_widget;
    while (mine->parentWidget() && !mine->parentWidget()->isAncestorOf(&other))
        mine = mine->parentWidget();
    const QWidget* common = mine->parentWidget();
    if (!common)
        return false;
    const QWidget* theirs = &other;
    while (theirs->parentWidget() != common)
        theirs = theirs->parentWidget();
    const QObjectList& order = common->children();
    return order.indexOf(theirs) < order.indexOf(mine);
}

bool BeneathPicture::eventFilter(QObject* watched, QEvent* event) {
    if (!m_widget)
        return false;
    if (watched == m_widget) {
        if (event->type() == QEvent::Move || event->type() == QEvent::Resize)
            m_picture = QPixmap();
        return false;
    }
    if (event->type() != QEvent::Paint || m_taking || m_picture.isNull() || !watched->isWidgetType())
        return false;
    auto* other = static_cast<QWidget*>(watched);
    if (other->window() != m_widget->window() || m_widget->isAncestorOf(other))
        return false;
    // A pixel beyond the rectangle: an opaque widget takes its own part out of the paints beneath it.
    const QRect reach = m_widget->rect().adjusted(-1, -1, 1, 1);
    const QPoint offset = other->mapTo(other->window(), QPoint(0, 0)) -
                          m_widget->mapTo(m_widget->window(), QPoint(0, 0));
    bool touches = false;
    for (const QRect& painted : static_cast<QPaintEvent*>(event)->region())
        touches = touches || painted.translated(offset).intersects(reach);
    if (touches && liesBeneath(*other))
        refresh();
    return false;
}

} // namespace velyn
