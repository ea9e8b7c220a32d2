#pragma once

#include "common/lifetime.h"
#include "common/notifier.h"
#include "dashboard/cards/card_logic.h"
#include "theme/tavo_icons.h"

#include <QScrollArea>
#include <QWidget>

#include <QCoroTask>

#include <vector>

namespace velyn {

class DashboardCardServices;
class TavoCard;

class SpinnerTurn;

// The shop's "can't open" message, shown when the purchase address is not one the program opens.
QString purchaseAddressRefusedText();

// The network-detection card's content: the state of the public-address check (disconnected, connecting,
// detecting, timeout, connected) with the country flag and the address of the last result; a tap asks
// the controller for a new check.
class NetworkDetectionCard final : public QWidget {
    Q_OBJECT
public:
    explicit NetworkDetectionCard(DashboardCardServices& services, QWidget* parent = nullptr);
    ~NetworkDetectionCard() override;

    const NetworkCardState& state() const { return m_state; }
    bool isSpinning() const;
    // Asks for a new public-address check.
    void tap();

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();

    DashboardCardServices& m_services;
    NetworkCardState m_state;
    SpinnerTurn* m_spinner;
    std::vector<Subscription> m_subscriptions;
};

// The subscription card's content: the current profile's expiry as days left or its date, coloured by how
// near it is, and the renew line; a tap opens the purchase page.
class SubscriptionCard final : public QWidget {
    Q_OBJECT
public:
    explicit SubscriptionCard(DashboardCardServices& services, QWidget* parent = nullptr);
    ~SubscriptionCard() override;

    const ExpiryState& state() const { return m_state; }
    QString renewText() const;
    // Opens the purchase page; a purchase address that is not http(s) is refused with a message.
    QCoro::Task<void> openBuyPage();
    void tap();
    // Reads the expiry again against the present moment (the card does so by itself once a minute).
    void refresh();

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    DashboardCardServices& m_services;
    ExpiryState m_state;
    std::vector<Subscription> m_subscriptions;
    OwnerLifetime m_lifetime; // last: ends first
};

// A small card of the strip with a title, an icon in an accent colour and a value: the account card.
class InfoCard final : public QWidget {
    Q_OBJECT
public:
    InfoCard(QString title, IconBuilder icon, QColor accent, QWidget* parent = nullptr);

    void setTitle(QString title);
    void setValue(QString value);
    const QString& title() const { return m_title; }
    const QString& value() const { return m_value; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_title;
    IconBuilder m_icon;
    QColor m_accent;
    QString m_value;
};

// The horizontal strip of the three cards (network, subscription, account), 90 px high, scrolling sideways
// when the column is narrower than the strip.
class InfoCardsScroll final : public QScrollArea {
    Q_OBJECT
public:
    static constexpr int kHeight = 90;
    static constexpr int kGap = 12;
    static constexpr int kNetworkWidth = 180;
    static constexpr int kCardWidth = 160;

    explicit InfoCardsScroll(DashboardCardServices& services, QWidget* parent = nullptr);
    ~InfoCardsScroll() override;

    NetworkDetectionCard* networkCard() const { return m_network; }
    SubscriptionCard* subscriptionCard() const { return m_subscription; }
    InfoCard* accountCard() const { return m_account; }
    // The panels around them, in order.
    const std::vector<TavoCard*>& panels() const { return m_panels; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void wheelEvent(QWheelEvent* event) override;

private:
    void refreshAccount();

    DashboardCardServices& m_services;
    NetworkDetectionCard* m_network;
    SubscriptionCard* m_subscription;
    InfoCard* m_account;
    std::vector<TavoCard*> m_panels;
    std::vector<Subscription> m_subscriptions;
};

} // namespace velyn
