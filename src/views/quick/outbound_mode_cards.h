#pragma once

#include "common/lifetime.h"
#include "common/notifier.h"
#include "enum/enums.h"
#include "widgets/tab_bar/common_tab_bar.h"

#include <QColor>
#include <QWidget>

#include <QCoroTask>

#include <array>

class QLabel;

namespace velyn {

class CommonCard;
class ListItem;
class QuickCardServices;
class RadioGroup;

// The name a mode is shown by: the catalogue's message named after it ("Rule", "Global", "Direct").
QString modeLabel(Mode mode);

// The outbound mode as three radio rows (rule, global, direct) under the header "Outbound mode"; two
// grid rows high. Tapping a row or its radio changes the mode through the controller; pressing the
// selected radio again changes nothing. The card itself does not react to a press.
class OutboundMode final : public QWidget {
    Q_OBJECT
public:
    explicit OutboundMode(QuickCardServices& services, QWidget* parent = nullptr);
    ~OutboundMode() override;

    CommonCard* card() const { return m_card; }
    RadioGroup* group() const { return m_group; }
    ListItem* row(Mode mode) const { return m_rows[size_t(enumIndex(mode))]; }
    // The mode the radios show.
    std::optional<Mode> shownMode() const;

protected:
    void changeEvent(QEvent* event) override;

private:
    void showMode(Mode mode);
    QCoro::Task<void> choose(Mode mode);
    void applyStyle();

    QuickCardServices& m_services;
    CommonCard* m_card;
    RadioGroup* m_group;
    std::array<ListItem*, enumCount<Mode>()> m_rows{};
    std::array<QLabel*, enumCount<Mode>()> m_labels{};
    // Set while the card moves the radios itself, so that the group's report is not taken for a choice.
    bool m_showing = false;
    Subscription m_watch;
    OwnerLifetime m_lifetime; // last: ends first
};

// The outbound mode as a sliding segmented control over a strip in the mode's colour; one grid row high,
// without header and without a press action.
class OutboundModeV2 final : public QWidget {
    Q_OBJECT
public:
    explicit OutboundModeV2(QuickCardServices& services, QWidget* parent = nullptr);
    ~OutboundModeV2() override;

    // The thumb's and the strip's colour of a mode in the theme in effect.
    static QColor modeColor(Mode mode);
    // The selected segment's label colour of a mode (`_getTextColor`).
    static QColor textColor(Mode mode);

    CommonCard* card() const { return m_card; }
    CommonTabBar<Mode>* tabBar() const { return m_tabBar; }
    Mode mode() const { return m_mode; }
    // The strip's colour now: the mode's colour at half opacity.
    QColor stripColor() const;

protected:
    void changeEvent(QEvent* event) override;

private:
    class Body;

    void showMode(Mode mode);
    void applySegments();
    QCoro::Task<void> choose(Mode mode);

    QuickCardServices& m_services;
    Mode m_mode = Mode::rule;
    CommonCard* m_card;
    Body* m_body;
    CommonTabBar<Mode>* m_tabBar;
    Subscription m_watch;
    OwnerLifetime m_lifetime; // last: ends first
};

} // namespace velyn
