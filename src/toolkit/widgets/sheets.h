#pragma once

#include "enum/enum_support.h"
#include "widgets/modal_layer.h"

#include <QCoroTask>

#include <functional>

class QLabel;

namespace velyn {

// The form secondary content takes.
VELYN_ENUM(SheetType, bottomSheet, sideSheet, page)

struct ExtendProps {
    bool blur = true;       // blur what lies behind a side sheet
    bool forceFull = false; // always open as a page

    bool operator==(const ExtendProps&) const = default;
};

// Builds the content for the form chosen.
using SheetBuilder = std::function<QWidget*(SheetType type)>;

// The frame a sheet's content takes in each form: a drag handle and a centred title in a bottom sheet; the
// title at the start and a close button in a side sheet; the back button and the title on a page.
class AdaptiveSheetScaffold final : public QWidget {
    Q_OBJECT
public:
    AdaptiveSheetScaffold(SheetType type, QWidget* body, const QString& title,
                          const QList<QWidget*>& actions = {}, QWidget* parent = nullptr);

    SheetType type() const { return m_type; }
    QLabel* titleLabel() const { return m_title; }
    QWidget* closeButton() const { return m_close; }
    QWidget* backButton() const { return m_back; }
    bool hasDragHandle() const { return m_type == SheetType::bottomSheet; }
    // The drag handle's rectangle (empty without one).
    QRect dragHandleRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    SheetType m_type;
    QLabel* m_title = nullptr;
    QWidget* m_close = nullptr;
    QWidget* m_back = nullptr;
};

// A right-hand panel at most `maxWidth` wide that slides in from the edge (300 ms, back in 200 ms) over a
// 54 % black barrier, optionally blurred.
class SideSheetLayer final : public ModalLayer {
    Q_OBJECT
public:
    static constexpr int kMaxWidth = 360;
    SideSheetLayer(QWidget* content, bool blur, int maxWidth = kMaxWidth);

    QWidget* panel() const { return ModalLayer::content(); }

protected:
    void placeContent(qreal t) override;

private:
    int m_maxWidth;
};

// How a bottom sheet looks and whether a pull on it closes it.
struct BottomSheetProps {
    QColor background;            // invalid: the theme's card colour
    qreal maxShare = 9.0 / 16;    // of the height, beyond which the sheet is cut (its content scrolls)
    bool pullDownToClose = false; // a drag down moves it, and past a quarter of its height closes it
};

// A modal bottom sheet as tall as its content, within its share of the height, top corners rounded.
class BottomSheetLayer final : public ModalLayer {
    Q_OBJECT
public:
    // The share of its height a sheet is pulled down by, beyond which it closes when let go.
    static constexpr qreal kCloseShare = 0.25;

    explicit BottomSheetLayer(QWidget* content, BottomSheetProps props = {});

    QWidget* panel() const { return ModalLayer::content(); }
    // The sheet's height at the layer's present size.
    int sheetHeight() const;

    // Moves the sheet down by `dy` while it is pulled (up no further than its open place).
    void dragBy(qreal dy);
    // Ends a pull: pulled down by more than `kCloseShare` of its height the sheet closes, else it springs
    // back.
    void endDrag();

protected:
    void placeContent(qreal t) override;

private:
    qreal m_maxShare;
    qreal m_dragOffset = 0;
};

// A bottom sheet that opens at 0.7 of the height and is dragged between 0.4 and 0.9.
class DraggableSheetLayer final : public ModalLayer {
    Q_OBJECT
public:
    static constexpr qreal kInitialExtent = 0.7;
    static constexpr qreal kMinExtent = 0.4;
    static constexpr qreal kMaxExtent = 0.9;

    explicit DraggableSheetLayer(const std::function<QWidget*(DraggableSheetLayer&)>& builder);

    QWidget* panel() const { return ModalLayer::content(); }
    qreal extent() const { return m_extent; }
    void setExtent(qreal extent);
    // Moves the sheet's top by `dy` pixels (down is positive), within its bounds.
    void dragBy(qreal dy);

    // The content's scrolling and the sheet's extent work together. A scroll of a list in the sheet by
    // `dy` pixels (positive: towards its end) first raises the sheet to its highest extent, and only then
    // scrolls the list; a scroll towards the start scrolls the list to its top, then lowers the sheet to
    // its lowest extent, and pulled on from there past `kCloseDistance` the sheet closes. Returns the
    // pixels the sheet took (the list gets the rest).
    qreal takeScroll(qreal dy, bool listAtStart);
    static constexpr qreal kCloseDistance = 96;

protected:
    void placeContent(qreal t) override;

private:
    qreal m_extent = kInitialExtent;
    qreal m_pastLowest = 0;
};

// In the narrow layout a bottom sheet, otherwise a side sheet at most 360 wide over the common blur.
QCoro::Task<std::optional<std::any>> showSheetAny(QWidget& context, SheetBuilder builder);
// In the narrow layout, or when `props.forceFull` is set, a pushed page; otherwise a side sheet (blurred
// unless `props.blur` is off).
QCoro::Task<std::optional<std::any>> showExtendAny(QWidget& context, SheetBuilder builder,
                                                   ExtendProps props = {});
// A draggable bottom sheet in every layout; the builder gets the sheet to follow or set its extent.
QCoro::Task<std::optional<std::any>>
showDraggableSheetAny(QWidget& context, std::function<QWidget*(DraggableSheetLayer&)> builder);
// The side sheet itself.
QCoro::Task<std::optional<std::any>> showModalSideSheetAny(QWidget& context, QWidget* content, bool blur,
                                                           int maxWidth = SideSheetLayer::kMaxWidth);
// The bottom sheet itself.
QCoro::Task<std::optional<std::any>> showModalBottomSheetAny(QWidget& context, QWidget* content,
                                                             BottomSheetProps props = {});

template <typename T> QCoro::Task<std::optional<T>> showSheet(QWidget& context, SheetBuilder builder) {
    return resultAs<T>(showSheetAny(context, std::move(builder)));
}
template <typename T>
QCoro::Task<std::optional<T>> showExtend(QWidget& context, SheetBuilder builder, ExtendProps props = {}) {
    return resultAs<T>(showExtendAny(context, std::move(builder), props));
}
template <typename T>
QCoro::Task<std::optional<T>> showDraggableSheet(QWidget& context,
                                                 std::function<QWidget*(DraggableSheetLayer&)> builder) {
    return resultAs<T>(showDraggableSheetAny(context, std::move(builder)));
}

} // namespace velyn
