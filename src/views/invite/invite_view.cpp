/*
 * Shows the invitation programme from one JSON document and lets the user share the link and ask
 * for a withdrawal. load fetches the document into m_data, buildProgramme turns it into a new tree
 * of cards, and showBody picks the loading, error, closed or programme body from m_data, m_error
 * and m_loading. The card builders read m_data without checking it, so they may run only once it
 * is set. Waiting coroutines hold a lifetime watch and must consult it before they touch the view
 * again. A submitted withdrawal ends in a new load, which brings the cards up to date.
 */
#include "invite/invite_view.h"

#include "common/detached.h"
#include "common/error_text.h"
#include "shop/shop_values.h"
#include "shop/shop_widgets.h"
#include "theme/tavo_style.h"
#include "theme/theme_manager.h"
#include "widgets/accessibility/choice_group_box.h"
#include "widgets/accessibility/choices.h"
#include "widgets/common_dialog.h"
#include "widgets/message_bar.h"
#include "widgets/overlay_button.h"
#include "widgets/overlay_host.h"
#include "widgets/scroll.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace velyn {

using namespace shop;

namespace {

constexpr int kContentWidth = 640;
// A pull past the top of this many wheel units (two notches) reloads.
constexpr qreal kPullToReload = 240;

QColor accent() {
    return QColor::fromRgba(InviteView::kAccent);
}

// The colour is fixed when the label is made. Labels built from theme colours therefore don't
// follow a theme change by themselves; the view rebuilds the programme for that.
QLabel* textLabel(const QString& text, qreal size, int weight, const QColor& color, QWidget* parent) {
    QLabel* label = plainLabel(text, parent);
    label->setFont(shopFont(size, weight));
    setTextColor(label, color);
    return label;
}

// Runs from corner to corner of the given box, so a 22 px step circle shows the same full sweep of
// colours as the wide hero.
QLinearGradient heroGradient(const QRectF& box) {
    QLinearGradient gradient(box.topLeft(), box.bottomRight());
    gradient.setColorAt(0, QColor::fromRgba(InviteView::kGradientFrom));
    gradient.setColorAt(1, QColor::fromRgba(InviteView::kGradientTo));
    return gradient;
}

// The frame of the statistics, tiers, how-to and history cards.
class InviteCard final : public QWidget {
public:
    explicit InviteCard(QWidget* parent)
        : QWidget(parent) {
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(16, 16, 16, 16);
        column->setSpacing(10);
    }
    // The cast holds because the constructor installs a QVBoxLayout; giving the card another kind
    // of layout would break it.
    QVBoxLayout* column() const { return static_cast<QVBoxLayout*>(layout()); }

protected:
    void paintEvent(QPaintEvent*) override {
        const TavoTheme& theme = currentTheme();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(theme.isDark() ? QColor::fromRgba(0xFF1A1F29) : QColor(Qt::white));
        painter.setPen(QPen(QColor::fromRgba(theme.isDark() ? 0xFF262D3A : 0xFFE3E8EF), 1));
        // A 1 px pen is centred on its path, so the half-pixel inset keeps the whole border inside
        // the widget: in a card 100 wide the left line covers 0 to 1 and the right one 99 to 100.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
    }
};

// A box painted in one fill with rounded corners: the hero's gradient, the banner's tint, a tier cell.
class FilledBox final : public QWidget {
public:
    enum class Fill { gradient, tint, plain };
    // The colour counts only for tint and plain, which paint alike; the gradient brings its own
    // colours, so its callers pass an empty one.
    FilledBox(Fill fill, QColor colour, qreal radius, QWidget* parent)
        : QWidget(parent)
        , m_fill(fill)
        , m_colour(colour)
        , m_radius(radius) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        const QRectF box(rect());
        if (m_fill == Fill::gradient)
            painter.setBrush(heroGradient(box));
        else
            painter.setBrush(m_colour);
        painter.drawRoundedRect(box, m_radius, m_radius);
    }

private:
    Fill m_fill;
    QColor m_colour;
    qreal m_radius;
};

// An icon as a widget of fixed square size, so that a layout can place it beside text.
class IconLabel final : public QWidget {
public:
    IconLabel(ShopIcon icon, QColor colour, int size, QWidget* parent)
        : QWidget(parent)
        , m_icon(icon)
        , m_colour(colour) {
        setFixedSize(size, size);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        paintShopIcon(painter, m_icon, QRectF(rect()), m_colour);
    }

private:
    ShopIcon m_icon;
    QColor m_colour;
};

// A step's number in a small gradient circle.
class StepNumber final : public QWidget {
public:
    StepNumber(int number, QWidget* parent)
        : QWidget(parent)
        , m_number(number) {
        setFixedSize(22, 22);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(heroGradient(QRectF(rect())));
        painter.drawEllipse(QRectF(rect()));
        painter.setPen(Qt::white);
        painter.setFont(shopFont(12, 700));
        painter.drawText(QRectF(rect()), Qt::AlignCenter, QString::number(m_number));
    }

private:
    int m_number;
};

// The copy button beside the link: a round white-tinted button with the copy icon.
class CopyButton final : public QAbstractButton {
public:
    explicit CopyButton(QWidget* parent)
        : QAbstractButton(parent) {
        setFixedSize(36, 36);
        setCursor(Qt::PointingHandCursor);
        setToolTip(QStringLiteral("复制链接"));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(withAlpha(Qt::white, underMouse() ? 0.32 : 0.22));
        painter.drawRoundedRect(QRectF(rect()), 10, 10);
        // An 18 px icon with 9 px on each side fills the 36 px button; a new button size needs a
        // new rectangle here.
        paintShopIcon(painter, ShopIcon::copy, QRectF(9, 9, 18, 18), Qt::white);
    }
};

// A figure as the reply gives it, or `empty` when the reply leaves it out, so a card never shows a blank.
QString textOr(const Json& stats, const char* key, const QString& empty) {
    const QString text = textAt(stats, key);
    return text.isEmpty() ? empty : text;
}

// A "pending" of "3.50" stays "3.50", and a missing one reads "0.00". The currency sign is left to
// the caller.
QString moneyOr(const Json& stats, const char* key) {
    return textOr(stats, key, QStringLiteral("0.00"));
}

QString countOr(const Json& stats, const char* key) {
    return textOr(stats, key, QStringLiteral("0"));
}

} // namespace

// ---- The withdrawal dialog's form -------------------------------------------------------------------------

WithdrawForm::WithdrawForm(double available, const QStringList& methods, QWidget* parent)
    : QWidget(parent) {
    const TavoTheme& theme = currentTheme();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    // One text serves the label and the field, so both show the same figure: 12.5 gives "12.50" in
    // each.
    const QString availableText = QString::number(available, 'f', 2);
    m_amountLabel = textLabel(QStringLiteral("金额（可提现 ¥") + availableText + QStringLiteral("）"), 13,
                              500, theme.text, this);
    column->addWidget(m_amountLabel);
    // Starts with the whole available amount, so submitting the form unchanged asks for all of it.
    m_amount = new QLineEdit(availableText, this);
    m_amount->setObjectName(QStringLiteral("withdrawAmount"));
    m_amountLabel->setBuddy(m_amount);
    // A hint for on-screen keyboards, not a validator: the field still accepts other characters,
    // and request hands on what was typed.
    m_amount->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    // The currency belongs to the value: it shows inside the field, before the amount.
    m_amount->setProperty(TavoStyle::prefixProperty, QStringLiteral("¥"));
    column->addWidget(m_amount);
    column->addSpacing(6);

    m_method = new QComboBox(this);
    m_method->setObjectName(QStringLiteral("withdrawMethod"));
    m_method->addItems(methods);
    // With no methods the box has no current entry, and request then gives an empty method.
    m_method->setCurrentIndex(methods.isEmpty() ? -1 : 0);
    // No label shows above the box (its value says enough to the eye); a screen reader still needs to
    // hear what the value is, not only the value.
    m_method->setAccessibleName(QStringLiteral("提现方式"));
    column->addWidget(m_method);
    column->addSpacing(6);

    QLabel* accountLabel = textLabel(QStringLiteral("收款账号"), 13, 500, theme.text, this);
    column->addWidget(accountLabel);
    m_account = new QLineEdit(this);
    m_account->setObjectName(QStringLiteral("withdrawAccount"));
    // Named by its label; the placeholder's example is its description.
    accountLabel->setBuddy(m_account);
    m_account->setPlaceholderText(QStringLiteral("USDT 地址 / 支付宝账号+姓名"));
    m_account->setAccessibleDescription(m_account->placeholderText());
    column->addWidget(m_account);
}

QString WithdrawForm::amountLabel() const {
    return m_amountLabel->text();
}

// Takes the fields as they are at the moment of the call, with outer spaces removed from the
// amount and the account. The currency sign is a property of the field and not part of its text,
// so the amount comes without it. No value is checked here.
WithdrawRequest WithdrawForm::request() const {
    return {m_amount->text().trimmed(), m_method->currentIndex() >= 0 ? m_method->currentText() : QString(),
            m_account->text().trimmed()};
}

// ---- The page -------------------------------------------------------------------------------------------

InviteView::InviteView(InviteServices services, QWidget* parent)
    : QWidget(parent)
    , m_services(std::move(services)) {
    setObjectName(QStringLiteral("invite"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // The stack holds all four bodies from the start. showBody selects them by pointer, so the
    // order in which they are added carries no meaning.
    m_stack = new QStackedWidget(this);
    outer->addWidget(m_stack);

    m_loadingBody = loadingBody(accent());
    m_stack->addWidget(m_loadingBody);

    // The error body's retry goes through the same load as the first fetch.
    const ErrorBody error = errorBody(accent(), [this] { runDetached(load(), QStringLiteral("invite")); });
    m_errorBody = error.body;
    m_errorText = error.text;
    m_stack->addWidget(m_errorBody);

    // Created without a parent, like the programme's scroll area below; adding them to the stack
    // gives them their owner.
    m_closedBody = new QWidget;
    auto* closedLayout = new QVBoxLayout(m_closedBody);
    QLabel* closed = plainLabel(QStringLiteral("邀请活动暂未开放，敬请期待"), m_closedBody);
    closed->setObjectName(QStringLiteral("closedText"));
    closed->setFont(shopFont(15));
    closedLayout->addWidget(closed, 0, Qt::AlignCenter);
    m_stack->addWidget(m_closedBody);

    m_programme = new QScrollArea;
    m_programme->setObjectName(QStringLiteral("programme"));
    m_programme->setFrameShape(QFrame::NoFrame);
    m_programme->setWidgetResizable(true);
    CommonScrollBar::install(*m_programme);
    m_programme->viewport()->setAutoFillBackground(false);
    // Wheel events over the content arrive at the viewport and not at this widget, so the pull
    // that reloads has to be watched there.
    m_programme->viewport()->installEventFilter(this);
    m_stack->addWidget(m_programme);

    // The programme's labels took their colours when they were built, so a new theme needs new
    // cards. showBody then recolours the text of the closed or error body.
    connect(&ThemeManager::instance(), &ThemeManager::changed, this, [this] {
        if (m_data)
            buildProgramme();
        showBody();
    });
    showBody();
    runDetached(load(), QStringLiteral("invite"));
}

InviteView::~InviteView() {
    // Ended before the members are destroyed, so a coroutine that resumes later learns from its
    // watch that the view is gone.
    m_lifetime.end();
}

// Gives a text the backend may override. A missing key, a value that is not a string and a string
// of mere spaces all give the fallback. An accepted value comes back untrimmed, so " Hi " keeps
// its spaces. Without a document the fallback is used as well.
QString InviteView::text(const char* key, const QString& fallback) const {
    if (!m_data)
        return fallback;
    const Json texts = objectAt(*m_data, "texts");
    const auto found = texts.find(key);
    if (found != texts.end() && found->is_string()) {
        const QString value = fromStd(found->get_ref<const std::string&>());
        if (!value.trimmed().isEmpty())
            return value;
    }
    return fallback;
}

// A share text from the reply is used exactly as given; the link is appended to the built-in
// sentence only.
QString InviteView::shareText() const {
    const QString link = m_data ? textAt(*m_data, "link") : QString();
    return text(
        "share",
        QStringLiteral("我在用「Velyn」翻墙加速，节点多、速度稳，手机电脑都能用。用我的邀请链接注册购买：") +
            link);
}

// The reply's steps replace the built-in ones as a whole, never one by one. Entries that are blank
// or not strings are dropped: ["A", "", 3] gives just "A". When nothing usable is left, the three
// standard steps appear, the last with the reply's hold time, so a hold_days of 7 reads "佣金冻结 7
// 天后到账".
QStringList InviteView::steps() const {
    QStringList out;
    const Json texts = m_data ? objectAt(*m_data, "texts") : Json::object();
    const auto given = texts.find("steps");
    if (given != texts.end() && given->is_array()) {
        for (const Json& step : *given)
            if (step.is_string() && !fromStd(step.get_ref<const std::string&>()).trimmed().isEmpty())
                out << fromStd(step.get_ref<const std::string&>());
    }
    if (!out.isEmpty())
        return out;
    const QString holdDays = m_data ? textAt(*m_data, "hold_days") : QString();
    return {QStringLiteral("复制邀请链接或文案，发到微信、QQ、TG 群或朋友圈"),
            QStringLiteral("好友打开链接注册（30 天内注册都算你的），首次付款后佣金自动记到你名下"),
            QStringLiteral("佣金冻结 ") + holdDays +
                QStringLiteral(" 天后到账，可以提现，也可以买套餐时直接抵扣")};
}

// Each line packs three fields with '|' between them: description, signed amount and status.
// history splits them again, so the two methods must agree on the separator and the order.
// Commissions come first with a plus, then withdrawals with a minus; the two groups are not merged
// by date.
QStringList InviteView::historyLines() const {
    QStringList lines;
    if (!m_data)
        return lines;
    for (const Json& record : objectsAt(*m_data, "records"))
        lines << monthDay(record, m_services.zone) + QStringLiteral("  ") + textAt(record, "email") + '|' +
                     QStringLiteral("+¥") + textAt(record, "amount") + '|' + textAt(record, "status");
    for (const Json& withdrawal : objectsAt(*m_data, "withdrawals"))
        lines << monthDay(withdrawal, m_services.zone) + QStringLiteral("  提现 · ") +
                     textAt(withdrawal, "method") + '|' + QStringLiteral("-¥") +
                     textAt(withdrawal, "amount") + '|' + textAt(withdrawal, "status");
    return lines;
}

// Reads the message bar of the overlay host this view belongs to. Without a bar the text is empty,
// and toast likewise shows nothing.
QString InviteView::shownMessage() const {
    const MessageBar* bar = OverlayHost::messageBarOf(this);
    return bar ? bar->shownText() : QString();
}

QStringList InviteView::waitingMessages() const {
    const MessageBar* bar = OverlayHost::messageBarOf(this);
    return bar ? bar->waiting() : QStringList();
}

// ---- Loading ----------------------------------------------------------------------------------------------

QCoro::Task<void> InviteView::load() {
    // One load at a time: a retry, a pull or the reload after a withdrawal is dropped while
    // another is under way. The flag is set before the first wait, so no second request can slip
    // in between.
    if (m_loading)
        co_return;
    const LifetimeWatch alive = m_lifetime.watch();
    m_loading = true;
    // Clearing the old error first makes a retry switch from the error body back to the loading
    // one. If there is already a document, the programme stays in view and its spinner shows the
    // work.
    m_error.reset();
    showBody();
    std::optional<Json> reply;
    std::optional<QString> failure;
    try {
        // Named locals live in the coroutine's frame, so they stay valid for as long as the
        // request is awaited.
        const QByteArray method("GET");
        const QString path = QStringLiteral("/invite");
        const std::optional<Json> body;
        reply = co_await m_services.api(method, path, body);
    } catch (const std::exception& error) {
        failure = errorText(error);
    }
    // Nothing of the view may be touched before this check, since the tab can be destroyed while
    // the request runs.
    if (!alive.alive())
        co_return;
    if (reply) {
        // The document is replaced only by a reply. After a failed reload the earlier one remains,
        // and showBody goes on showing it.
        m_data = std::move(reply);
        buildProgramme();
    }
    if (failure)
        m_error = failure->isEmpty() ? QStringLiteral("出错了，请稍后重试") : *failure;
    // Lowered after the rebuild, which still sees a load in progress and shows the new hero
    // spinner; the showBody that follows hides it. Without that call the spinner would stay on.
    m_loading = false;
    showBody();
}

// Brings the page in line with the state, and must be called after each change of m_data, m_error
// or m_loading. A document outranks an error, so a failed reload doesn't take the programme away.
// With neither, the loading body shows. bodyChanged goes out on every call, even if the body stays
// the same.
void InviteView::showBody() {
    const QColor muted = mutedColor(currentTheme());
    if (m_heroSpinner)
        m_heroSpinner->setVisible(m_loading);
    // Hides only: the pull itself shows this spinner, so a load started in another way doesn't
    // bring it up.
    if (m_pullSpinner && !m_loading)
        m_pullSpinner->hide();
    QWidget* body = m_loadingBody;
    if (m_data) {
        if (isTrueAt(*m_data, "enabled")) {
            body = m_programme;
        } else {
            QLabel* closed = m_closedBody->findChild<QLabel*>(QStringLiteral("closedText"));
            // Coloured each time it is shown, because this label outlives theme changes while the
            // programme's labels are made anew.
            setTextColor(closed, muted);
            body = m_closedBody;
        }
    } else if (m_error) {
        m_errorText->setText(*m_error);
        setTextColor(m_errorText, muted);
        body = m_errorBody;
    }
    m_stack->setCurrentWidget(body);
    emit bodyChanged();
}

// ---- The programme
// --------------------------------------------------------------------------------------------

void InviteView::buildProgramme() {
    // Kept because replacing the content would otherwise lose the reader's place on each reload or
    // theme change.
    const int scrolled = m_programme->verticalScrollBar()->value();
    auto* centred = new QWidget;
    auto* centring = new QHBoxLayout(centred);
    centring->setContentsMargins(16, 12, 16, 24);
    auto* content = new QWidget(centred);
    // The content grows up to this width and then stays centred. In a viewport 1000 wide the side
    // margins leave 968, so the content takes 640 and 164 remain free on each side of it.
    content->setMaximumWidth(kContentWidth);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);
    m_pullSpinner = shopSpinner(22, accent(), 2.5, content);
    // A hidden widget takes no room in the layout, so the cards start at the top until a pull
    // shows the spinner.
    m_pullSpinner->hide();
    column->addWidget(m_pullSpinner, 0, Qt::AlignHCenter);
    // The notice and the history return null when they have nothing to show, and are then left out
    // without a gap.
    if (QWidget* banner = notice(content))
        column->addWidget(banner);
    column->addWidget(hero(content));
    column->addWidget(stats(content));
    column->addWidget(tiers(content));
    column->addWidget(howTo(content));
    if (QWidget* records = history(content))
        column->addWidget(records);
    column->addStretch(1);
    centring->addWidget(content, 1, Qt::AlignTop);
    // From here on the widgets of the previous tree are gone, so both spinner pointers have to
    // refer to the new tree by now; the steps above have set them.
    m_programme->setWidget(centred); // the old content goes with it
    m_programme->verticalScrollBar()->setValue(scrolled);
}

QWidget* InviteView::notice(QWidget* parent) {
    // The empty fallback means that the banner exists only if the reply carries a text for it.
    const QString banner = text("notice", QString());
    if (banner.isEmpty())
        return nullptr;
    auto* box = new FilledBox(FilledBox::Fill::tint, withAlpha(accent(), 0.1), 12, parent);
    box->setObjectName(QStringLiteral("notice"));
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(14, 10, 14, 10);
    row->setSpacing(10);
    row->addWidget(new IconLabel(ShopIcon::megaphone, accent(), 18, box), 0, Qt::AlignTop);
    QLabel* label = textLabel(banner, 13, 500, accent(), box);
    label->setObjectName(QStringLiteral("noticeText"));
    label->setWordWrap(true);
    row->addWidget(label, 1);
    return box;
}

QWidget* InviteView::hero(QWidget* parent) {
    // A reference is enough while building. The click handlers read m_data again instead of
    // keeping this reference, because a reload replaces the document.
    const Json& document = *m_data;
    auto* box = new FilledBox(FilledBox::Fill::gradient, {}, 18, parent);
    box->setObjectName(QStringLiteral("hero"));
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(20, 18, 20, 18);
    column->setSpacing(10);

    auto* heading = new QHBoxLayout;
    heading->setSpacing(8);
    heading->addWidget(new IconLabel(ShopIcon::gift, Qt::white, 20, box));
    QLabel* title =
        textLabel(text("title", QStringLiteral("邀请好友 · 赚现金返佣")), 16, 700, Qt::white, box);
    title->setObjectName(QStringLiteral("heroTitle"));
    heading->addWidget(title, 1);
    m_heroSpinner = shopSpinner(16, Qt::white, 2, box);
    m_heroSpinner->setObjectName(QStringLiteral("heroSpinner"));
    // The card can be built in the middle of a load, so the spinner takes the current state
    // instead of starting hidden.
    m_heroSpinner->setVisible(m_loading);
    heading->addWidget(m_heroSpinner);
    column->addLayout(heading);

    auto* rateRow = new QHBoxLayout;
    rateRow->setSpacing(10);
    QLabel* rate = textLabel(textAt(document, "rate") + QStringLiteral("%"), 40, 800, Qt::white, box);
    rate->setObjectName(QStringLiteral("rate"));
    rateRow->addWidget(rate, 0, Qt::AlignBottom);
    QLabel* rateNote =
        textLabel(QStringLiteral("当前返佣比例 · 最高 ") + textAt(document, "max_rate") + QStringLiteral("%"),
                  13, 500, withAlpha(Qt::white, 0.9), box);
    rateNote->setObjectName(QStringLiteral("rateNote"));
    rateRow->addWidget(rateNote, 1, Qt::AlignBottom);
    column->addLayout(rateRow);

    // The built-in sentence quotes the same rate as the large figure: a rate of 20 reads "首次付款金额的
    // 20% 直接返给你". A text from the reply is shown as it is, with no rate put in.
    QLabel* desc =
        textLabel(text("desc", QStringLiteral("好友通过你的链接注册，首次付款金额的 ") +
                                   textAt(document, "rate") + QStringLiteral("% 直接返给你，可提现")),
                  13, 400, withAlpha(Qt::white, 0.92), box);
    desc->setObjectName(QStringLiteral("desc"));
    desc->setWordWrap(true);
    column->addWidget(desc);

    auto* linkBox = new FilledBox(FilledBox::Fill::tint, withAlpha(Qt::white, 0.16), 12, box);
    auto* linkRow = new QHBoxLayout(linkBox);
    linkRow->setContentsMargins(14, 10, 10, 10);
    auto* linkColumn = new QVBoxLayout;
    linkColumn->setSpacing(2);
    QLabel* code =
        textLabel(QStringLiteral("邀请码 ") + textAt(document, "code"), 13, 700, Qt::white, linkBox);
    code->setObjectName(QStringLiteral("code"));
    linkColumn->addWidget(code);
    QLabel* link = textLabel(textAt(document, "link"), 12, 400, withAlpha(Qt::white, 0.92), linkBox);
    link->setObjectName(QStringLiteral("link"));
    // The label has to receive mouse events itself, or the selection enabled on the next line
    // could not work.
    link->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    link->setTextInteractionFlags(Qt::TextSelectableByMouse);
    link->setWordWrap(false);
    link->setMinimumWidth(10);
    // The link stays on one line, and its width hint is ignored so that it takes the room the row
    // has left. Otherwise a long address would force the whole page to its own width.
    link->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    linkColumn->addWidget(link);
    linkRow->addLayout(linkColumn, 1);
    auto* copyLink = new CopyButton(linkBox);
    copyLink->setObjectName(QStringLiteral("copyLink"));
    // The link is read at the click, so the button copies what m_data holds then.
    connect(copyLink, &QAbstractButton::clicked, this,
            [this] { copy(m_data ? textAt(*m_data, "link") : QString(), QStringLiteral("邀请链接已复制")); });
    linkRow->addWidget(copyLink);
    column->addWidget(linkBox);

    auto* share = shopButton(BusyButton::Kind::outlined, Qt::white,
                                 text("share_btn", QStringLiteral("复制邀请文案发给好友")), 44, box);
    share->setObjectName(QStringLiteral("share"));
    share->setLeadingIcon(shopIconPainter(ShopIcon::send));
    connect(share, &QAbstractButton::clicked, this,
            [this] { copy(shareText(), QStringLiteral("邀请文案已复制，去微信 / QQ / TG 粘贴发给好友吧")); });
    column->addWidget(share);
    return box;
}

QWidget* InviteView::stats(QWidget* parent) {
    const Json& document = *m_data;
    // Figures missing from the reply, or a reply without this object, still give four full cells,
    // since countOr and moneyOr supply zeros.
    const Json figures = objectAt(document, "stats");
    const TavoTheme& theme = currentTheme();
    const QColor muted = mutedColor(theme);
    auto* card = new InviteCard(parent);
    card->setObjectName(QStringLiteral("stats"));
    auto* cells = new QHBoxLayout;
    const struct {
        QString value;
        const char* caption;
        bool accented;
    } items[] = {
        {countOr(figures, "invited"), "邀请注册", false},
        {countOr(figures, "paid"), "付费好友", false},
        {QStringLiteral("¥") + moneyOr(figures, "pending"), "冻结中", false},
        {QStringLiteral("¥") + moneyOr(figures, "available"), "可提现", true},
    };
    int index = 0;
    for (const auto& item : items) {
        auto* cell = new QVBoxLayout;
        cell->setSpacing(2);
        QLabel* value = textLabel(item.value, 18, 700, item.accented ? accent() : theme.text, card);
        // The names run from left to right, statValue0 for the registered friends to statValue3
        // for the amount that can be withdrawn. Moving an entry of the table changes which figure
        // a name stands for.
        value->setObjectName(QStringLiteral("statValue%1").arg(index++));
        value->setAlignment(Qt::AlignHCenter);
        cell->addWidget(value);
        QLabel* caption = textLabel(QString::fromUtf8(item.caption), 12, 400, muted, card);
        caption->setAlignment(Qt::AlignHCenter);
        cell->addWidget(caption);
        // Equal stretch lets the four cells share the spare width evenly.
        cells->addLayout(cell, 1);
    }
    card->column()->addLayout(cells);

    auto* bottom = new QHBoxLayout;
    bottom->setSpacing(12);
    // Explains the rules with the reply's own numbers: a hold_days of 7 and a min_withdraw of 50
    // read "付款满 7 天后可提现，满 ¥50 起提".
    QLabel* line =
        textLabel(QStringLiteral("累计佣金 ¥") + moneyOr(figures, "total") + QStringLiteral(" · 付款满 ") +
                      textAt(document, "hold_days") + QStringLiteral(" 天后可提现，满 ¥") +
                      textAt(document, "min_withdraw") + QStringLiteral(" 起提，也可下单时直接抵扣"),
                  12, 400, muted, card);
    line->setObjectName(QStringLiteral("statsLine"));
    line->setWordWrap(true);
    bottom->addWidget(line, 1);
    // While a withdrawal is being handled the button says so and is disabled, which keeps a second
    // request from being started here.
    const bool pending = isTrueAt(document, "has_pending_withdraw");
    auto* withdrawButton =
        shopButton(BusyButton::Kind::filled, accent(),
                       pending ? QStringLiteral("提现处理中") : QStringLiteral("提现"), 36, card);
    withdrawButton->setObjectName(QStringLiteral("withdraw"));
    withdrawButton->setFontSize(14);
    withdrawButton->setRadius(10);
    withdrawButton->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Measured after the font size is set, because the hint depends on the font and on the
    // caption, which differs between the two states.
    withdrawButton->setFixedWidth(withdrawButton->sizeHint().width());
    withdrawButton->setEnabled(!pending);
    connect(withdrawButton, &QAbstractButton::clicked, this,
            [this] { runDetached(withdraw(), QStringLiteral("withdraw")); });
    bottom->addWidget(withdrawButton, 0, Qt::AlignVCenter);
    card->column()->addLayout(bottom);
    return card;
}

QWidget* InviteView::tiers(QWidget* parent) {
    const TavoTheme& theme = currentTheme();
    auto* card = new InviteCard(parent);
    card->setObjectName(QStringLiteral("tiers"));
    QLabel* heading = textLabel(QStringLiteral("邀请越多，比例越高"), 15, 700, theme.text, card);
    card->column()->addWidget(heading);
    // The tiers are one list under their heading, the one that applies now read as the selected item.
    auto* tierRow = new ChoiceGroupBox(QBoxLayout::LeftToRight, 8, QAccessible::List, heading, card);
    tierRow->setObjectName(QStringLiteral("tierList"));
    int index = 0;
    for (const TierCell& tier : tierCells(*m_data)) {
        // The tier in force wears the hero's gradient with white text. The others get a flat fill
        // chosen for the theme, so they can keep the theme's text colour.
        auto* cell = tier.current ? new FilledBox(FilledBox::Fill::gradient, {}, 12, tierRow)
                                  : new FilledBox(FilledBox::Fill::plain,
                                                  QColor::fromRgba(theme.isDark() ? 0xFF222836 : 0xFFE8F1FF),
                                                  12, tierRow);
        cell->setObjectName(QStringLiteral("tier%1").arg(index++));
        cell->setProperty("current", tier.current);
        setChosen(cell, tier.current);
        auto* column = new QVBoxLayout(cell);
        column->setContentsMargins(6, 10, 6, 10);
        column->setSpacing(2);
        const QColor text = tier.current ? QColor(Qt::white) : theme.text;
        QLabel* rate = textLabel(tier.rate, 16, 800, text, cell);
        rate->setAlignment(Qt::AlignHCenter);
        column->addWidget(rate);
        QLabel* caption = textLabel(tier.caption, 11, 500,
                                    tier.current ? withAlpha(Qt::white, 0.9) : mutedColor(theme), cell);
        caption->setAlignment(Qt::AlignHCenter);
        column->addWidget(caption);
        // Each tier takes the same stretch, however long its caption is.
        tierRow->lineup()->addWidget(cell, 1);
    }
    card->column()->addWidget(tierRow);
    QLabel* progress = textLabel(tierProgressLine(*m_data), 12, 400, mutedColor(theme), card);
    progress->setObjectName(QStringLiteral("tierLine"));
    progress->setWordWrap(true);
    card->column()->addWidget(progress);
    return card;
}

QWidget* InviteView::howTo(QWidget* parent) {
    const TavoTheme& theme = currentTheme();
    auto* card = new InviteCard(parent);
    card->setObjectName(QStringLiteral("howTo"));
    auto* heading = new QHBoxLayout;
    QLabel* title = textLabel(text("steps_title", QStringLiteral("怎么赚")), 15, 700, theme.text, card);
    title->setObjectName(QStringLiteral("stepsTitle"));
    heading->addWidget(title, 1);
    // Without an address there is nothing to open, so the button is left out and the title has the
    // row to itself.
    if (!textAt(*m_data, "web_url").isEmpty()) {
        auto* web =
            shopButton(BusyButton::Kind::text, accent(), QStringLiteral("网页版邀请页 →"), 32, card);
        web->setObjectName(QStringLiteral("webPage"));
        web->setFontSize(13);
        web->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        // The hint is taken after the smaller font is set, so the fixed width fits the text as
        // drawn.
        web->setFixedWidth(web->sizeHint().width());
        connect(web, &QAbstractButton::clicked, this, &InviteView::openWebPage);
        heading->addWidget(web);
    }
    card->column()->addLayout(heading);
    // Numbers follow the list that steps gives, starting at 1, so steps from the reply must not
    // carry numbers of their own.
    int number = 1;
    for (const QString& step : steps()) {
        auto* row = new QHBoxLayout;
        row->setSpacing(10);
        row->addWidget(new StepNumber(number++, card), 0, Qt::AlignTop);
        QLabel* label = textLabel(step, 13, 400, theme.text, card);
        label->setWordWrap(true);
        row->addWidget(label, 1);
        card->column()->addLayout(row);
    }
    return card;
}

QWidget* InviteView::history(QWidget* parent) {
    // No card at all without entries, instead of a heading over nothing.
    const QStringList lines = historyLines();
    if (lines.isEmpty())
        return nullptr;
    const TavoTheme& theme = currentTheme();
    auto* card = new InviteCard(parent);
    card->setObjectName(QStringLiteral("history"));
    card->column()->addWidget(textLabel(QStringLiteral("收益记录"), 15, 700, theme.text, card));
    for (const QString& line : lines) {
        // Undoes the packing of historyLines. value() gives an empty text for a part that isn't
        // there, where indexing would go out of range.
        const QStringList parts = line.split('|');
        auto* row = new QHBoxLayout;
        row->setSpacing(8);
        QLabel* description = textLabel(parts.value(0), 13, 400, theme.text, card);
        // The description gives way first: its hint is ignored, so a long address is cut short and
        // the amount and status keep their room.
        description->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        row->addWidget(description, 1);
        QLabel* amount = textLabel(parts.value(1), 13, 600, accent(), card);
        amount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        row->addWidget(amount);
        QLabel* status = textLabel(parts.value(2), 12, 400, mutedColor(theme), card);
        status->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // Every row is a layout of its own, so only a fixed width makes the statuses, and the
        // amounts before them, line up from row to row.
        status->setFixedWidth(64);
        row->addWidget(status);
        card->column()->addLayout(row);
    }
    return card;
}

// ---- Actions ----------------------------------------------------------------------------------------------

void InviteView::copy(const QString& text, const QString& message) {
    if (m_services.copyText && m_services.copyText(text))
        toast(message);
}

void InviteView::toast(const QString& text) {
    if (MessageBar* bar = OverlayHost::messageBarOf(this))
        bar->showMessage(text, MessageBar::Mode::follow);
}

void InviteView::openWebPage() {
    if (!m_data)
        return;
    // Copied out of the document, which a reload may replace while the page is being opened.
    const QString address = textAt(*m_data, "web_url");
    // The coroutine captures nothing and takes the view and the link as parameters. Parameters are
    // kept in the coroutine's frame, whereas captures would live in the lambda object, which is
    // gone once openWebPage returns.
    const auto open = [](InviteView* self, QString link) -> QCoro::Task<void> {
        const LifetimeWatch alive = self->m_lifetime.watch();
        std::optional<QString> failure;
        try {
            co_await self->m_services.openWeb(link);
        } catch (const std::exception& error) {
            failure = zhError(error);
        }
        // The toast needs the view, so a failure that arrives after its end is dropped.
        if (!alive.alive())
            co_return;
        if (failure)
            self->toast(*failure);
    };
    if (m_services.openWeb)
        runDetached(open(this, address), QStringLiteral("invite web page"));
}

// Takes a withdrawal from the click to the reply: checks the minimum, asks in a dialog, posts the
// answer and reloads. Each early return leaves the page as it was. The view may disappear during
// either wait, in the dialog or in the request, so the lifetime is looked at after both.
QCoro::Task<void> InviteView::withdraw() {
    if (!m_data)
        co_return;
    // A copy, since a reload can replace m_data while this coroutine waits. The checks and the
    // dialog then all work from the same figures.
    const Json document = *m_data;
    const double available = numberAt(objectAt(document, "stats"), "available");
    const double minimum = numberAt(document, "min_withdraw");
    // An amount equal to the minimum passes. With 12.5 available and a minimum of 50 the message
    // reads "可提现 ¥12.50，满 ¥50 才能提现", and no dialog opens.
    if (available < minimum) {
        toast(QStringLiteral("可提现 ¥") + QString::number(available, 'f', 2) + QStringLiteral("，满 ¥") +
              textAt(document, "min_withdraw") + QStringLiteral(" 才能提现（也可以下单时直接抵扣）"));
        co_return;
    }
    OverlayHost* host = OverlayHost::of(this);
    if (!host)
        co_return;
    // Stays empty when the reply has no array of methods. The dialog still opens then, with
    // nothing to choose in the box.
    QStringList methods;
    if (document.contains("methods") && document.at("methods").is_array())
        for (const Json& method : document.at("methods"))
            methods << textForm(method);

    // Taken before the first wait, because a watch can only report an end that comes after it was
    // made.
    const LifetimeWatch alive = m_lifetime.watch();
    auto* form = new WithdrawForm(available, methods);
    auto* cancel = new OverlayButton(OverlayButton::Variant::text, QStringLiteral("取消"));
    cancel->setObjectName(QStringLiteral("withdrawCancel"));
    // The button is also the receiver, so the connection ends with it. An empty result means the
    // user backed out.
    connect(cancel, &QAbstractButton::clicked, cancel, [cancel] { closeWith(cancel, std::nullopt); });
    auto* submit = shopButton(BusyButton::Kind::text, accent(), QStringLiteral("提交"), 36);
    submit->setObjectName(QStringLiteral("withdrawSubmit"));
    submit->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    submit->setFixedWidth(72);
    // The form is read at the click, while the dialog still holds it. The std::any must contain
    // exactly a WithdrawRequest, the type that the wait below names.
    connect(submit, &QAbstractButton::clicked, submit,
            [submit, form] { closeWith(submit, std::any(form->request())); });
    auto* dialog = new CommonDialog(QStringLiteral("申请提现"), form, QList<QWidget*>{cancel, submit});
    dialog->setObjectName(QStringLiteral("withdrawDialog"));
    const std::optional<WithdrawRequest> request = co_await showCommonDialog<WithdrawRequest>(*host, dialog);
    alive.check();
    // Cancelled: nothing is sent and no message appears.
    if (!request)
        co_return;

    std::optional<Json> reply;
    std::optional<QString> failure;
    try {
        const QByteArray method("POST");
        const QString path = QStringLiteral("/invite/withdraw");
        const std::optional<Json> body = withdrawBody(request->amount, request->method, request->account);
        reply = co_await m_services.api(method, path, body);
    } catch (const std::exception& error) {
        failure = errorText(error);
    }
    if (!alive.alive())
        co_return;
    // A failed request leaves the cards alone: it shows its reason and skips the reload below.
    if (failure) {
        toast(failure->isEmpty() ? QStringLiteral("出错了，请稍后重试") : *failure);
        co_return;
    }
    // The reply's own message is preferred. A reply that is not an object, has no message or
    // carries null there gives the standard sentence, so the user gets a confirmation in each of
    // these cases.
    const QString message =
        reply && reply->is_object() && reply->contains("message") && !reply->at("message").is_null()
            ? textForm(reply->at("message"))
            : QStringLiteral("提现申请已提交");
    toast(message);
    // Fetches the figures again, since the balance, the withdrawal list and the pending flag may
    // have changed with the request.
    runDetached(load(), QStringLiteral("invite"));
}

// A pull past the top of the list reloads, with a spinner at the top until the load ends.
bool InviteView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_programme->viewport() && event->type() == QEvent::Wheel) {
        const auto* wheel = static_cast<QWheelEvent*>(event);
        const int dy = wheel->angleDelta().y();
        // Counts upward turns only while the list already rests at its top. Scrolling down, or up
        // from further below, resets the sum, so the way back to the top doesn't count as a pull.
        if (dy > 0 &&
            m_programme->verticalScrollBar()->value() == m_programme->verticalScrollBar()->minimum()) {
            // An ordinary wheel notch is 120 units: the first makes 120 and does nothing, the
            // second makes 240 and reloads.
            m_pull += dy;
            if (m_pull >= kPullToReload && !m_loading) {
                // Back to zero, so the next reload needs a full pull again.
                m_pull = 0;
                if (m_pullSpinner)
                    m_pullSpinner->show();
                runDetached(load(), QStringLiteral("invite"));
            }
        } else {
            m_pull = 0;
        }
    }
    // The wheel event is only observed and goes on to its normal handling, so scrolling works as
    // usual.
    return QWidget::eventFilter(watched, event);
}

void InviteView::paintEvent(QPaintEvent*) {
    // Reads the theme at each paint, so the page behind the bodies needs no rebuilding for a new
    // theme.
    QPainter(this).fillRect(rect(), currentTheme().page);
}

} // namespace velyn

#include "moc_invite_view.cpp"
