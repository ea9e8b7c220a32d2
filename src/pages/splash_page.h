#pragma once

#include "common/notifier.h"

#include <QPixmap>
#include <QWidget>

#include <chrono>
#include <vector>

namespace velyn {

class ScreenServices;
class UiTimer;

namespace motion {
class AnimationController;
}

// The first screen: the product's name with an entrance and a progress line while the start
// sequence runs. It leaves exactly once, replacing itself through `TopLevelPages`, for the welcome page,
// the home shell or the invalid-account view (by the sign-in and account state at that moment):
//   - 3 s after it was created, whatever the start-up is doing;
//   - 300 ms after `initProvider` turns true;
//   - when `initProvider` is already true as it is built: 300 ms after its first painted frame.
// Every trigger ends in `navigate`, which acts only once. It has no controls; it paints itself.
class SplashPage final : public QWidget {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds entranceDuration{1400};
    static constexpr std::chrono::milliseconds timeout{3000};
    static constexpr std::chrono::milliseconds readyDelay{300};
    // How far the centre group starts below its place.
    static constexpr qreal riseDistance = 18;

    static const QString topText;     // "ENCRYPTED  ·  MULTI-REGION"
    static const QString productName; // "Velyn"
    static const QString taglineLead; // "始终在线  "
    static const QString taglineEm;   // "稳定不掉线"
    static const QString bottomText;  // "正在准备安全通道"

    explicit SplashPage(ScreenServices& services, QWidget* parent = nullptr);
    ~SplashPage() override;

    // The entrance's clock (0..1) and its two derived values.
    qreal entranceValue() const;
    // Ease-out over 0.0..0.55 of the entrance: the opacity of all three groups.
    qreal fade() const;
    // Ease-out-cubic over 0.05..0.65: the centre group sits (1 − rise) × 18 px below its place.
    qreal rise() const;
    static qreal fadeAt(qreal entrance);
    static qreal riseAt(qreal entrance);

    bool hasNavigated() const { return m_navigated; }

    // `_onInitReady`: `navigate` 300 ms from now.
    void onInitReady();
    // `_navigate`: leaves for the page the state selects, once; nothing when the page is no longer the one
    // its host shows.
    void navigate();

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void sweepProgress();

    ScreenServices& m_services;
    motion::AnimationController* m_entrance;
    motion::AnimationController* m_progress;
    QWidget* m_progressElement; // the progress line in the accessibility tree
    UiTimer* m_timeout;
    QPixmap m_icon;
    bool m_navigated = false;
    bool m_readyAfterFirstFrame = false;
    std::vector<Subscription> m_subscriptions;
};

} // namespace velyn
