#pragma once

#include "common/completer.h"
#include "common/lifetime.h"

#include <QPixmap>
#include <QPointer>
#include <QWidget>

#include <any>
#include <optional>

namespace velyn {

class MessageBar;
class OverlayHost;
class StatusManager;
class NoticeLayer;

// One layer of the overlay: a pushed page or a modal layer (dialog or sheet). It ends with a result that its
// opener awaits: the value it was closed with, or none when dismissed. A layer destroyed before it could
// finish (its host went, its owner tore it down) gives none, so no opener is left waiting; an opener that
// may itself be gone by then checks its own lifetime after the wait, as everywhere.
class OverlayLayer : public QWidget {
    Q_OBJECT
public:
    enum class Kind { page, modal };

    explicit OverlayLayer(Kind kind, QWidget* parent = nullptr);
    ~OverlayLayer() override;

    Kind kind() const { return m_kind; }
    // Whether the layer shows a full page, whose app bar then offers the way back: every page layer, and a
    // modal layer that holds a page opened from inside a dialog or a sheet.
    virtual bool showsPage() const { return m_kind == Kind::page; }
    // Whether the layer now covers the whole view with its own opaque content (a page that has come in).
    virtual bool coversBelow() const { return false; }
    // The layer that holds `widget`, or none.
    static OverlayLayer* of(const QWidget* widget);

    // Closes with a value (none: dismissed). The closing transition runs first; the opener gets the value
    // once it is over. Later calls are ignored.
    void close(std::optional<std::any> value);
    void dismiss() { close(std::nullopt); }
    bool isClosing() const { return m_closing; }
    // Goes without a transition and without a value, even one it was closing with: hidden now, deleted
    // from the event loop (the call may come from inside it), and its opener then gets none.
    void discard();

    // A back request (Escape, the back button): dismisses unless the layer says otherwise.
    virtual void handleBack() { dismiss(); }

    // What the layer ends with.
    QCoro::Task<std::optional<std::any>> result() const { return m_result.future(); }

signals:
    void closingStarted();

protected:
    friend class OverlayHost;
    OverlayHost* host() const { return m_host; }
    // Called once the host has placed the layer: starts the opening transition.
    virtual void open() = 0;
    // Runs the closing transition and calls `done` at its end.
    virtual void runClosing(std::function<void()> done) = 0;
    // The host's size changed.
    virtual void relayout() {}

    void keyPressEvent(QKeyEvent* event) override;
    // Tab and Shift+Tab go round the layer's own controls: nothing behind a dialog, sheet or page is
    // reached while it is open.
    bool focusNextPrevChild(bool next) override;

    OwnerLifetime& lifetime() { return m_lifetime; }

    // Gives the focus to the layer's first control that takes it by Tab, when the layer itself holds it:
    // the layer covers the window, and a screen reader's user lands on a control, not on that expanse.
    // False when no control of it shows yet (a page under its transition) or it has none.
    bool focusFirstControl();

private:
    void finish();

    const Kind m_kind;
    OverlayHost* m_host = nullptr;
    // The control that had the focus when the layer opened: it gets the focus back when the layer goes.
    // Guarded: the opener may be deleted while the layer shows.
    QPointer<QWidget> m_opener;
    bool m_closing = false;
    bool m_finished = false;
    std::optional<std::any> m_value;
    Completer<std::optional<std::any>> m_result;
    OwnerLifetime m_lifetime; // last: ends first
};

// The layers over the root view, bottom to top: the pages pushed by the navigator, the modal layers (a
// barrier with a dialog or a sheet), the message bar at the bottom of the window and the in-app notices. It
// covers the view and follows its size; while nothing but a notice or the message bar shows it takes pointer
// input only where they are.
class OverlayHost final : public QWidget {
    Q_OBJECT
public:
    explicit OverlayHost(QWidget& view);
    ~OverlayHost() override;

    // The host over the view that holds `widget` (searching its ancestors and their direct children).
    static OverlayHost* of(const QWidget* widget);
    // The message bar at the bottom of the window that holds `widget`, if any: pages show their short
    // confirmations there, over whatever layer is open.
    static MessageBar* messageBarOf(const QWidget* widget);

    QWidget& view() const { return m_view; }
    // The narrow layout: a view at most 600 wide.
    bool isMobile() const;
    // The notices' distance from the top (the overlay top offset).
    double topOffset() const { return m_topOffset; }
    void setTopOffset(double offset);

    StatusManager& statusManager() const { return *m_status; }
    NoticeLayer& noticeLayer() const { return *m_notices; }
    // The window's message bar, over every page, dialog and sheet.
    MessageBar& messageBar() const { return *m_messageBar; }

    // Takes the layer, places it by its kind and opens it.
    void push(OverlayLayer* layer);
    // The layers from bottom to top, pages first; closing ones included.
    QList<OverlayLayer*> layers() const;
    // The top layer that is not closing, or none.
    OverlayLayer* topLayer() const;
    // Every page, dialog and sheet goes at once (`OverlayLayer::discard`): the history they were opened
    // in has been replaced. The notices stay.
    void discardLayers();

    // Whether the view and the pages under the top page are hidden: a page that has come in covers the
    // whole view, and what it covers is then hidden for real, so that neither a screen reader nor the
    // keyboard reaches it. It shows again as soon as that page starts to go.
    bool coversView() const { return !m_covered.isEmpty(); }
    // Looks again at what the pages cover: after a page came in or started to go.
    void updateCovered();

    // What is drawn below `layer` right now: the view and the layers under it (the notices left out), at
    // the view's size. Every layer under it when `layer` is none.
    QPixmap captureBelow(const OverlayLayer* layer) const;

signals:
    void resized(QSize size);
    void topOffsetChanged(double offset);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class OverlayLayer;
    void forget(OverlayLayer* layer);
    // After `gone` left the top: the focus goes back to the control that opened it when that control is
    // still there and in reach (under no other layer), else to the layer now on top.
    void returnFocusFrom(const OverlayLayer& gone);
    void restack();
    void updateInputRegion();

    QWidget& m_view;
    double m_topOffset = 0;
    QList<QPointer<OverlayLayer>> m_pages;
    QList<QPointer<OverlayLayer>> m_modals;
    QList<QPointer<QWidget>> m_covered; // hidden by this host while a page covers them
    StatusManager* m_status = nullptr;
    NoticeLayer* m_notices = nullptr;
    MessageBar* m_messageBar = nullptr;
};

// A layer's result as the type its opener expects: none when dismissed or when the value is of another type.
template <typename T> QCoro::Task<std::optional<T>> resultAs(QCoro::Task<std::optional<std::any>> task) {
    const std::optional<std::any> result = co_await std::move(task);
    if (!result || !result->has_value())
        co_return std::nullopt;
    if (const T* value = std::any_cast<T>(&*result))
        co_return *value;
    co_return std::nullopt;
}

// Closes the dialog, sheet or page that holds `widget` with a value (none: dismissed).
void closeWith(const QWidget* widget, std::optional<std::any> value);

} // namespace velyn
