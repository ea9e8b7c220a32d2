/*
 * Shows the sign-in and the stored subscription as cards above a refresh button. The cards are
 * thrown away and built anew from the services at the end of construction and after each notice
 * from the profile list or the sign-in state. The button runs a coroutine that fetches the
 * subscription and then saves it; it does not touch the cards, which follow the profile list
 * instead. That coroutine can outlast the sheet, so after waiting it works on locals until it has
 * checked that the view still exists.
 */
#include "settings/profiles/profile_management_view.h"

#include "common/detached.h"
#include "widgets/accessibility/accessibility.h"
#include "common/error_text.h"
#include "settings/settings_widgets.h"
#include "state/profile_inputs.h"
#include "state/state_container.h"
#include "theme/theme_manager.h"
#include "theme/typography.h"
#include "widgets/scroll.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace velyn {

namespace {

using namespace settings_colors;

// A rounded card; `tint` fills it with the colour at 8 % and outlines it at 30 %.
class ProfileInfoCard final : public QWidget {
public:
    // Without a tint the card takes the page colour and a faint outline in the text colour.
    explicit ProfileInfoCard(std::optional<QColor> tint, QWidget* parent = nullptr)
        : QWidget(parent)
        , m_tint(tint) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // A 1 px pen is centred on the path, so the path lies half a pixel inside: for a 100 by 60
        // card the box is 99 by 59 and the outline is not cut at the edges.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        if (m_tint) {
            QColor fill = *m_tint;
            fill.setAlphaF(0.08f);
            QColor border = *m_tint;
            border.setAlphaF(0.3f);
            painter.setPen(QPen(border, 1));
            painter.setBrush(fill);
        } else {
            QColor border = currentTheme().text;
            border.setAlphaF(0.08f);
            painter.setPen(QPen(border, 1));
            painter.setBrush(currentTheme().page);
        }
        painter.drawRoundedRect(box, 14, 14);
    }

private:
    std::optional<QColor> m_tint;
};

QWidget* iconRow(SettingsIcon icon, QColor color, QWidget* texts, QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    layout->addWidget(new SettingsIconView(icon, color, 24, row), 0, Qt::AlignTop);
    // The layout makes `texts` a child of the row, so a caller may pass one that has no parent
    // yet.
    layout->addWidget(texts, 1);
    return row;
}

} // namespace

ProfileManagementView::ProfileManagementView(std::shared_ptr<const SettingsServices> services,
                                             DraggableSheetLayer*, QWidget* parent)
    : QWidget(parent)
    , m_services(std::move(services)) {
    setObjectName(QStringLiteral("profileManagement"));
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(20, 0, 20, 24);
    // In a wide window the sheet spans it; its content keeps to a readable column in the middle.
    keepCentredColumn(content, kSheetContentWidth, 20);
    column->setSpacing(0);
    column->addWidget(new SheetHandle(content));
    auto* heading = new QLabel(QStringLiteral("订阅"), content);
    markAsTitle(heading);
    heading->setTextFormat(Qt::PlainText);
    heading->setFont(TavoTypography::title3().font(ThemeManager::instance().textScale()));
    QPalette palette = heading->palette();
    palette.setColor(QPalette::WindowText, currentTheme().text);
    heading->setPalette(palette);
    heading->setContentsMargins(0, 8, 0, 16);
    column->addWidget(heading);

    // The cards have a host and a layout of their own, so that rebuildCards() can empty that
    // layout without touching the heading or the button.
    m_cardsHost = new QWidget(content);
    m_cards = new QVBoxLayout(m_cardsHost);
    m_cards->setContentsMargins(0, 0, 0, 0);
    m_cards->setSpacing(12);
    column->addWidget(m_cardsHost);
    column->addSpacing(20);

    m_refresh = sheetButton(BusyButton::Kind::filled, QColor(kBlue), 48, content);
    m_refresh->setObjectName(QStringLiteral("refresh"));
    // Busy, the spinner takes the icon's place.
    m_refresh->setLeadingIcon(settingsIconPainter(SettingsIcon::refresh));
    column->addWidget(m_refresh);
    column->addStretch(1);
    // Also gives the button its first text, so it has to come after m_refresh is created.
    setRefreshing(false);
    connect(m_refresh, &QAbstractButton::clicked, this,
            [this] { runDetached(refreshSubscription(), QStringLiteral("refresh the subscription")); });

    // The content scrolls; a drag on the sheet's free parts moves the sheet itself.
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setWidget(content);
    CommonScrollBar::install(*scroll);
    // After setWidget, which turns the content's own fill on: the sheet's colour shows through, as in every
    // sibling sheet.
    content->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scroll);

    // Both sources are optional; without them the cards stay as first built. The callbacks use
    // `this`, so the subscriptions are kept as members and go with the view.
    if (ProviderContainer* ref = m_services->ref)
        m_subscriptions.push_back(
            ref->listen(profilesProvider, [this](const QList<Profile>&, const QList<Profile>&) { rebuildCards(); }));
    if (m_services->authState)
        m_subscriptions.push_back(
            m_services->authState->listen([this](AuthStatus, AuthStatus) { rebuildCards(); }));
    rebuildCards();
}

ProfileManagementView::~ProfileManagementView() = default;

// Reads the date and clock time as the value holds them, without converting the time zone. Each
// padded part is filled with zeros to width 2, so 9:05 gives "09:05".
QString ProfileManagementView::formatDate(const QDateTime& time) {
    const QDate date = time.date();
    const QTime clock = time.time();
    const auto two = [](int n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); };
    return QString::number(date.year()) + u'-' + two(date.month()) + u'-' + two(date.day()) + u' ' +
           two(clock.hour()) + u':' + two(clock.minute());
}

void ProfileManagementView::rebuildCards() {
    // takeAt() hands over the layout item, which is deleted here, but deleting it leaves its
    // widget alive. The widget goes through deleteLater(), so an old card remains a child of
    // m_cardsHost until the event loop runs.
    while (QLayoutItem* item = m_cards->takeAt(0)) {
        if (QWidget* widget = item->widget())
            widget->deleteLater();
        delete item;
    }
    // The card it pointed to is on its way out. It stays null unless an email is found below, and
    // showsAccountCard() answers from it.
    m_account = nullptr;
    const TavoTheme& theme = currentTheme();

    const std::optional<QString> email = m_services->userEmail ? m_services->userEmail() : std::nullopt;
    if (email) {
        auto* card = new ProfileInfoCard(std::nullopt, m_cardsHost);
        card->setObjectName(QStringLiteral("accountCard"));
        auto* texts = new QWidget(card);
        auto* lines = new QVBoxLayout(texts);
        lines->setContentsMargins(0, 0, 0, 0);
        lines->setSpacing(2);
        QLabel* address = plainLabel(*email, 15, 500, theme.text, texts);
        address->setObjectName(QStringLiteral("email"));
        lines->addWidget(address);
        lines->addWidget(plainLabel(QStringLiteral("已登录"), 13, 400, QColor(kGreen), texts));
        auto* layout = new QVBoxLayout(card);
        layout->setContentsMargins(16, 14, 16, 14);
        layout->addWidget(iconRow(SettingsIcon::person, QColor(kBlue), texts, card));
        m_cards->addWidget(card);
        m_account = card;
    }

    // With no container the list counts as empty, which leads to the card for no subscription.
    const QList<Profile> profiles = m_services->ref ? m_services->ref->read(profilesProvider) : QList<Profile>{};
    // Has no parent yet because the card is chosen only below; iconRow() adopts it in both
    // branches.
    auto* texts = new QWidget;
    auto* lines = new QVBoxLayout(texts);
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(2);
    ProfileInfoCard* card = nullptr;
    if (profiles.isEmpty()) {
        card = new ProfileInfoCard(std::nullopt, m_cardsHost);
        lines->addWidget(plainLabel(QStringLiteral("还没有订阅"), 15, 500, theme.text, texts));
        lines->addWidget(plainLabel(QStringLiteral("点击刷新获取节点"), 13, 400, theme.muted, texts));
        auto* layout = new QVBoxLayout(card);
        layout->setContentsMargins(16, 14, 16, 14);
        layout->addWidget(iconRow(SettingsIcon::cloudOff, QColor(kGrey), texts, card));
    } else {
        // Only the first profile is shown, and its being stored is all that selects this card.
        const Profile& profile = profiles.first();
        card = new ProfileInfoCard(QColor(kBlue), m_cardsHost);
        lines->addWidget(plainLabel(QStringLiteral("订阅有效"), 15, 600, theme.text, texts));
        // The label and the update time are lines of their own, each left out when the profile has
        // none.
        if (!profile.label.isEmpty())
            lines->addWidget(plainLabel(profile.label, 13, 400, theme.text, texts));
        if (profile.lastUpdateDate)
            lines->addWidget(plainLabel(QStringLiteral("更新于：") + formatDate(*profile.lastUpdateDate), 13, 400,
                                        theme.muted, texts));
        auto* layout = new QVBoxLayout(card);
        layout->setContentsMargins(16, 14, 16, 14);
        layout->addWidget(iconRow(SettingsIcon::checkCircle, QColor(kGreen), texts, card));
    }
    card->setObjectName(QStringLiteral("subscriptionCard"));
    m_cards->addWidget(card);
}

QStringList ProfileManagementView::shownTexts() const {
    QStringList texts;
    // Walks the layout rather than the children of m_cardsHost, so cards replaced by a rebuild but
    // not yet deleted are not counted.
    for (int i = 0; i < m_cards->count(); ++i) {
        QWidget* card = m_cards->itemAt(i)->widget();
        if (!card)
            continue;
        // Visibility is asked relative to this view, so the texts are also found while the view
        // itself is not on screen.
        for (const QLabel* label : card->findChildren<QLabel*>())
            if (label->isVisibleTo(this))
                texts << label->text();
    }
    return texts;
}

// The flag, the busy look and the text change together here, so the guard in refreshSubscription()
// always agrees with what the button shows.
void ProfileManagementView::setRefreshing(bool refreshing) {
    m_refreshing = refreshing;
    m_refresh->setBusy(refreshing);
    m_refresh->setText(refreshing ? QStringLiteral("正在刷新…") : QStringLiteral("刷新订阅"));
}

QCoro::Task<void> ProfileManagementView::refreshSubscription() {
    // Nothing suspends between this test and setRefreshing(true), so a second click during a
    // refresh ends here.
    if (m_refreshing)
        co_return;
    // Taken before the first co_await, while the view surely exists; it is asked again once the
    // waiting is over.
    const LifetimeWatch alive = m_lifetime.watch();
    // The services outlive the sheet: a refresh whose sheet closed runs on to its end, silently.
    const std::shared_ptr<const SettingsServices> services = m_services;
    setRefreshing(true);
    std::optional<QString> failureText;
    try {
        // Thrown inside the try, so services that are not set end in the same failure message as
        // an empty answer.
        if (!services->fetchSubscription || !services->saveSubscription)
            throw UserFacingError(QStringLiteral("订阅内容为空，请稍后重试"));
        QCoro::Task<std::optional<SubscriptionResponse>> fetching = services->fetchSubscription();
        const std::optional<SubscriptionResponse> response = co_await std::move(fetching);
        // An empty answer is refused before saving, so it never replaces the stored profile.
        if (!response || response->content.isEmpty())
            throw UserFacingError(QStringLiteral("订阅内容为空，请稍后重试"));
        QCoro::Task<void> saving = services->saveSubscription(*response);
        co_await std::move(saving);
    } catch (const SubscriptionException& error) {
        failureText = error.message();
    } catch (...) {
        // Comes before the error is put into words, so that whatever it rethrows leaves the
        // coroutine and is not reported as a failed refresh.
        rethrowIfOwnerGone();
        failureText = zhError(std::current_exception());
    }
    // The view may have been destroyed during either wait. No member may be used after the first
    // co_await until this test has passed; the services are reached through the local copy.
    if (!alive.alive())
        co_return;
    if (services->showBottomMessage) {
        if (failureText)
            services->showBottomMessage(QStringLiteral("刷新失败：") + *failureText, kConfirmationTime);
        else
            services->showBottomMessage(QStringLiteral("订阅已刷新"), kConfirmationTime);
    }
    // Reached after success and after a reported failure alike. Without it the button would stay
    // busy and the guard at the top would turn away each later refresh.
    setRefreshing(false);
}

} // namespace velyn

#include "moc_profile_management_view.cpp"
