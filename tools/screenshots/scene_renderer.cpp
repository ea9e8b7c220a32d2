#include "scene_renderer.h"

#include "l10n/app_localizations.h"
#include "theme/theme_manager.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QTimeZone>

namespace velyn::screenshots {

namespace {

MessageLocale localeOf(SceneLanguage language) {
    if (language == SceneLanguage::zh)
        return {QStringLiteral("zh"), std::nullopt, QStringLiteral("CN")};
    return {QStringLiteral("en"), std::nullopt, std::nullopt};
}

// Lets what the widget posted to itself on showing (layout requests, polish, zero-delay timers) run, without
// entering an event loop. A field growing to its text climbs the layouts of its dialog one posted request a
// level, so the rounds cover the deepest nesting of a scene.
void settle(ManualUiClock& clock) {
    for (int round = 0; round < 10; ++round) {
        QCoreApplication::sendPostedEvents();
        clock.advance(std::chrono::milliseconds(0));
    }
}

} // namespace

qint64 SceneEnvironment::frozenMillis() {
    return QDateTime(QDate(2025, 5, 20), QTime(9, 41), QTimeZone::utc()).toMSecsSinceEpoch();
}

SceneEnvironment::SceneEnvironment(const SceneVariant& variant)
    : m_previousTheme(ThemeManager::instance().theme())
    , m_previousMotion(motion::enabled())
    , m_wallClock(ManualClock::atMillis(frozenMillis()))
    , m_wallClockInUse(m_wallClock) {
    motion::setEnabled(false);
    ThemeManager::instance().setTheme(variant.theme == SceneTheme::dark ? TavoTheme::dark()
                                                                        : TavoTheme::light());
    AppLocalizations::load(localeOf(variant.language));
}

SceneEnvironment::~SceneEnvironment() {
    ThemeManager::instance().setTheme(m_previousTheme);
    motion::setEnabled(m_previousMotion);
}

bool visitScene(const Scene& scene, const SceneVariant& variant, const std::function<void(QWidget& root)>& visit) {
    SceneEnvironment environment(variant);
    SceneContext context{variant, variant.size(), environment.clock(), {}};
    bool built = false;
    {
        const std::unique_ptr<QWidget> root = scene.build(context);
        if (root) {
            built = true;
            root->setAttribute(Qt::WA_DontShowOnScreen);
            root->resize(context.size);
            root->show();
            settle(environment.clock());
            if (context.afterShown) {
                context.afterShown(*root);
                settle(environment.clock());
            }
            visit(*root);
        }
    }
    // Whatever the scene left for deletion goes while the toolkit's clock it may have used still exists.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return built;
}

QImage renderScene(const Scene& scene, const SceneVariant& variant) {
    QImage image;
    visitScene(scene, variant, [&image](QWidget& root) { image = root.grab().toImage(); });
    return image;
}

} // namespace velyn::screenshots
