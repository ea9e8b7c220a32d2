/*
 * Measures the memory of the process and the core in a cycle and shows the sum. Showing the card
 * arms a timer, which starts updateMemory through measureNow; updateMemory arms the timer again at
 * its end if the card is still shown. The result takes a detour: it is stored in the shared
 * memoryFigure, whose listener calls showFigure, so other cards on the same services follow too.
 * m_measuring marks the time when the timer has fired but the answers are still awaited.
 */
#include "figures/memory_info.h"

#include "common/detached.h"
#include "common/extensions.h"
#include "common/print.h"
#include "common/view_constants.h"
#include "figures/figure_line.h"
#include "figures/figure_services.h"
#include "l10n/app_localizations.h"
#include "quick/card_frame.h"
#include "quick/card_glyphs.h"
#include "theme/theme_manager.h"
#include "widgets/cards/common_card.h"
#include "widgets/cards/tooltip_text.h"
#include "widgets/ui_clock.h"

#include <QEvent>
#include <QVBoxLayout>

namespace velyn {

namespace {

constexpr qreal kUnitGap = 8;

} // namespace

MemoryInfo::MemoryInfo(FigureCardServices& services, QWidget* parent)
    : QWidget(parent)
    , m_services(services)
    , m_timer(new UiTimer(this)) {
    // Single shot, so the next interval starts only after a measurement has ended and a slow
    // answer cannot make two runs of the cycle overlap.
    m_timer->setSingleShot(true);
    connect(m_timer, &UiTimer::timeout, this, &MemoryInfo::measureNow);

    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    const QMarginsF insets = baseInfoEdgeInsets();
    column->setContentsMargins(int(insets.left()), 0, int(insets.right()), int(insets.bottom()));
    column->addStretch(1);
    m_figure = new FigureLine(FigureLine::UnitPlace::afterValue, kUnitGap, body);
    column->addWidget(m_figure);

    CommonCard::Options options;
    options.info = Info{appLocalizations().memoryInfo(), &card_glyphs::memory};
    // The lambda holds a reference to the services, so they have to outlive the card.
    options.onPressed = [&services] {
        // Nothing is shown for it; a failure is only logged.
        runDetached(services.requestGc(), QStringLiteral("memory card collect garbage"));
    };
    m_card = new CommonCard(body, std::move(options), this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_card);
    keepGridHeight(*this, 1);

    applyTheme();
    connect(&ThemeManager::instance(), &ThemeManager::changed, this, &MemoryInfo::applyTheme);
    m_watch = services.memoryFigure().listen([this](const qint64&, const qint64& next) { showFigure(next); });
    // Shows the figure already stored, without waiting for the next change.
    showFigure(services.memoryFigure().state());
}

MemoryInfo::~MemoryInfo() {
    // Ended before anything else goes, as a measurement may still be suspended and tests its watch
    // when it resumes.
    m_lifetime.end();
}

bool MemoryInfo::isPolling() const {
    return m_timer->isActive() || m_measuring;
}

void MemoryInfo::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    m_shown = true;
    // The first measurement follows the next frame; one already under way re-arms the cycle itself.
    if (!m_measuring && !m_timer->isActive())
        m_timer->start(std::chrono::milliseconds(0));
}

void MemoryInfo::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    m_shown = false;
    m_timer->stop();
}

void MemoryInfo::measureNow() {
    runDetached(updateMemory(), QStringLiteral("memory card"));
}

QCoro::Task<void> MemoryInfo::updateMemory() {
    // Taken before the first co_await, while the card surely exists. The card may be deleted
    // during each wait, so the watch is tested before a member is used again.
    const LifetimeWatch alive = m_lifetime.watch();
    m_measuring = true;
    std::optional<qint64> own;
    try {
        QCoro::Task<std::optional<qint64>> reading = m_services.processMemory();
        own = co_await std::move(reading);
    } catch (const std::exception& failure) {
        commonPrint().log(QStringLiteral("memory figure of the program: ") + QString::fromUtf8(failure.what()),
                          LogLevel::warning);
    }
    // Stands after the catch, so a failed reading passes through the check just as a successful
    // one does.
    alive.check();

    std::optional<qint64> core;
    // Without the process's own size the core is not even asked, since its figure alone would not
    // be the total.
    if (own) {
        try {
            QCoro::Task<std::optional<qint64>> asking = m_services.coreMemory();
            core = co_await std::move(asking);
        } catch (const std::exception& failure) {
            // The core's figure is missing this time: the program's own stands alone, as while disconnected.
            commonPrint().log(QStringLiteral("memory figure of the core: ") + QString::fromUtf8(failure.what()),
                              LogLevel::warning);
        }
        alive.check();
        // A process of 50,000,000 bytes and a core of 30,000,000 store 80,000,000; with no core
        // figure, 50,000,000 is stored.
        m_services.memoryFigure().setState(*own + core.value_or(0));
    }
    // Cleared before the timer is armed and also when the card is hidden; left set, it would keep
    // showEvent from starting the cycle again.
    m_measuring = false;
    if (m_shown)
        m_timer->start(kInterval);
}

void MemoryInfo::showFigure(qint64 bytes) {
    const TrafficShow shown = traffic(double(bytes));
    m_figure->setTexts(shown.value, shown.unit);
}

void MemoryInfo::applyTheme() {
    const TavoTheme& theme = currentTheme();
    const TextStyle style = theme.textTheme.bodyMedium.adjustSize(1).withColor(theme.scheme.onSurface).toLight();
    m_figure->setStyle(style, style);
    if (InfoHeader* header = m_card->header())
        header->title()->setText(appLocalizations().memoryInfo());
}

void MemoryInfo::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // The header's title is translated text set in applyTheme, so a new language goes the same way
    // as a new theme.
    if (event->type() == QEvent::LanguageChange)
        applyTheme();
}

} // namespace velyn

#include "moc_memory_info.cpp"
