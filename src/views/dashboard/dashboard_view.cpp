#include "dashboard/dashboard_view.h"

#include "dashboard/connection_button.h"
#include "dashboard/dashboard_actions.h"
#include "dashboard/dashboard_style.h"
#include "dashboard/header_view.h"
#include "dashboard/node_selection_card.h"
#include "theme/theme_manager.h"
#include "widgets/cards/tavo_card.h"
#include "widgets/motion/entrance.h"
#include "widgets/scroll.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace velyn {

// ---- Placeholder ------------------------------------------------------------------------------------------

namespace {

// The empty inside of a placeholder card: two faint bars where text would be.
class PlaceholderBody final : public QWidget {
public:
    explicit PlaceholderBody(int height) { setFixedHeight(height); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor bar = dashboard::mutedText(currentTheme());
        bar.setAlphaF(0.14f);
        painter.setPen(Qt::NoPen);
        painter.setBrush(bar);
        const qreal barHeight = 10;
        painter.drawRoundedRect(QRectF(0, 4, width() * 0.45, barHeight), 5, 5);
        if (height() > 40)
            painter.drawRoundedRect(QRectF(0, 4 + barHeight + 10, width() * 0.7, barHeight), 5, 5);
    }
};

} // namespace

DashboardPlaceholderCard::DashboardPlaceholderCard(const QString& name, int height, QWidget* parent)
    : QWidget(parent) {
    setObjectName(name);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new TavoCard(new PlaceholderBody(height), QMargins(16, 14, 16, 14)));
}

// ---- TavoDashboardView ------------------------------------------------------------------------------------

namespace {

// A slot's card, or its placeholder.
QWidget* slotOr(const std::function<QWidget*()>& factory, const char* name, int height) {
    QWidget* card = factory ? factory() : nullptr;
    return card ? card : new DashboardPlaceholderCard(QString::fromLatin1(name), height);
}

} // namespace

TavoDashboardView::TavoDashboardView(std::shared_ptr<DashboardActions> actions, DashboardSlots parts,
                                     QWidget* parent)
    : QWidget(parent)
    , m_actions(std::move(actions))
    , m_keepAlive(std::move(parts.keepAlive)) {
    setObjectName(QStringLiteral("dashboard"));

    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("dashboardScroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    CommonScrollBar::install(*m_scroll);

    auto* content = new QWidget;
    content->setAutoFillBackground(false);
    auto* centring = new QHBoxLayout(content);
    centring->setContentsMargins(kColumnSideMargin, 8, kColumnSideMargin, 0);
    centring->setSpacing(0);
    auto* column = new QWidget(content);
    column->setMaximumWidth(kMaxColumnWidth);
    centring->addStretch(0);
    centring->addWidget(column, 1);
    centring->addStretch(0);
    // The button follows the column's place, which its layout settles after the view's own resize.
    column->installEventFilter(this);
    m_column = new QVBoxLayout(column);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(2);

    m_header = new HeaderView(m_actions);
    m_header->setContentsMargins(8, 0, 8, 0);
    m_nodeCard = new NodeSelectionCard(m_actions, parts.openNodeSelector);

    // Entrance steps of 80 ms: the notices and the node card enter together.
    addEntry(m_header, 0);
    addEntry(slotOr(parts.notices, "noticesSlot", 96), 1);
    addEntry(m_nodeCard, 1);
    addEntry(slotOr(parts.nodeUpdateTime, "nodeUpdateTimeSlot", 36), 2);
    addEntry(slotOr(parts.proxyMode, "proxyModeSlot", 112), 3);
    addEntry(slotOr(parts.tunToggle, "tunToggleSlot", 64), 4);
    addEntry(slotOr(parts.infoCards, "infoCardsSlot", 104), 5);
    addEntry(slotOr(parts.statistics, "statisticsSlot", 180), 6);
    addEntry(slotOr(parts.connectionLog, "connectionLogSlot", 48), 7);
    m_column->addSpacing(kEndSpace);
    m_column->addStretch(1);
    m_scroll->setWidget(content);

    m_button = new ConnectionButton(m_actions);
    m_backdrop = m_button->makeBackdrop(this);
    m_backdrop->hide();
    m_buttonBox = new motion::GrowthAnimation(m_button, kStagger * 2, this);
    m_buttonBox->setObjectName(QStringLiteral("connectionButtonEntrance"));
    connect(m_buttonBox, &motion::EntranceBox::entered, this, [this] {
        if (m_backdrop) {
            m_backdrop->show();
            // Over the button: it paints the face too, and lets the taps through to the button.
            m_backdrop->raise();
        }
    });
    m_buttonBox->raise();
    connect(&ThemeManager::instance(), &ThemeManager::changed, this, qOverload<>(&QWidget::update));
}

TavoDashboardView::~TavoDashboardView() {
    // The cards go before what they use (`m_keepAlive`), not after it with the rest of the children. Held
    // weakly: the button takes its backdrop with it, whichever of the two comes first.
    QList<QPointer<QWidget>> children;
    for (QWidget* child : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        children << child;
    for (const QPointer<QWidget>& child : children)
        delete child.data();
}

void TavoDashboardView::addEntry(QWidget* card, int staggerSteps) {
    auto* box = new motion::GrowthAnimation(card, kStagger * staggerSteps);
    m_entries.append(box);
    m_column->addWidget(box);
}

void TavoDashboardView::placeButton() {
    if (!m_buttonBox)
        return;
    const int size = ConnectionButton::kSize;
    // The button belongs to the column: in a window wider than the column it keeps to the column's side
    // (with the column's own margin) rather than to the window's far edge.
    int right = width();
    if (const QWidget* column = m_column->parentWidget(); column && column->isVisible()) {
        const QRect columnArea(column->mapTo(this, QPoint(0, 0)), column->size());
        right = std::min(right, columnArea.right() + 1 + kColumnSideMargin);
    }
    const QRect face(right - kButtonInset - size, height() - kButtonInset - size, size, size);
    m_buttonBox->setGeometry(face);
    if (m_backdrop) {
        const int around = ConnectionButton::backdropSize();
        const int offset = (size - around) / 2;
        m_backdrop->setGeometry(QRect(face.topLeft() + QPoint(offset, offset), QSize(around, around)));
    }
}

void TavoDashboardView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    m_scroll->setGeometry(rect());
    placeButton();
}

bool TavoDashboardView::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Resize || event->type() == QEvent::Move)
        placeButton();
    return QWidget::eventFilter(watched, event);
}

void TavoDashboardView::paintEvent(QPaintEvent*) {
    QPainter(this).fillRect(rect(), currentTheme().page);
}

} // namespace velyn

#include "moc_dashboard_view.cpp"
