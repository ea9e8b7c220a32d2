#pragma once

#include "common/lifetime.h"
#include "common/notifier.h"
#include "enum/enums.h"

#include <QAbstractButton>
#include <QColor>
#include <QCoroTask>
#include <QPixmap>
#include <QWidget>

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

class QSpacerItem;

namespace velyn {

class BeneathPicture;
class DashboardActions;
class SpinnerTurn;

namespace motion {
class AnimationController;
}

// The state of the proxy core as the status dot shows it.
enum class DotState { off, connecting, running, on, warning, error };

// What the dot is computed from.
struct DotInputs {
    CoreStatus coreStatus = CoreStatus::disconnected;
    bool started = false;     // the proxy runs
    bool initialised = false; // start-up has finished
    bool hasProfile = false;  // a current profile exists
    int groupCount = 0;
};

// The first rule that matches: connecting; connected with a profile but no groups (the core could not read
// the configuration); connected and started; connected; disconnected after start-up; otherwise off.
DotState coreDotState(const DotInputs& inputs);

// How a state looks: its colour, whether and how fast it pulses (each way), and its glow.
struct DotAppearance {
    QColor color;
    std::optional<std::chrono::milliseconds> pulsePeriod; // none: steady
    bool glows = false;
};
DotAppearance dotAppearance(DotState state);

// The kernel-status dialog's title and text for a state, the number of groups and the core's last error.
struct KernelStatusText {
    QString title;
    QString text;
};
KernelStatusText kernelStatusText(DotState state, int groupCount, const std::optional<QString>& coreError);

// The small dot beside the product name: the state of the proxy core, pulsing while something is under
// way, explained in a dialog when tapped. An 8 px circle inside a 6 px tap margin.
class CoreStatusDot final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kDotSize = 8;
    static constexpr int kTapMargin = 6;

    explicit CoreStatusDot(std::shared_ptr<DashboardActions> actions, QWidget* parent = nullptr);
    ~CoreStatusDot() override;

    DotState state() const { return m_state; }
    // The pulse value, 0.4 to 1.0; 1.0 while steady.
    qreal pulse() const;
    bool isPulsing() const;
    std::chrono::milliseconds pulsePeriod() const;
    // The dialog the dot shows for the state it shows now.
    KernelStatusText statusText() const;

    // The tap: shows the kernel-status dialog.
    void showStatusDialog();

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    class StepPictures;

    void rebuild();
    void runPulse(bool forwards);
    // The glow and the dot at pulse strength `value`, over what `painter` already shows.
    void paintDot(QPainter& painter, qreal value) const;

    std::shared_ptr<DashboardActions> m_actions;
    motion::AnimationController* m_pulseController;
    BeneathPicture* m_beneath;
    std::unique_ptr<StepPictures> m_pictures;
    DotState m_state = DotState::off;
    std::chrono::milliseconds m_period{1500};
    bool m_pulseForwards = true;
    int m_pulseStep = -1; // the step of the pulse painted last
    int m_groupCount = 0;
    std::optional<QString> m_coreError;
    std::vector<Subscription> m_subscriptions;
};

// The header's refresh button: a refresh icon, or a spinning circle (and no taps) while the profiles load.
class HeaderRefreshButton final : public QAbstractButton {
    Q_OBJECT
public:
    explicit HeaderRefreshButton(QWidget* parent = nullptr);

    void setLoading(bool loading);
    bool isLoading() const { return m_loading; }

    QSize sizeHint() const override { return {36, 36}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_loading = false;
    SpinnerTurn* m_spinner;
};

// The dashboard's first card: the program's icon, its name and version, the core's status dot and the
// manual subscription refresh.
class HeaderView final : public QWidget {
    Q_OBJECT
public:
    static const QString productName;       // "Velyn"
    static const QString emptySubscription; // "订阅内容为空，请稍后重试"
    static const QString refreshedMessage;  // "订阅已刷新"

    explicit HeaderView(std::shared_ptr<DashboardActions> actions, QWidget* parent = nullptr);
    ~HeaderView() override;

    // "v" and the version, in capitals: V1.2.3.
    static QString versionLabel(const QString& version);

    CoreStatusDot* dot() const { return m_dot; }
    HeaderRefreshButton* refreshButton() const { return m_refresh; }
    QString versionText() const { return m_version; }

    // The refresh: downloads the subscription and keeps it, then asks for an IP check in every case.
    QCoro::Task<void> refresh();

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    static int nameWidth();

    std::shared_ptr<DashboardActions> m_actions;
    QString m_version;
    QSpacerItem* m_nameSpace = nullptr;
    QPixmap m_icon;
    CoreStatusDot* m_dot;
    HeaderRefreshButton* m_refresh;
    std::vector<Subscription> m_subscriptions;
    OwnerLifetime m_lifetime; // last: ends first
};

} // namespace velyn
