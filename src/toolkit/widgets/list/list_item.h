#pragma once

#include "common/lifetime.h"

#include <QLabel>
#include <QMargins>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QHBoxLayout;
class QVBoxLayout;

namespace velyn {

class ListItem;
class OpenContainer;

// What a row does: the plain delegate runs the row's own tap action; the other kinds (delegates.h) add a
// radio or a switch and open dialogs or pages. Delegates are immutable; a row changes its behaviour by taking
// a new one.
class Delegate : public std::enable_shared_from_this<Delegate> {
public:
    virtual ~Delegate() = default;
    // The view put before the text instead of the row's own leading view, or none.
    virtual QWidget* buildLeading() const { return nullptr; }
    // The view put after the text, or none.
    virtual QWidget* buildTrailing() const { return nullptr; }
    // A tap on the row.
    virtual void tap(ListItem& row) const;
};

struct ListItemOptions {
    QWidget* leading = nullptr;
    QWidget* title = nullptr; // see ListItem::titleText
    QWidget* subtitle = nullptr;
    QMargins padding;
    std::optional<int> horizontalTitleGap;
    int minVerticalPadding;
    std::optional<int> minTileHeight;
    // Run by a tap when the delegate is the plain one.
    std::function<void()> onTap;

    ListItemOptions();
};

// One row of a settings page or an option list: leading view, title, subtitle and, for a switch, the switch
// at its end. What a tap does is decided by its delegate.
class ListItem final : public QWidget {
    Q_OBJECT
public:
    using Options = ListItemOptions;

    explicit ListItem(Options options, std::shared_ptr<const Delegate> delegate = nullptr,
                      QWidget* parent = nullptr);
    ~ListItem() override;

    // The row's title and subtitle texts, plain, in the row's styles.
    static QLabel* titleText(const QString& text);
    static QLabel* subtitleText(const QString& text);

    const std::shared_ptr<const Delegate>& delegate() const { return m_delegate; }
    // Takes a new delegate (the value behind a switch or a radio changed): the row's controls follow it.
    void setDelegate(std::shared_ptr<const Delegate> delegate);

    // What a tap on the row does.
    void tap();
    // The row's own tap action, as the plain delegate runs it.
    void runOnTap() const;

    QWidget* leading() const { return m_leadingShown; }
    QWidget* trailing() const { return m_trailing; }
    // The container that grows the row into its page, for a row that opens one.
    OpenContainer* openContainer() const { return m_container; }
    // The row's content: the closed face of its container.
    QWidget* tile() const { return m_tile; }

    // Ends with the row: work it started (a dialog, a page) checks it before reporting back.
    const OwnerLifetime& lifetime() const { return m_lifetime; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void applyDelegate();
    void placeInContainer(bool wanted);
    void applyTheme();

    Options m_options;
    std::shared_ptr<const Delegate> m_delegate;
    QVBoxLayout* m_outer;
    QWidget* m_tile;
    QHBoxLayout* m_row;
    QWidget* m_texts;
    QWidget* m_leadingShown = nullptr;
    QWidget* m_delegateLeading = nullptr;
    QWidget* m_trailing = nullptr;
    OpenContainer* m_container = nullptr;
    bool m_hovered = false;
    bool m_pressed = false;
    OwnerLifetime m_lifetime; // last: ends first
};

} // namespace velyn
