/*
 * Shows why an account cannot be used, offers a refresh, a main action and a sign-out, and leaves
 * for another top-level page once the state allows it. The refresh only changes the shared account
 * status; the view hears that change through its own subscription, updates the refresh button in
 * `rebuild()` and may then leave. Sign-out resets the same status and also asks to leave directly.
 * All ways out go through `leaveFor()`, which switches pages at most once. The refresh and
 * sign-out coroutines may outlast the view, so each takes a lifetime watch and a local reference
 * to the services before its first wait.
 */
#include "invalid_account_view.h"

#include "account/auth_service.h"
#include "account/web_links.h"
#include "common/detached.h"
#include "common/error_text.h"
#include "common/print.h"
#include "screen_services.h"
#include "state/account_providers.h"
#include "theme/color_ext.h"
#include "theme/theme_manager.h"
#include "theme/typography.h"
#include "widgets/busy_button.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace velyn {

namespace {

constexpr int kButtonHeight = 52;
constexpr int kTextButtonHeight = 44;
constexpr int kNoticeColumnWidth = 360;

// The badge: a tinted circle of 80 px with a 40 px icon in the reason's colour.
class InvalidAccountBadge final : public QWidget {
public:
    InvalidAccountBadge(InvalidAccountReason reason, QWidget* parent)
        : QWidget(parent)
        , m_reason(reason) {
        // The painting relies on this size: the 40 px icon box starts at 20, which leaves 20 px on
        // every side.
        setFixedSize(80, 80);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const bool expired = m_reason == InvalidAccountReason::expired;
        const QColor color(expired ? InvalidAccountView::kExpiredColor : InvalidAccountView::kBannedColor);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(withAlphaF(color, 0.12));
        painter.drawEllipse(QRectF(rect()));

        // The 40 px icon, drawn in strokes on a 24-unit grid like the program's other icons.
        const QRectF box(20, 20, 40, 40);
        // One grid unit is 40 / 24, about 1.67 px, so the pen of two units is about 3.3 px wide.
        const qreal unit = box.width() / 24;
        QPen pen(color, 2 * unit, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        // Maps grid coordinates to the widget: `at(12, 12)` gives 20 + 12 * 40 / 24 = 40 on both
        // axes, the badge's centre.
        const auto at = [&](qreal x, qreal y) {
            return QPointF(box.left() + x * unit, box.top() + y * unit);
        };
        if (expired) {
            // Timer off: a stopwatch (face, crown, hand) struck through.
            painter.drawEllipse(at(12, 13.5), 7.5 * unit, 7.5 * unit);
            painter.drawLine(at(9.5, 3), at(14.5, 3));
            painter.drawLine(at(12, 13.5), at(12, 9.5));
            painter.drawLine(at(3, 3), at(21, 21));
        } else {
            // Block: a circle with a bar across.
            painter.drawEllipse(at(12, 12), 9 * unit, 9 * unit);
            // The ends lie 6.4 units from the centre on each axis, about 9.05 along the diagonal,
            // so the bar just meets the circle of radius 9.
            painter.drawLine(at(5.6, 5.6), at(18.4, 18.4));
        }
    }

private:
    InvalidAccountReason m_reason;
};

// One of the view's full-width buttons: 52 px high, a text button 44, asking for the column's width.
BusyButton* actionButton(BusyButton::Kind kind, QColor color, QWidget* parent) {
    auto* button = new BusyButton(kind, color, kind == BusyButton::Kind::text ? kTextButtonHeight : kButtonHeight,
                                  parent);
    // The column is centred and therefore gets its preferred width rather than all the space. The
    // buttons' request is what widens it to its maximum when the texts are narrower.
    button->setPreferredWidth(kNoticeColumnWidth);
    return button;
}

} // namespace

// ---- The view
// -----------------------------------------------------------------------------------------------

InvalidAccountView::InvalidAccountView(ScreenServices& services, InvalidAccountReason reason, QWidget* parent)
    : QWidget(parent)
    , m_services(services)
    , m_reason(reason) {
    setObjectName(QStringLiteral("invalidAccount"));
    const bool expired = reason == InvalidAccountReason::expired;

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(24, 24, 24, 24);
    auto* column = new QWidget(this);
    column->setMaximumWidth(kNoticeColumnWidth);
    // Equal stretches above and below keep the column in the middle of the page's height.
    outer->addStretch(1);
    outer->addWidget(column, 0, Qt::AlignHCenter);
    outer->addStretch(1);

    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(new InvalidAccountBadge(reason, column), 0, Qt::AlignHCenter);
    layout->addSpacing(24);

    m_title = new QLabel(titleText(), column);
    m_title->setObjectName(QStringLiteral("title"));
    m_title->setAlignment(Qt::AlignCenter);
    m_title->setFont(TavoTypography::title2().font(ThemeManager::instance().textScale()));
    layout->addWidget(m_title);
    layout->addSpacing(12);

    m_body = new QLabel(bodyText(), column);
    m_body->setObjectName(QStringLiteral("body"));
    m_body->setAlignment(Qt::AlignCenter);
    m_body->setWordWrap(true);
    TextStyle bodyStyle;
    bodyStyle.size = 15;
    m_body->setFont(bodyStyle.font(ThemeManager::instance().textScale()));
    QPalette bodyPalette = m_body->palette();
    bodyPalette.setColor(QPalette::WindowText, QColor(kBodyColor));
    m_body->setPalette(bodyPalette);
    layout->addWidget(m_body);
    layout->addSpacing(32);

    m_refresh = actionButton(BusyButton::Kind::outlined, QColor(kBlue), column);
    m_refresh->setObjectName(QStringLiteral("refresh"));
    layout->addWidget(m_refresh);
    layout->addSpacing(12);

    m_main = actionButton(BusyButton::Kind::filled, QColor(kBlue), column);
    m_main->setObjectName(QStringLiteral("main"));
    m_main->setText(expired ? QStringLiteral("购买 / 续费套餐") : QStringLiteral("访问官网"));
    layout->addWidget(m_main);
    layout->addSpacing(8);

    m_logout = actionButton(BusyButton::Kind::text, QColor(kBannedColor), column);
    m_logout->setObjectName(QStringLiteral("logout"));
    m_logout->setText(QStringLiteral("退出登录"));
    layout->addWidget(m_logout);

    // A click handler cannot wait for a coroutine, so the task is started detached, with a name to
    // tell it by.
    connect(m_refresh, &QAbstractButton::clicked, this,
            [this] { runDetached(refreshStatus(), QStringLiteral("refresh account status")); });
    // The flag is captured by value, because the constructor's local is gone by the time of a
    // click. The button's label was chosen from the same flag, so label and action match.
    connect(m_main, &QAbstractButton::clicked, this, [this, expired] {
        if (expired)
            runDetached(m_services.openBuyPage(), QStringLiteral("openBuyPage"));
        else
            openWebsite();
    });
    connect(m_logout, &QAbstractButton::clicked, this,
            [this] { runDetached(logout(), QStringLiteral("logout")); });
    connect(&ThemeManager::instance(), &ThemeManager::changed, this, [this] {
        m_title->setFont(TavoTypography::title2().font(ThemeManager::instance().textScale()));
    });

    // `rebuild()` comes first because `onAccountStatus()` may leave the page. During a refresh
    // this runs while `m_refreshing` is still set, so the button stays busy until the coroutine's
    // own last `rebuild()`.
    m_subscriptions.push_back(m_services.accountStatus().listen([this](AccountStatus, AccountStatus next) {
        rebuild();
        onAccountStatus(next);
    }));
    m_subscriptions.push_back(
        m_services.authState().listen([this](AuthStatus, AuthStatus next) { onAuthState(next); }));

    // After the first frame: the proxy stops while the account cannot be used.
    QTimer::singleShot(0, this,
                       [this] { runDetached(m_services.stopProxy(), QStringLiteral("updateStatus")); });

    // Gives the refresh button its first text and state; it was created without a label.
    rebuild();
}

InvalidAccountView::~InvalidAccountView() = default;

QString InvalidAccountView::titleText() const {
    return m_reason == InvalidAccountReason::expired ? QStringLiteral("暂无可用套餐")
                                                     : QStringLiteral("账户已停用");
}

QString InvalidAccountView::bodyText() const {
    return m_reason == InvalidAccountReason::expired
               ? QStringLiteral("购买或续费套餐后即可使用，付款成功自动开通。")
               : QStringLiteral("该账户已被停用，如有疑问请联系客服。");
}

QString InvalidAccountView::refreshLabel() const {
    return QStringLiteral("刷新状态（还可刷新 %1 次）").arg(m_services.accountStatus().remainingRefreshes());
}

// Derives the whole refresh button from the remaining count and `m_refreshing`, so it can be
// called after a change to either. With 2 refreshes left and none running it is enabled; during a
// run it is disabled and busy but not faint; at 0 it is disabled and faint.
void InvalidAccountView::rebuild() {
    const int remaining = m_services.accountStatus().remainingRefreshes();
    m_refresh->setText(refreshLabel());
    m_refresh->setEnabled(!m_refreshing && remaining >= 1);
    m_refresh->setFaint(remaining == 0);
    m_refresh->setBusy(m_refreshing);
}

// Does nothing when the view is not among the top-level pages or another page is already current.
// `m_left` stays false in those cases, so a later call can still succeed.
void InvalidAccountView::leaveFor(bool home) {
    if (m_left)
        return;
    TopLevelPages* pages = TopLevelPages::of(this);
    if (!pages || pages->current() != this)
        return;
    // Set before the switch, so that a state change arriving during it cannot start a second one.
    m_left = true;
    if (home)
        pages->showHome();
    else
        pages->showWelcome();
}

void InvalidAccountView::onAccountStatus(AccountStatus status) {
    if (status != AccountStatus::normal)
        return;
    // The home shell only for a signed-in user; a reset after signing out leads to the welcome page.
    leaveFor(m_services.auth().status() == AuthStatus::authenticated);
}

// Hears a sign-out whatever caused it. If `logout()` did and the page was left from here, its own
// later call to `leaveFor()` returns at once.
void InvalidAccountView::onAuthState(AuthStatus status) {
    if (status == AuthStatus::unauthenticated)
        leaveFor(false);
}

// Spends one refresh, fetches the client's data and translates it into banned, normal or expired.
// There is no navigation here: a change to normal reaches `onAccountStatus()` through the
// subscription.
QCoro::Task<void> InvalidAccountView::refreshStatus() {
    // Taken while the view surely exists and kept in the coroutine's own frame, so it can still be
    // asked after the view has gone.
    const LifetimeWatch alive = m_lifetime.watch();
    ScreenServices& services = m_services;
    AccountStatusNotifier& status = services.accountStatus();
    // The button is disabled in these cases too, but this check is what keeps a second run from
    // starting and a refresh from being counted beyond the limit.
    if (m_refreshing || !status.canRefresh())
        co_return;
    m_refreshing = true;
    // Counted before the check, so that a refresh counts even when it fails.
    status.recordRefresh();
    // Shows the lowered count and the busy state before the wait begins.
    rebuild();
    try {
        const ClientInfo info = co_await services.auth().fetchClientInfo();
        alive.check();
        const std::optional<Json> sub = info.sub();
        // Each test guards the next, and only a literal false counts: {"enabled": false} is
        // disabled, while a missing key, a null or the number 0 is not and goes on to the
        // `active()` test.
        const bool disabled = sub && sub->is_object() && sub->contains("enabled") &&
                              (*sub)["enabled"].is_boolean() && !(*sub)["enabled"].get<bool>();
        // Tested before `active()`, so a disabled account ends up banned even if it still counts
        // as active.
        if (disabled) {
            status.setBanned();
        } else if (info.active()) {
            // Finished before the status turns normal, because that change can open the home
            // shell. If it throws, `setNormal()` is not reached.
            co_await services.refreshSubscriptionNow();
            alive.check();
            status.setNormal();
        } else {
            status.setExpired();
        }
    } catch (const SubscriptionException& error) {
        // A ban can also arrive as an error. Other codes leave the status as it was, with the
        // refresh already counted.
        if (error.code() == SubscriptionErrorCode::banned)
            status.setBanned();
    } catch (const std::exception& error) {
        // Dropped without a message: the lowered count is all the user sees.
        commonPrint().log(QStringLiteral("account refresh failed: ") + errorText(error));
    }
    // The wait may have outlasted the view, and a status change above may have replaced it. The
    // members below may be touched only while it lives.
    if (!alive.alive())
        co_return;
    m_refreshing = false;
    rebuild();
}

QCoro::Task<void> InvalidAccountView::logout() {
    const LifetimeWatch alive = m_lifetime.watch();
    // The services outlive the view: the account state is reset even when the view has gone meanwhile.
    ScreenServices& services = m_services;
    // A failed sign-out does not end the routine: the error is kept for the log line and the
    // status is reset all the same.
    std::exception_ptr failure;
    try {
        co_await services.auth().logout();
    } catch (...) {
        // The catch-all would also take in the exception that marks a vanished owner; that one is
        // passed on instead of being recorded as a failed sign-out.
        rethrowIfOwnerGone();
        failure = std::current_exception();
    }
    if (failure)
        commonPrint().log(QStringLiteral("logout failed: ") + errorText(failure), LogLevel::warning);
    // Signed out first, then normal again for the next sign-in: the home shell never shows on the way out.
    services.accountStatus().setNormal();
    // The reset above runs this view's listener, which may already have switched pages, so the
    // view is checked again before its members are used.
    if (!alive.alive())
        co_return;
    // When a listener has already left, `leaveFor()` does nothing. A user who is still
    // authenticated is not sent to the welcome page from here.
    if (services.auth().status() != AuthStatus::authenticated)
        leaveFor(false);
}

void InvalidAccountView::openWebsite() {
    runDetached(openSiteHome(), QStringLiteral("openSiteHome"));
}

} // namespace velyn

#include "moc_invalid_account_view.cpp"
