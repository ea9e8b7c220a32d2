#pragma once

#include <QPointer>
#include <QWidget>

#include <chrono>
#include <functional>
#include <memory>

class QScrollArea;
class QVBoxLayout;

namespace velyn {

class ConnectionButton;
class DashboardActions;
class HeaderView;
class NodeSelectionCard;

namespace motion {
class EntranceBox;
}

// The cards of the dashboard's column that are built elsewhere, one factory each. A slot without a
// factory (or whose factory yields none) keeps its place with a neutral placeholder card.
struct DashboardSlots {
    std::function<QWidget*()> notices;        // NoticesCarousel
    std::function<QWidget*()> nodeUpdateTime; // NodeUpdateTimeBar
    std::function<QWidget*()> proxyMode;      // ProxyModeCard
    std::function<QWidget*()> tunToggle;      // TunToggleCard
    std::function<QWidget*()> infoCards;      // InfoCardsScroll
    std::function<QWidget*()> statistics;     // StatisticsView
    std::function<QWidget*()> connectionLog;  // ConnectionLogButton
    // Opens the node selector over the dashboard (the node card's tap); given the card that was tapped.
    std::function<void(QWidget& from)> openNodeSelector;
    // What the factories' cards use, kept by the view until its cards are gone.
    std::shared_ptr<void> keepAlive;
};

// A stand-in card of a given height, in the dashboard's card style, for a slot whose card is not there.
class DashboardPlaceholderCard final : public QWidget {
    Q_OBJECT
public:
    DashboardPlaceholderCard(const QString& name, int height, QWidget* parent = nullptr);
};

// The dashboard tab: one scrolling column of cards in a fixed order, each entering with a staggered fade
// and slide, ending with 80 px of free space, and the connect button floating 20 px from the lower right
// corner above it (the column's corner, in a window wider than the column).
class TavoDashboardView final : public QWidget {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kStagger{80};
    static constexpr int kEndSpace = 80;
    static constexpr int kButtonInset = 20;
    // Between the window's sides and the column.
    static constexpr int kColumnSideMargin = 8;
    static constexpr int kMaxColumnWidth = 640;

    TavoDashboardView(std::shared_ptr<DashboardActions> actions, DashboardSlots parts,
                      QWidget* parent = nullptr);
    ~TavoDashboardView() override;

    HeaderView* header() const { return m_header; }
    NodeSelectionCard* nodeCard() const { return m_nodeCard; }
    ConnectionButton* connectButton() const { return m_button; }
    QScrollArea* scrollArea() const { return m_scroll; }
    // The column's entries in order, each in its entrance box.
    const QList<motion::EntranceBox*>& entries() const { return m_entries; }
    motion::EntranceBox* buttonEntrance() const { return m_buttonBox; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void addEntry(QWidget* card, int staggerSteps);
    void placeButton();

    std::shared_ptr<DashboardActions> m_actions;
    std::shared_ptr<void> m_keepAlive;
    QScrollArea* m_scroll;
    QVBoxLayout* m_column;
    QList<motion::EntranceBox*> m_entries;
    HeaderView* m_header = nullptr;
    NodeSelectionCard* m_nodeCard = nullptr;
    ConnectionButton* m_button = nullptr;
    motion::EntranceBox* m_buttonBox = nullptr;
    QPointer<QWidget> m_backdrop;
};

} // namespace velyn
