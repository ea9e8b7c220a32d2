/*
 * Shows secondary content as modal side sheets, bottom sheets or draggable bottom sheets, or hands
 * it to the navigator as a page. An entry point finds the overlay host above the context, picks
 * the form, lets the builder make content for that form, pushes a layer and returns the task for
 * that layer's result. The sheet layers wrap their content in a panel that paints the background
 * and reports vertical drags, and compute the panel's geometry from the transition value plus
 * their own pull offset or extent. The scaffold is the frame that such content can use inside the
 * panel.
 */
#include "widgets/sheets.h"

#include "theme/theme_manager.h"
#include "widgets/accessibility/accessibility.h"
#include "widgets/drag_scroll.h"
#include "widgets/motion/curves.h"
#include "widgets/navigator.h"
#include "widgets/scaffold/app_bar_button.h"
#include "widgets/scaffold/scaffold_app_bar.h"

#include <memory>

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <cmath>
#include <stdexcept>

namespace velyn {

namespace {

struct SheetStyle {
    static constexpr QRgb barrier = 0x8A000000; // black at 54 %
    static constexpr TransitionTimes sideTimes{std::chrono::milliseconds(300),
                                               std::chrono::milliseconds(200)};
    static constexpr TransitionTimes bottomTimes{std::chrono::milliseconds(250),
                                                 std::chrono::milliseconds(200)};
    static constexpr qreal bottomRadius = 20;
};

// In a bottom sheet the handle zone (16 + 4) comes above the bar (56), so the body starts 76
// pixels down; in the other forms it starts at 56.
struct SheetBarStyle {
    static constexpr QSize handle{32, 4};
    static constexpr qreal handleRadius = 2;
    static constexpr int handleTop = 16;
    static constexpr int bottomSheetBarInset = 8;
    static constexpr int barHeight = 56;
    static constexpr int barEndInset = 8;
};

// Throws instead of returning null, so callers can use the host without a check. Callers that
// build content themselves call it first, so a missing overlay ends the call before any content
// exists.
OverlayHost& hostOf(QWidget& context) {
    OverlayHost* host = OverlayHost::of(&context);
    if (!host)
        throw std::logic_error("no overlay over this view");
    return *host;
}

// Holds a sheet's content over its background; a bottom sheet's panel has rounded top corners. A drag on
// any part of it that does not take the pointer itself is reported as it moves and when it ends.
class SheetPanel final : public QWidget {
public:
    // `content` may be null: the draggable sheet needs its layer to exist before its content can
    // be built, and adds it later through `setContent`.
    SheetPanel(QWidget* content, QColor background, qreal topRadius)
        : m_background(background)
        , m_topRadius(topRadius) {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        if (content)
            layout->addWidget(content);
    }

    void setContent(QWidget* content) { layout()->addWidget(content); }

    // `dy` is the movement since the last report, not since the press; down is positive. Unset
    // callbacks leave the panel fixed.
    std::function<void(qreal dy)> onDrag;
    std::function<void()> onDragEnd;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        const QRectF box = rect();
        // With a radius of 0 both arcs shrink to nothing and the path is a plain rectangle, which
        // is how the side sheet uses it. Otherwise each arc turns clockwise by 90 degrees, and the
        // bottom corners stay square.
        const qreal r = m_topRadius;
        path.moveTo(box.bottomLeft());
        path.lineTo(box.left(), box.top() + r);
        path.arcTo(QRectF(box.left(), box.top(), 2 * r, 2 * r), 180, -90);
        path.lineTo(box.right() - r, box.top());
        path.arcTo(QRectF(box.right() - 2 * r, box.top(), 2 * r, 2 * r), 90, -90);
        path.lineTo(box.bottomRight());
        path.closeSubpath();
        painter.fillPath(path, m_background);
    }
    void mousePressEvent(QMouseEvent* event) override {
        // Global coordinates are needed because the panel itself moves during the drag: a position
        // relative to the panel would shift with it and give wrong steps.
        m_lastY = event->globalPosition().y();
        event->accept();
    }
    void mouseMoveEvent(QMouseEvent* event) override {
        if (!m_lastY || !onDrag)
            return;
        const qreal y = event->globalPosition().y();
        onDrag(y - *m_lastY);
        m_lastY = y;
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        // The drag state is read and cleared before the callback runs, since that callback may
        // start closing the sheet.
        const bool dragging = m_lastY.has_value();
        m_lastY.reset();
        event->accept();
        if (dragging && onDragEnd)
            onDragEnd();
    }

private:
    QColor m_background;
    qreal m_topRadius;
    std::optional<qreal> m_lastY;
};

BarrierStyle sheetBarrier(bool blur) {
    return BarrierStyle{QColor::fromRgba(SheetStyle::barrier), motion::curves::ease.easing(), blur, true};
}

} // namespace

// ---- AdaptiveSheetScaffold --------------------------------------------------------------------------------

AdaptiveSheetScaffold::AdaptiveSheetScaffold(SheetType type, QWidget* body, const QString& title,
                                             const QList<QWidget*>& actions, QWidget* parent)
    : QWidget(parent)
    , m_type(type) {
    const TavoTheme& theme = currentTheme();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_title = new QLabel(title, this);
    markAsTitle(m_title);
    // A title that contains markup characters is shown as written, not interpreted as rich text.
    m_title->setTextFormat(Qt::PlainText);
    m_title->setFont(theme.textTheme.titleLarge.font(ThemeManager::instance().textScale()));
    QPalette palette = m_title->palette();
    palette.setColor(QPalette::WindowText, theme.scheme.onSurface);
    m_title->setPalette(palette);

    auto* bar = new QHBoxLayout;
    bar->setSpacing(0);
    if (type == SheetType::bottomSheet) {
        // The handle is painted by `paintEvent` and is no widget, so the layout must keep its 20
        // pixels free here.
        layout->addSpacing(SheetBarStyle::handleTop + SheetBarStyle::handle.height());
        bar->setContentsMargins(SheetBarStyle::bottomSheetBarInset, 0, SheetBarStyle::bottomSheetBarInset, 0);
        m_title->setAlignment(Qt::AlignCenter);
        bar->addWidget(m_title, 1);
    } else {
        bar->setContentsMargins(0, 0, SheetBarStyle::barEndInset, 0);
        if (type == SheetType::page) {
            auto* back = new AppBarButton(bar_glyphs::back, this);
            back->setLabel(bar_labels::back);
            // The layer is looked up at the click, not here: the content is built before it is put
            // in a layer, so there is none to find yet.
            connect(back, &AppBarButton::clicked, this, [this] {
                if (OverlayLayer* layer = OverlayLayer::of(this))
                    layer->handleBack();
            });
            m_back = back;
        }
        // The title starts where a page's does, with or without the back button before it.
        addBarLeading(*bar, m_back);
        bar->addWidget(m_title, 1);
        if (type == SheetType::sideSheet) {
            auto* close = new AppBarButton(bar_glyphs::close, this);
            close->setLabel(bar_labels::close);
            connect(close, &AppBarButton::clicked, this, [this] { closeWith(this, std::nullopt); });
            m_close = close;
            bar->addWidget(close);
        }
    }
    for (QWidget* action : actions)
        bar->addWidget(action);
    auto* barHolder = new QWidget(this);
    // Setting the layout also makes the holder the parent of the title, the buttons and the
    // actions, so actions passed without a parent get an owner here.
    barHolder->setLayout(bar);
    barHolder->setFixedHeight(SheetBarStyle::barHeight);
    layout->addWidget(barHolder);
    layout->addWidget(body, 1);
}

// The handle is centred across the present width: at a width of 400 it is at x = 184, y = 16 and
// measures 32 by 4.
QRect AdaptiveSheetScaffold::dragHandleRect() const {
    if (!hasDragHandle())
        return {};
    return {(width() - SheetBarStyle::handle.width()) / 2, SheetBarStyle::handleTop,
            SheetBarStyle::handle.width(), SheetBarStyle::handle.height()};
}

void AdaptiveSheetScaffold::paintEvent(QPaintEvent*) {
    const ColorScheme& scheme = currentTheme().scheme;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Only the side sheet and the page fill their whole area. A bottom sheet must leave its
    // background to the panel beneath, or a square fill would cover the rounded corners.
    if (m_type != SheetType::bottomSheet) {
        painter.fillRect(rect(), scheme.surface);
        return;
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(scheme.onSurfaceVariant.isValid() ? scheme.onSurfaceVariant : scheme.onSurface);
    painter.drawRoundedRect(QRectF(dragHandleRect()), SheetBarStyle::handleRadius,
                            SheetBarStyle::handleRadius);
}

// ---- Layers -----------------------------------------------------------------------------------------------

SideSheetLayer::SideSheetLayer(QWidget* content, bool blur, int maxWidth)
    : ModalLayer(new SheetPanel(content, currentTheme().scheme.surface, 0), sheetBarrier(blur),
                 SheetStyle::sideTimes)
    , m_maxWidth(maxWidth) {}

// At a width of 1000 and a limit of 360, the left edge moves from 1000 (just outside) to 640. A
// layer narrower than the limit is covered entirely.
void SideSheetLayer::placeContent(qreal t) {
    const int panelWidth = std::min(m_maxWidth, width());
    const qreal shown = motion::curves::standardDecelerate.at(t);
    panel()->setGeometry(int(std::lround(width() - panelWidth * shown)), 0, panelWidth, height());
}

BottomSheetLayer::BottomSheetLayer(QWidget* content, BottomSheetProps props)
    : ModalLayer(new SheetPanel(content, props.background.isValid() ? props.background : currentTheme().card,
                                SheetStyle::bottomRadius),
                 sheetBarrier(false), SheetStyle::bottomTimes)
    , m_maxShare(props.maxShare) {
    // Without this option the panel's callbacks stay unset, so a drag on the sheet moves nothing.
    if (!props.pullDownToClose)
        return;
    auto* sheet = static_cast<SheetPanel*>(panel());
    sheet->onDrag = [this](qreal dy) { dragBy(dy); };
    sheet->onDragEnd = [this] { endDrag(); };
}

// Content whose height depends on its width, such as wrapped text, is measured at the layer's
// width. The result is cut at the share, rounded down: at a height of 800 and 9/16, at most 450.
int BottomSheetLayer::sheetHeight() const {
    QWidget* sheet = panel();
    const int wanted =
        sheet->hasHeightForWidth() ? sheet->heightForWidth(width()) : sheet->sizeHint().height();
    return std::min(wanted, int(std::floor(height() * m_maxShare)));
}

void BottomSheetLayer::dragBy(qreal dy) {
    // The offset stops at 0, so a pull of 30 down and then 50 up ends at the open place, not 20
    // above it.
    m_dragOffset = std::max<qreal>(0, m_dragOffset + dy);
    placeContent(transition());
}

void BottomSheetLayer::endDrag() {
    // A sheet 400 high closes when let go beyond 100 pixels; exactly 100 puts it back. When
    // closing, the offset is kept, so the sheet slides out from where it was let go instead of
    // jumping up first.
    if (m_dragOffset > sheetHeight() * kCloseShare) {
        dismiss();
        return;
    }
    m_dragOffset = 0;
    placeContent(transition());
}

void BottomSheetLayer::placeContent(qreal t) {
    const int sheetHeight = this->sheetHeight();
    const qreal shown = motion::curves::standardDecelerate.at(t);
    panel()->setGeometry(0, int(std::lround(height() - sheetHeight * shown + m_dragOffset)), width(),
                         sheetHeight);
}

DraggableSheetLayer::DraggableSheetLayer(const std::function<QWidget*(DraggableSheetLayer&)>& builder)
    : ModalLayer(new SheetPanel(nullptr, currentTheme().card, SheetStyle::bottomRadius), sheetBarrier(false),
                 SheetStyle::bottomTimes) {
    auto* sheet = static_cast<SheetPanel*>(panel());
    // There is no end-of-drag callback: a sheet dragged by its own surface stays at the extent it
    // was left at. Closing by distance happens only in `takeScroll`.
    sheet->onDrag = [this](qreal dy) { dragBy(dy); };
    // Built with the sheet at hand, so the content can follow or set the extent.
    sheet->setContent(builder(*this));
    // A mouse drag or a wheel turn on a list in the sheet moves the sheet first.
    new ScrollHandoff(*sheet, [this](qreal dy, bool atStart) { return takeScroll(dy, atStart); });
}

qreal DraggableSheetLayer::takeScroll(qreal dy, bool listAtStart) {
    // Once closing has begun the sheet takes nothing more, so further scrolling cannot dismiss it
    // a second time. The height check covers a layer that has no size yet.
    if (height() <= 0 || isClosing())
        return 0;
    if (dy > 0) {
        m_pastLowest = 0;
        // At a height of 1000 and an extent of 0.7 there is room for 200 pixels: a scroll of 300
        // raises the sheet by 200 and leaves 100 to the list. `dragBy` counts down as positive,
        // hence the minus.
        const qreal room = (kMaxExtent - m_extent) * height();
        const qreal taken = std::min(dy, room);
        if (taken > 0)
            dragBy(-taken);
        return taken;
    }
    if (!listAtStart)
        return 0;
    const qreal room = (m_extent - kMinExtent) * height();
    const qreal taken = std::min(-dy, room);
    if (taken > 0)
        dragBy(taken);
    // What goes beyond the lowest extent adds up over calls until a scroll towards the end clears
    // it. From 300 pixels above the lowest extent, a scroll of -350 lowers the sheet fully and
    // counts 50; another -46 reaches 96 and closes it.
    const qreal rest = -dy - taken;
    if (rest > 0) {
        m_pastLowest += rest;
        if (m_pastLowest >= kCloseDistance)
            dismiss();
    }
    // The whole distance counts as taken, as a positive number, even the part beyond the lowest
    // extent, so the list gets none of it.
    return -dy;
}

void DraggableSheetLayer::setExtent(qreal extent) {
    m_extent = std::clamp(extent, kMinExtent, kMaxExtent);
    placeContent(transition());
}

void DraggableSheetLayer::dragBy(qreal dy) {
    // Pixels become a share of the height: 50 down at a height of 1000 turns 0.7 into 0.65. The
    // check avoids a division by zero.
    if (height() > 0)
        setExtent(m_extent - dy / height());
}

void DraggableSheetLayer::placeContent(qreal t) {
    // The extent changes the panel's height, so its content is laid out anew during a drag, while
    // a pulled `BottomSheetLayer` only shifts. At 1000 and 0.7 the panel is 700 high and rests at
    // y = 300.
    const int sheetHeight = int(std::lround(height() * m_extent));
    const qreal shown = motion::curves::standardDecelerate.at(t);
    panel()->setGeometry(0, int(std::lround(height() - sheetHeight * shown)), width(), sheetHeight);
}

// ---- Entry points -----------------------------------------------------------------------------------------

QCoro::Task<std::optional<std::any>> showModalSideSheetAny(QWidget& context, QWidget* content, bool blur,
                                                           int maxWidth) {
    // The content is the sheet's once a layer holds it; until then (no overlay to show it on) it is ours.
    std::unique_ptr<QWidget> owned(content);
    // Inside a coroutine the exception for a missing overlay is kept in the task and reaches the
    // caller when it is awaited; `owned` deletes the content on that way out.
    OverlayHost& host = hostOf(context);
    auto* layer = new SideSheetLayer(owned.release(), blur, maxWidth);
    host.push(layer);
    QCoro::Task<std::optional<std::any>> result = layer->result();
    co_return co_await std::move(result);
}

QCoro::Task<std::optional<std::any>> showModalBottomSheetAny(QWidget& context, QWidget* content,
                                                             BottomSheetProps props) {
    std::unique_ptr<QWidget> owned(content);
    OverlayHost& host = hostOf(context);
    auto* layer = new BottomSheetLayer(owned.release(), props);
    host.push(layer);
    QCoro::Task<std::optional<std::any>> result = layer->result();
    co_return co_await std::move(result);
}

QCoro::Task<std::optional<std::any>> showSheetAny(QWidget& context, SheetBuilder builder) {
    OverlayHost& host = hostOf(context);
    // The builder is called once, with the form that is about to be shown, so the content's frame
    // matches its layer.
    if (!host.isMobile())
        return showModalSideSheetAny(context, builder(SheetType::sideSheet), true);
    auto* layer = new BottomSheetLayer(builder(SheetType::bottomSheet));
    host.push(layer);
    return layer->result();
}

QCoro::Task<std::optional<std::any>> showExtendAny(QWidget& context, SheetBuilder builder,
                                                   ExtendProps props) {
    OverlayHost& host = hostOf(context);
    if (host.isMobile() || props.forceFull)
        return BaseNavigator::pushAny(context, builder(SheetType::page));
    return showModalSideSheetAny(context, builder(SheetType::sideSheet), props.blur);
}

QCoro::Task<std::optional<std::any>>
showDraggableSheetAny(QWidget& context, std::function<QWidget*(DraggableSheetLayer&)> builder) {
    OverlayHost& host = hostOf(context);
    // The builder runs inside this constructor, before the layer is pushed, so it can set the
    // extent but must not count on the sheet being in the overlay yet.
    auto* layer = new DraggableSheetLayer(builder);
    host.push(layer);
    return layer->result();
}

} // namespace velyn

#include "moc_sheets.cpp"
