#pragma once

#include "common/message_types.h"
#include "widgets/modal_layer.h"

#include <QMargins>
#include <QWidget>

#include <any>
#include <optional>

class QLabel;
class QScrollArea;
class QHBoxLayout;

namespace velyn {

// The frame of every small dialog: a title, the content in a vertically scrolling box that follows the
// view's size, and a row of actions at the end.
class CommonDialog final : public QWidget {
    Q_OBJECT
public:
    CommonDialog(const QString& title, QWidget* child, const QList<QWidget*>& actions = {},
                 std::optional<QMargins> contentPadding = std::nullopt, QWidget* parent = nullptr);

    // The scrolling box around the child.
    QScrollArea* contentBox() const { return m_box; }
    QWidget* child() const { return m_child; }
    QString title() const;
    // The title as shown, to name what the dialog's content holds by it.
    QLabel* titleLabel() const { return m_title; }
    QList<QWidget*> actions() const { return m_actions; }
    void setActions(const QList<QWidget*>& actions);

    // Sizes the content box for a view of `view`: as wide as the view less 40 (at most 300), at most as
    // high as the view less 40 (at most 500).
    void fitTo(QSize view);

signals:
    // The child asked for another size (a field that grew with its text): the dialog is to fit again.
    void contentChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLabel* m_title = nullptr;
    QScrollArea* m_box = nullptr;
    QWidget* m_child = nullptr;
    QHBoxLayout* m_actionRow = nullptr;
    QList<QWidget*> m_actions;
    QSize m_view;
};

// The modal layer of a dialog: centred over a dim, blurred barrier; fades and scales in over 150 ms and out
// over 75 ms; a tap outside dismisses it.
class DialogLayer final : public ModalLayer {
    Q_OBJECT
public:
    explicit DialogLayer(QWidget* dialog);

protected:
    void placeContent(qreal t) override;
    bool paintContentTransition(QPainter& painter, qreal t) override;
    void relayout() override;

private:
    QPixmap m_snapshot;
};

// Shows `dialog` (typically a CommonDialog) over the host and yields the value it is closed with, or none
// when it is dismissed or goes with its host.
QCoro::Task<std::optional<std::any>> showDialog(OverlayHost& host, QWidget* dialog);

template <typename T> QCoro::Task<std::optional<T>> showCommonDialog(OverlayHost& host, QWidget* dialog) {
    return resultAs<T>(showDialog(host, dialog));
}

// The standard confirmation dialog: true on confirm, false on cancel, none when dismissed.
QCoro::Task<std::optional<bool>> showConfirmDialog(OverlayHost& host, const QString& message,
                                                   const MessageOptions& options = {});

} // namespace velyn
