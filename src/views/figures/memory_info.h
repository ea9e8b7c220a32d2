#pragma once

#include "common/lifetime.h"
#include "common/notifier.h"

#include <QWidget>

#include <QCoroTask>

#include <chrono>

namespace velyn {

class CommonCard;
class FigureCardServices;
class FigureLine;
class UiTimer;

// The memory the program and the core take together, measured every 2 s while the card is shown; one
// grid row high. Pressing the card asks the core to collect its garbage.
//
// The figure is shared by every card made with the same services, so a card shown anew starts from the
// last measurement. Measuring runs only while the card is shown: hiding it stops the timer, and a
// measurement under way then still stores its figure but arms no timer. A measurement that fails does not
// stop the cycle: without the process's own size the figure stays as it was, and a core that does not
// answer counts as one that is not connected (the program's own size alone).
class MemoryInfo final : public QWidget {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kInterval{2000};

    explicit MemoryInfo(FigureCardServices& services, QWidget* parent = nullptr);
    ~MemoryInfo() override;

    CommonCard* card() const { return m_card; }
    FigureLine* figure() const { return m_figure; }
    // The cycle is armed: a measurement is due or under way.
    bool isPolling() const;

    // One measurement (`_updateMemory`): the process's size, plus the core's while it is connected.
    QCoro::Task<void> updateMemory();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void showFigure(qint64 bytes);
    void applyTheme();
    void measureNow();

    FigureCardServices& m_services;
    CommonCard* m_card;
    FigureLine* m_figure;
    UiTimer* m_timer;
    bool m_shown = false;
    bool m_measuring = false;
    Subscription m_watch;
    OwnerLifetime m_lifetime; // last: ends first
};

} // namespace velyn
