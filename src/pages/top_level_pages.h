#pragma once

#include "widgets/motion/snapshot_transition.h"

#include <QPointer>
#include <QWidget>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QVBoxLayout;

namespace velyn {

enum class InvalidAccountReason { banned, expired };

// The root view's page host: one top-level page at a time (splash, welcome, home shell, invalid account),
// replaced with a fade; any descendant reaches it.
//
// Replacing a page is replacing the whole navigation history: there is no way back to the page that left,
// and every page, dialog and sheet opened over it on the overlay goes with it (their openers get none).
// The new page fades in over a still picture of the old one (the toolkit's page-transition time, 300 ms);
// the old page is hidden at once and deleted from the event loop, so a page may replace itself from its
// own handlers and coroutines (which check their lifetime after each wait, as everywhere).
class TopLevelPages : public QWidget {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds transitionDuration{300};

    struct Factories {
        std::function<QWidget*()> welcome;
        std::function<QWidget*()> home;
        std::function<QWidget*(InvalidAccountReason)> invalidAccount;
    };
    explicit TopLevelPages(Factories factories, QWidget* parent = nullptr);
    ~TopLevelPages() override;

    // The host that holds `descendant`; for a widget outside it (a page or dialog of the overlay over the
    // root view) the host in the same window. None when there is none.
    static TopLevelPages* of(const QWidget* descendant);

    void show(QWidget* page); // replaces the current page with a fade; the old one is deleted later
    void showWelcome();
    void showHome();
    void showInvalidAccount(InvalidAccountReason reason);
    QWidget* current() const;

    // The fade that is running, or none.
    motion::SnapshotTransition* transition() const { return m_transition; }

signals:
    void pageChanged(QWidget* page);

private:
    void settle();

    Factories m_factories;
    QVBoxLayout* m_layout;
    QPointer<QWidget> m_current;
    QPointer<motion::SnapshotTransition> m_transition;
    std::unique_ptr<motion::Concealment> m_concealment;
};

// "banned" or "expired".
QString invalidAccountReasonName(InvalidAccountReason reason);

} // namespace velyn
