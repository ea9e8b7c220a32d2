#pragma once

#include "common/notifier.h"

#include <QObject>
#include <QSize>

#include <functional>
#include <vector>

class QWidget;

namespace velyn {

class ProviderContainer;

// The root view's theme layer: keeps ThemeManager on the theme mode and text scale of the settings (and on
// the platform's brightness while the mode follows the system), and reports the view's size whenever the
// view is resized.
class ThemeLayer final : public QObject {
    Q_OBJECT
public:
    ThemeLayer(ProviderContainer& ref, QWidget& view, std::function<void(QSize)> reportViewSize);
    ~ThemeLayer() override;

    // Reports the view's present size now (after the receiver became ready, say).
    void reportViewSize();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void sync();

    ProviderContainer& m_ref;
    QWidget& m_view;
    std::function<void(QSize)> m_reportViewSize;
    std::vector<Subscription> m_subscriptions;
};

} // namespace velyn
