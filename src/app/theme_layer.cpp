/*
 * Feeds the theme from two watched values, the theme settings and the system brightness, and
 * passes on the size of one view. A change of either value leads to the same sync, which reads
 * both again.
 */
#include "theme_layer.h"

#include "state/app_state_providers.h"
#include "state/settings_providers.h"
#include "theme/theme_manager.h"

#include <QEvent>
#include <QWidget>

namespace velyn {

ThemeLayer::ThemeLayer(ProviderContainer& ref, QWidget& view, std::function<void(QSize)> reportViewSize)
    : m_ref(ref)
    , m_view(view)
    , m_reportViewSize(std::move(reportViewSize)) {
    m_subscriptions.push_back(
        ref.listen(themeSettingProvider, [this](const ThemeProps&, const ThemeProps&) { sync(); }));
    m_subscriptions.push_back(
        ref.listen(systemBrightnessProvider, [this](const Brightness&, const Brightness&) { sync(); }));
    // Applies the current values once, without waiting for a first change.
    sync();
    view.installEventFilter(this);
}

ThemeLayer::~ThemeLayer() {
    // The view is held by reference and used here, so it must still exist when this object is
    // destroyed.
    m_view.removeEventFilter(this);
}

void ThemeLayer::sync() {
    const ThemeProps settings = m_ref.read(themeSettingProvider);
    const Brightness brightness = resolveBrightness(settings.themeMode, m_ref.read(systemBrightnessProvider));
    ThemeManager::instance().apply(brightness, resolveTextScale(settings.textScale));
}

void ThemeLayer::reportViewSize() {
    m_reportViewSize(m_view.size());
}

bool ThemeLayer::eventFilter(QObject* watched, QEvent* event) {
    // Qt sends the resize event after the geometry has changed, so m_view.size() is already the
    // new size. The event is only observed and continues to the view.
    if (watched == &m_view && event->type() == QEvent::Resize)
        reportViewSize();
    return QObject::eventFilter(watched, event);
}

} // namespace velyn

#include "moc_theme_layer.cpp"
