/*
 * Shows a page above an open sheet or dialog, or hands it to the navigator when the context lies
 * in neither. openPageOver finds the overlay holding the context, picks the route and waits for
 * what the page closes with. On the modal route a SheetPageLayer wraps the page in a PagePanel,
 * which placeContent slides sideways as the transition runs.
 */
#include "network/sheet_page_layer.h"

#include "theme/theme_manager.h"
#include "widgets/motion/curves.h"
#include "widgets/navigator.h"

#include <QPainter>
#include <QVBoxLayout>

#include <cmath>
#include <stdexcept>

namespace velyn {

namespace {

constexpr TransitionTimes kTimes{std::chrono::milliseconds(300), std::chrono::milliseconds(250)};

// The page on the page colour, as a pushed page stands.
class PagePanel final : public QWidget {
public:
    explicit PagePanel(QWidget* page) {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(page);
    }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), currentTheme().page); }
};

BarrierStyle pageBarrier() {
    // The page covers everything; the barrier only keeps taps from the sheet while the page slides in.
    return BarrierStyle{QColor(Qt::transparent), QEasingCurve(QEasingCurve::Linear), false, false};
}

} // namespace

SheetPageLayer::SheetPageLayer(QWidget* page)
    : ModalLayer(new PagePanel(page), pageBarrier(), kTimes)
    , m_page(page) {}

void SheetPageLayer::handleBack() {
    requestLeave(*this, m_page);
}

void SheetPageLayer::placeContent(qreal t) {
    const qreal shown = motion::curves::standardDecelerate.at(t);
    content()->setGeometry(int(std::lround(width() * (1 - shown))), 0, width(), height());
}

QCoro::Task<std::optional<std::any>> openPageOver(QWidget& context, QWidget* page) {
    const OverlayLayer* holder = OverlayLayer::of(&context);
    OverlayHost* host = OverlayHost::of(&context);
    if (!host) {
        // Neither route has taken the page yet, so it is deleted here. As this is a coroutine, the
        // exception reaches the caller when the task is awaited.
        delete page;
        throw std::logic_error("no overlay over this view");
    }
    if (!holder || holder->kind() != OverlayLayer::Kind::modal) {
        QCoro::Task<std::optional<std::any>> pushed = BaseNavigator::pushAny(context, page);
        co_return co_await std::move(pushed);
    }
    auto* layer = new SheetPageLayer(page);
    host->push(layer);
    QCoro::Task<std::optional<std::any>> result = layer->result();
    co_return co_await std::move(result);
}

} // namespace velyn

#include "moc_sheet_page_layer.cpp"
