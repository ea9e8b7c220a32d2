#include "widgets/scaffold/scroll_end_inset.h"

#include <QAbstractItemView>
#include <QEvent>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>

namespace velyn {

ScrollEndInset::ScrollEndInset(QAbstractItemView& view, int inset)
    : QObject(&view)
    , m_view(&view)
    , m_inset(inset) {
    connect(view.verticalScrollBar(), &QAbstractSlider::rangeChanged, this, &ScrollEndInset::apply);
    // A list that fits its view keeps the range 0 through a resize: the view sets nothing then, so the
    // resize is heard here, once the view has laid itself out.
    view.viewport()->installEventFilter(this);
    apply();
}

bool ScrollEndInset::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Resize)
        QTimer::singleShot(0, this, &ScrollEndInset::apply);
    return QObject::eventFilter(watched, event);
}

int ScrollEndInset::contentHeight() const {
    QAbstractItemModel* model = m_view->model();
    const QModelIndex root = m_view->rootIndex();
    if (!model || model->rowCount(root) == 0)
        return 0;
    const QRect last = m_view->visualRect(model->index(model->rowCount(root) - 1, 0, root));
    return last.isValid() ? last.bottom() + 1 + m_view->verticalScrollBar()->value() : 0;
}

void ScrollEndInset::apply() {
    if (m_adjusting || !m_view || m_view->verticalScrollMode() != QAbstractItemView::ScrollPerPixel)
        return;
    const int content = contentHeight();
    if (content == 0)
        return;
    QScrollBar* bar = m_view->verticalScrollBar();
    const int wanted = std::max(0, content + m_inset - m_view->viewport()->height());
    if (wanted == bar->maximum())
        return;
    m_adjusting = true;
    bar->setRange(bar->minimum(), wanted);
    m_adjusting = false;
}

} // namespace velyn

#include "moc_scroll_end_inset.cpp"
