#include "settings/profiles/raw_subscription_source_view.h"

#include "common/detached.h"
#include "l10n/app_localizations.h"
#include "settings/settings_widgets.h"
#include "state/derived_providers.h"
#include "state/state_container.h"
#include "theme/tavo_style.h"
#include "theme/theme_manager.h"
#include "widgets/accessibility/accessibility.h"
#include "widgets/cards/common_circle_loading.h"
#include "widgets/scaffold/common_scaffold.h"
#include "widgets/scroll.h"

#include <QFontDatabase>
#include <QLabel>
#include <QStackedWidget>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextEdit>
#include <QVBoxLayout>

namespace velyn {

namespace {

// Lines 1.4 times the face's height apart.
constexpr int kLineHeightPercent = 140;

} // namespace

RawSubscriptionSourceView::RawSubscriptionSourceView(std::shared_ptr<const SettingsServices> services,
                                                     QWidget* parent)
    : QWidget(parent)
    , m_services(std::move(services))
    , m_body(new QStackedWidget) {
    setObjectName(QStringLiteral("rawSubscriptionSource"));
    m_loading = new QWidget(m_body);
    auto* loadingLayout = new QVBoxLayout(m_loading);
    loadingLayout->addStretch(1);
    loadingLayout->addWidget(new CommonCircleLoading(m_loading), 0, Qt::AlignCenter);
    loadingLayout->addStretch(1);
    m_body->addWidget(m_loading);

    // A rich-text document only for its line height (the plain one lays lines out tight); it only ever
    // holds plain text.
    m_text = new QTextEdit(m_body);
    m_text->setObjectName(QStringLiteral("rawText"));
    // Read by the page's title: the text is the subscription's source.
    setAccessibleNameFollowingLanguage(m_text, [] { return appLocalizations().rawSubscriptionSource(); });
    m_text->setAcceptRichText(false);
    m_text->setReadOnly(true);
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_text->setFrameShape(QFrame::NoFrame);
    // Text on the page, not an input: the style leaves it bare and it keeps the page's margins.
    m_text->setProperty(TavoStyle::bareEditorProperty, true);
    m_text->setLineWrapMode(QTextEdit::WidgetWidth);
    CommonScrollBar::install(*m_text);
    QFont mono(QStringLiteral("monospace"));
    mono.setFamilies({QStringLiteral("monospace"), QStringLiteral("Menlo"), QStringLiteral("Consolas"),
                      QStringLiteral("Courier")});
    mono.setStyleHint(QFont::Monospace);
    mono.setPixelSize(qRound(12 * ThemeManager::instance().textScale()));
    m_text->setFont(mono);
    // The text lies on the page itself, with room around it.
    m_text->document()->setDocumentMargin(16);
    QPalette textPalette = m_text->palette();
    textPalette.setColor(QPalette::Base, Qt::transparent);
    textPalette.setColor(QPalette::Text, currentTheme().text);
    m_text->setPalette(textPalette);
    m_text->viewport()->setAutoFillBackground(false);
    m_body->addWidget(m_text);

    m_empty = plainLabel(appLocalizations().rawSubscriptionSourceEmpty(), 15, 400, currentTheme().muted, m_body);
    m_empty->setObjectName(QStringLiteral("rawEmpty"));
    m_empty->setAlignment(Qt::AlignCenter);
    m_body->addWidget(m_empty);

    auto* page = new BaseScaffold(appLocalizations().rawSubscriptionSource(), {}, m_body, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(page);

    if (ProviderContainer* ref = m_services->ref) {
        // Read anew for every current profile, the first one included.
        m_subscription = ref->watch(currentProfileProvider, [this](const std::optional<Profile>& profile) {
            runDetached(read(profile), QStringLiteral("read the raw subscription"));
        });
    } else {
        runDetached(read(std::nullopt), QStringLiteral("read the raw subscription"));
    }
}

RawSubscriptionSourceView::~RawSubscriptionSourceView() = default;

RawSubscriptionSourceView::Showing RawSubscriptionSourceView::showing() const {
    if (m_body->currentWidget() == m_text)
        return Showing::text;
    if (m_body->currentWidget() == m_empty)
        return Showing::empty;
    return Showing::loading;
}

QString RawSubscriptionSourceView::shownText() const {
    return m_text->toPlainText();
}

QCoro::Task<void> RawSubscriptionSourceView::read(std::optional<Profile> profile) {
    const LifetimeWatch alive = m_lifetime.watch();
    const quint64 generation = ++m_generation;
    m_body->setCurrentWidget(m_loading);
    QString text;
    if (profile && m_services->readProfileText) {
        try {
            QCoro::Task<QString> reading = m_services->readProfileText(*profile);
            text = co_await std::move(reading);
        } catch (...) {
            rethrowIfOwnerGone();
            // A failed read shows like an empty file.
            text.clear();
        }
    }
    alive.check();
    // Only the newest read shows: an older one that finishes late is dropped.
    if (generation != m_generation)
        co_return;
    if (text.isEmpty()) {
        m_body->setCurrentWidget(m_empty);
        co_return;
    }
    m_text->setPlainText(text);
    QTextBlockFormat lines;
    lines.setLineHeight(kLineHeightPercent, QTextBlockFormat::ProportionalHeight);
    QTextCursor whole(m_text->document());
    whole.select(QTextCursor::Document);
    whole.mergeBlockFormat(lines);
    m_body->setCurrentWidget(m_text);
}

} // namespace velyn

#include "moc_raw_subscription_source_view.cpp"
