#pragma once

#include "common/lifetime.h"
#include "common/notifier.h"
#include "models/view_state.h"

#include <QAbstractButton>
#include <QWidget>

#include <QCoroTask>

#include <optional>

class QLabel;

namespace velyn {

class CommonCard;
class FigureCardServices;
class InfoHeader;
class TooltipText;

namespace motion {
class FadeThroughBox;
}

// What an address line shows.
enum class AddressLineState { loading, address, noNetwork, timeout };

// The machine's local network address: a loading indicator while it is being found, "No network" when
// the machine has none, else the address. One grid row high; a press does nothing.
class IntranetIP final : public QWidget {
    Q_OBJECT
public:
    explicit IntranetIP(FigureCardServices& services, QWidget* parent = nullptr);
    ~IntranetIP() override;

    CommonCard* card() const { return m_card; }
    AddressLineState lineState() const { return m_state; }
    // The text the line shows (empty while loading).
    QString lineText() const;
    motion::FadeThroughBox* line() const { return m_line; }

protected:
    void changeEvent(QEvent* event) override;

private:
    void showAddress(const std::optional<QString>& address);
    void applyTheme();

    FigureCardServices& m_services;
    std::optional<QString> m_address;
    AddressLineState m_state = AddressLineState::loading;
    CommonCard* m_card;
    motion::FadeThroughBox* m_line;
    Subscription m_watch;
};

// The small square info button of the detection card.
class InfoButton final : public QAbstractButton {
    Q_OBJECT
public:
    explicit InfoButton(QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The public address found by the automatic check, with its country's flag, and a note on where the
// figure comes from; one grid row high, without header and without a press action. The line shows the
// address once known, a loading indicator while a check runs, else "timeout".
class PublicIP final : public QWidget {
    Q_OBJECT
public:
    static constexpr QRgb kTimeoutColor = 0xFFF44336;

    explicit PublicIP(FigureCardServices& services, QWidget* parent = nullptr);
    ~PublicIP() override;

    CommonCard* card() const { return m_card; }
    AddressLineState lineState() const { return m_state; }
    QString lineText() const;
    // The flag shown in the header, or none while no address is known (the check icon shows then).
    std::optional<QString> flagText() const;
    InfoButton* infoButton() const { return m_info; }
    TooltipText* title() const { return m_title; }
    motion::FadeThroughBox* line() const { return m_line; }

    // What the info button does: the note on the data's source, with only a confirm button.
    QCoro::Task<void> showDetectionTip();

protected:
    void changeEvent(QEvent* event) override;

private:
    class Badge;

    void showState(const NetworkDetectionState& state);
    void applyTheme();

    FigureCardServices& m_services;
    NetworkDetectionState m_detection;
    AddressLineState m_state = AddressLineState::loading;
    CommonCard* m_card;
    Badge* m_badge;
    TooltipText* m_title;
    InfoButton* m_info;
    motion::FadeThroughBox* m_line;
    Subscription m_watch;
    OwnerLifetime m_lifetime; // last: ends first
};

} // namespace velyn
