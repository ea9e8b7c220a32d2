#pragma once

#include "common/lifetime.h"
#include "common/notifier.h"
#include "widgets/cards/icon_glyph.h"
#include "widgets/sheets.h"

#include <QCoroTask>
#include <QWidget>

#include <functional>

class QCheckBox;

namespace velyn {

class CommonCard;
class ProviderContainer;
class QuickCardServices;
class TooltipText;

// Builds one row of an option sheet.
using SheetRowBuilder = std::function<QWidget*(ProviderContainer& ref)>;

// The body of a quick-option sheet: the sheet's frame with the title and one untitled section of the rows,
// in order.
AdaptiveSheetScaffold* buildQuickOptionSheet(SheetType type, ProviderContainer& ref, const QString& title,
                                             const QList<SheetRowBuilder>& rows);

// A quick-option card, one grid row high: the topic's icon and title, the label "Options" and a switch for
// the topic's main setting. Tapping the card anywhere but on the switch opens a sheet (a bottom sheet in
// the narrow layout, else a side sheet) with the topic's setting rows. The card holds no state: the switch
// follows the setting wherever it changes.
class QuickOptionCard : public QWidget {
    Q_OBJECT
public:
    ~QuickOptionCard() override;

    CommonCard* card() const { return m_card; }
    QCheckBox* toggle() const { return m_switch; }
    TooltipText* optionsLabel() const { return m_options; }
    QString title() const;
    QString sheetTitle() const { return title(); }

    // What a tap does: opens the sheet and waits until it closes.
    QCoro::Task<void> openSheet();

protected:
    struct Topic {
        std::function<QString()> title; // read again when the language changes
        IconGlyph icon;
        std::function<bool(ProviderContainer&)> read;
        std::function<void(ProviderContainer&, bool)> write;
        // Subscribes `changed` to the provider that holds the setting.
        std::function<Subscription(ProviderContainer&, std::function<void()> changed)> watch;
        QList<SheetRowBuilder> rows;
    };

    QuickOptionCard(QuickCardServices& services, Topic topic, QWidget* parent);

    void changeEvent(QEvent* event) override;

private:
    void showValue();
    void retranslate();

    QuickCardServices& m_services;
    Topic m_topic;
    CommonCard* m_card;
    TooltipText* m_options;
    QCheckBox* m_switch;
    Subscription m_watch;
    OwnerLifetime m_lifetime; // last: ends first
};

// TUN on or off (`ClashConfig.tun.enable`); its sheet: TUN, automatic system DNS and the network stack.
class TUNButton final : public QuickOptionCard {
    Q_OBJECT
public:
    explicit TUNButton(QuickCardServices& services, QWidget* parent = nullptr);
};

// The system proxy on or off (`NetworkProps.systemProxy`); its sheet: the system proxy and its bypass list.
class SystemProxyButton final : public QuickOptionCard {
    Q_OBJECT
public:
    explicit SystemProxyButton(QuickCardServices& services, QWidget* parent = nullptr);
};

// VPN on or off (`VpnProps.enable`, only stored on this platform); its sheet: VPN, its system proxy and the
// network stack.
class VpnButton final : public QuickOptionCard {
    Q_OBJECT
public:
    explicit VpnButton(QuickCardServices& services, QWidget* parent = nullptr);
};

} // namespace velyn
