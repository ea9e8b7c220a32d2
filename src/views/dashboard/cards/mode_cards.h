#pragma once

#include "common/lifetime.h"
#include "common/notifier.h"
#include "enum/enums.h"
#include "theme/tavo_icons.h"
#include "widgets/accessibility/choices.h"

#include <QAbstractButton>
#include <QWidget>

#include <functional>
#include <vector>

class QCheckBox;

namespace velyn {

class DashboardCardServices;

namespace motion {
class AnimationController;
}

// One half of the mode card: an icon and a label, centred; selected, both in the accent colour on the
// tinted fill (the fill comes and goes over 200 ms). Read as a radio button, checked while selected.
class ModeButton final : public QAbstractButton, public AccessibleChoice {
    Q_OBJECT
public:
    static constexpr int kHeight = 40;

    ModeButton(IconBuilder icon, QWidget* parent = nullptr);

    void setSelected(bool selected);
    bool isSelected() const { return m_selected; }
    bool isChosen() const override { return m_selected; }
    // The fill's share now, 0 (none) to 1 (the tinted fill).
    qreal fillValue() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    IconBuilder m_icon;
    bool m_selected = false;
    motion::AnimationController* m_fill;
};

// The help mark of the mode and TUN cards: a question mark in a circle with a round touch area of radius
// 18; a tap opens the mode help sheet. Both cards have one of the same name, so each tells in its
// description which card it belongs to (`about`, read again at each language switch).
class ModeHelpButton final : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int kDiameter = 36;

    explicit ModeHelpButton(std::function<QString()> about, QWidget* parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override;
    void changeEvent(QEvent* event) override;

private:
    void retranslate();

    std::function<QString()> m_about;
};

// The choice between rule and global mode. The selection follows the configuration's mode wherever it is
// changed; in direct mode neither half is selected. A tap on either half (or Space or Return on it, the
// arrow keys moving between the two) asks the controller for that mode, also when it is already the mode.
class ProxyModeCard final : public QWidget {
    Q_OBJECT
public:
    explicit ProxyModeCard(DashboardCardServices& services, QWidget* parent = nullptr);
    ~ProxyModeCard() override;

    ModeButton* ruleButton() const { return m_rule; }
    ModeButton* globalButton() const { return m_global; }
    ModeHelpButton* helpButton() const { return m_help; }
    Mode mode() const { return m_mode; }

private:
    void showMode(Mode mode);
    void refreshTexts();

    DashboardCardServices& m_services;
    ModeButton* m_rule;
    ModeButton* m_global;
    ModeHelpButton* m_help;
    Mode m_mode = Mode::rule;
    Subscription m_config;
};

// The switch of the virtual network adapter: a tile with the rocket, the title and its state, the help
// mark and a switch that shows whether TUN is in force: wanted by the configuration and the core holding
// the rights it needs. Turning the switch asks the controller for the other state (a flip of the flag, or,
// while TUN is wanted without the rights, another request for them); the switch then follows what is in
// force, not the click.
class TunToggleCard final : public QWidget {
    Q_OBJECT
public:
    explicit TunToggleCard(DashboardCardServices& services, QWidget* parent = nullptr);
    ~TunToggleCard() override;

    // TUN in force, as the switch shows it.
    bool isInForce() const { return m_enabled; }
    QCheckBox* toggle() const { return m_switch; }
    ModeHelpButton* helpButton() const { return m_help; }
    QString titleText() const;
    QString stateText() const;

private:
    bool inForce() const;
    void follow();
    void showEnabled(bool enabled);

    DashboardCardServices& m_services;
    bool m_enabled = false;
    QWidget* m_tile;
    QWidget* m_texts;
    ModeHelpButton* m_help;
    QCheckBox* m_switch;
    Subscription m_config;
    Subscription m_realTun;
};

} // namespace velyn
