/*
 * Takes the user from the list of plans to a paid order: it loads plans and payment methods, keeps
 * the chosen plan, period and method, places the order, hands its payment address to the browser
 * and checks whether it has been paid. The choices are ids and keys, looked up in the loaded JSON
 * at each use, and prices are derived from them. showBody picks the visible body from the state
 * fields alone, so the fields change first and the call follows. The requests are coroutines,
 * which test the page's lifetime after a wait before writing its members.
 */
#include "purchase/purchase_page.h"

#include "account/velyn_auth_service.h"
#include "common/clock.h"
#include "common/detached.h"
#include "common/error_text.h"
#include "shop/shop_values.h"
#include "shop/shop_widgets.h"
#include "theme/theme_manager.h"
#include "theme/typography.h"
#include "widgets/accessibility/choice_group_box.h"
#include "widgets/accessibility/choices.h"
#include "widgets/message_bar.h"
#include "widgets/overlay_host.h"
#include "widgets/navigator.h"
#include "widgets/scaffold/scaffold_app_bar.h"
#include "widgets/scroll.h"
#include "widgets/state_layer.h"
#include "widgets/ui_clock.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace velyn {

using namespace shop;

namespace {

constexpr int kContentWidth = 560;
const QString kCantOpen = QStringLiteral("打不开浏览器，请复制链接到浏览器付款");

QLabel* textLabel(const QString& text, qreal size, int weight, QWidget* parent) {
    QLabel* label = plainLabel(text, parent);
    label->setFont(shopFont(size, weight));
    return label;
}

void setColor(QLabel* label, const QColor& color) {
    setTextColor(label, color);
}

QLabel* serifLabel(const QString& text, QWidget* parent) {
    QLabel* label = plainLabel(text, parent);
    label->setFont(TavoTypography::title3().font(ThemeManager::instance().textScale()));
    return label;
}

QLabel* purchaseSectionLabel(const QString& text, QWidget* parent) {
    return textLabel(text, 16, 600, parent);
}

// The cards of one section (the plans, the periods, the methods), read as one group of radio choices named by
// the section's heading. Spaced as the column around it, so the cards lie where they would without it.
ChoiceGroupBox* choiceSection(QLabel* heading, QWidget* parent) {
    return new ChoiceGroupBox(QBoxLayout::TopToBottom, 10, QAccessible::Grouping, heading, parent);
}

// A small painted icon that lets clicks through to its card.
class IconBox final : public QWidget {
public:
    IconBox(ShopIcon icon, QColor color, int size, QWidget* parent)
        : QWidget(parent)
        , m_icon(icon)
        , m_color(color) {
        setFixedSize(size, size);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        paintShopIcon(painter, m_icon, QRectF(rect()), m_color);
    }

private:
    ShopIcon m_icon;
    QColor m_color;
};

// The round close button at the title bar's leading edge.
class CloseButton final : public QAbstractButton {
public:
    explicit CloseButton(QWidget* parent)
        : QAbstractButton(parent) {
        setFixedSize(40, 40);
        setCursor(Qt::PointingHandCursor);
        setAttribute(Qt::WA_Hover);
        setToolTip(QStringLiteral("关闭"));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const TavoTheme& theme = currentTheme();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath round;
        round.addEllipse(QRectF(rect()));
        paintStateLayer(painter, round, theme.text, *this);
        paintShopIcon(painter, ShopIcon::close, QRectF(9, 9, 22, 22), theme.text);
    }
};

QString orderNumberOf(const Json& order) {
    return textAt(order, "order_no");
}

} // namespace

// The loading, error and empty bodies are made once here; the form and the waiting view need
// server data, so they are made later, and again for each new theme. The close button pops the
// page as unpaid, even with an order waiting.
PurchasePage::PurchasePage(PurchaseServices services, QWidget* parent)
    : QWidget(parent)
    , m_services(std::move(services)) {
    setObjectName(QStringLiteral("purchase"));

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    auto* bar = new QWidget(this);
    bar->setFixedHeight(56);
    auto* barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(0, 0, 16, 0);
    barLayout->setSpacing(0);
    auto* close = new CloseButton(bar);
    close->setObjectName(QStringLiteral("close"));
    connect(close, &QAbstractButton::clicked, this, [this] { closeWith(false); });
    // The close button takes the back button's place: the title starts where every bar's does.
    addBarLeading(*barLayout, close);
    m_title = textLabel(QString(), 18, 600, bar);
    m_title->setObjectName(QStringLiteral("title"));
    barLayout->addWidget(m_title, 1);
    outer->addWidget(bar);

    m_stack = new QStackedWidget(this);
    outer->addWidget(m_stack, 1);

    m_loadingBody = loadingBody(QColor::fromRgba(kBlue));
    m_stack->addWidget(m_loadingBody);

    // The plans could not be fetched.
    const ErrorBody error =
        errorBody(QColor::fromRgba(kBlue), [this] { runDetached(load(), QStringLiteral("plans")); });
    m_errorBody = error.body;
    m_errorText = error.text;
    m_stack->addWidget(m_errorBody);

    // Nothing on sale.
    m_emptyBody = new QWidget;
    auto* emptyLayout = new QVBoxLayout(m_emptyBody);
    QLabel* empty = textLabel(QStringLiteral("暂时没有在售套餐"), 15, 400, m_emptyBody);
    empty->setObjectName(QStringLiteral("emptyText"));
    emptyLayout->addWidget(empty, 0, Qt::AlignCenter);
    m_stack->addWidget(m_emptyBody);

    m_poll = new UiTimer(this);
    // Nothing starts the timer here: submit does, once an order exists. A tick checks silently.
    connect(m_poll, &UiTimer::timeout, this,
            [this] { runDetached(checkOrder(false), QStringLiteral("order check")); });

    if (m_services.whenActive) {
        // The hook is optional. Its callback checks a waiting order without waiting for the next
        // tick, and what the hook returns is held in a member of the page.
        m_active = m_services.whenActive([this] {
            if (m_order)
                runDetached(checkOrder(false), QStringLiteral("order check"));
        });
    }
    connect(&ThemeManager::instance(), &ThemeManager::changed, this, [this] {
        // Colours are set on the labels when they are made: a new theme rebuilds the shown parts.
        if (m_formBody)
            buildForm();
        if (m_waitingBody)
            buildWaiting();
        // Rebuilding takes the old body out of the stack, which then shows another one, so the
        // right body has to be selected again.
        showBody();
    });

    showBody();
    // load runs up to its first wait inside this call and shows the loading body on the way, so
    // the stack has to be complete by now.
    runDetached(load(), QStringLiteral("plans"));
}

PurchasePage::~PurchasePage() {
    // A request may still be waiting when the page goes. Its coroutine holds a watch on this
    // lifetime and, once resumed, stops instead of writing to a page that is gone.
    m_lifetime.end();
}

// ---- Derived values ---------------------------------------------------------------------------------------

const Json* PurchasePage::plan() const {
    // Searched afresh each time, as load replaces the list and a kept pointer would dangle. A plan
    // that carries no id is chosen as a null value, but the key has to be present to match here,
    // so such a plan is not found and cannot be paid for.
    if (!m_planId)
        return nullptr;
    for (const Json& plan : m_plans) {
        const auto id = plan.find("id");
        if (id != plan.end() && *id == *m_planId)
            return &plan;
    }
    return nullptr;
}

// The key is looked up inside the chosen plan only, so the same key under two plans gives each its
// own price. Null stands for no plan, no period chosen, or a key this plan lacks.
const Json* PurchasePage::periodRow() const {
    const Json* chosen = plan();
    if (!chosen || !m_period)
        return nullptr;
    const auto periods = chosen->find("periods");
    if (periods == chosen->end() || !periods->is_array())
        return nullptr;
    for (const Json& period : *periods)
        if (period.is_object() && textAt(period, "key") == *m_period)
            return &period;
    return nullptr;
}

const Json* PurchasePage::methodRow() const {
    if (!m_method)
        return nullptr;
    for (const Json& method : m_methods)
        if (textAt(method, "value") == *m_method)
            return &method;
    return nullptr;
}

// There are two kinds of nothing: without a chosen period the amount is 0 and the total can be
// shown, while a period that has no price gives none, which turns the total into a dash and blocks
// payment.
std::optional<qint64> PurchasePage::amountCents() const {
    const Json* period = periodRow();
    if (!period)
        return 0;
    const auto amount = period->find("amount");
    return amount == period->end() ? std::nullopt : centsOf(*amount);
}

std::optional<qint64> PurchasePage::feeCents() const {
    const std::optional<qint64> amount = amountCents();
    if (!amount)
        return std::nullopt;
    const Json* method = methodRow();
    if (!method)
        return 0;
    // Qualified because the plain name finds this member first, which takes no arguments.
    return shop::feeCents(*amount, feeOf(*method));
}

QString PurchasePage::totalText() const {
    const std::optional<qint64> amount = amountCents();
    const std::optional<qint64> fee = feeCents();
    if (!amount || !fee)
        return QStringLiteral("¥—");
    // Added as whole cents before formatting, so nothing is lost to rounding: an amount of 1990
    // and a fee of 40 hand 2030 to yuan.
    return QStringLiteral("¥") + yuan(*amount + *fee);
}

QString PurchasePage::feeLineText() const {
    const std::optional<qint64> fee = feeCents();
    if (!fee || *fee <= 0)
        return {};
    return QStringLiteral("含手续费 ¥") + yuan(*fee);
}

bool PurchasePage::canPay() const {
    const Json* chosen = plan();
    // amountCents is 0 when no period row is found, so periodRow has to be tested as well, or a
    // stale key would pass as a price of nothing. The optional amounts are tested for presence and
    // not for size: a price of 0 cents can be ordered.
    return !m_submitting && chosen && isAvailable(*chosen) && m_period && m_method && periodRow() &&
           amountCents() && feeCents();
}

bool PurchasePage::isPolling() const {
    return m_poll->isActive();
}

QString PurchasePage::titleText() const {
    return m_order ? QStringLiteral("等待付款") : QStringLiteral("购买套餐");
}

QString PurchasePage::shownMessage() const {
    const MessageBar* bar = OverlayHost::messageBarOf(this);
    return bar ? bar->shownText() : QString();
}

// ---- Loading ----------------------------------------------------------------------------------------------

QCoro::Task<void> PurchasePage::load() {
    // Taken before the first wait; it can still answer after the page is gone, which m_lifetime
    // itself could not.
    const LifetimeWatch alive = m_lifetime.watch();
    m_loading = true;
    m_error.reset();
    showBody();

    std::optional<QString> failure;
    try {
        const QByteArray method("GET");
        const QString path = QStringLiteral("/plans");
        const std::optional<Json> body;
        const Json reply = co_await m_services.api(method, path, body);
        // The page may have gone during the wait, so this stands before the first member is
        // written. The test below the catch covers a request that failed.
        alive.check();
        PlansReply plans = readPlans(reply);
        // The defaults are read before the lists are moved away and are positions, which hold in
        // the moved lists too.
        const std::optional<std::size_t> chosenPlan = defaultPlan(plans);
        const std::optional<std::size_t> chosenMethod = defaultMethod(plans.methods);

        m_plans = std::move(plans.plans);
        m_methods = std::move(plans.methods);
        // Cleared first, so a reload cannot keep an id or key that the new lists do not have.
        m_planId.reset();
        m_period.reset();
        m_method.reset();
        if (chosenPlan) {
            const Json& chosen = m_plans[*chosenPlan];
            const auto id = chosen.find("id");
            m_planId = id == chosen.end() ? Json() : *id;
            m_period = defaultPeriod(chosen);
        }
        if (chosenMethod)
            m_method = textAt(m_methods[*chosenMethod], "value");
        m_loading = false;
        // Inside the try, so data that throws while the cards are made ends in the error body and
        // not in half a form.
        buildForm();
    } catch (const std::exception& error) {
        failure = errorText(error);
    }
    if (!alive.alive())
        co_return;
    if (failure) {
        m_error = failure->isEmpty() ? QStringLiteral("出错了，请稍后重试") : *failure;
        m_loading = false;
    }
    showBody();
}

// ---- The form ---------------------------------------------------------------------------------------------

void PurchasePage::buildForm() {
    const TavoTheme& theme = currentTheme();
    const QColor muted = mutedColor(theme);
    const bool hadForm = m_formBody != nullptr;
    int scrolled = 0;
    if (hadForm) {
        scrolled = m_formScroll->verticalScrollBar()->value();
        m_stack->removeWidget(m_formBody);
        // removeWidget leaves the stack as the body's parent, so without this each rebuild would
        // leave a hidden form behind.
        m_formBody->deleteLater();
    }
    m_planCards.clear();
    m_periodCards.clear();
    m_methodCards.clear();
    m_periodChoices = nullptr;
    // Forgetting the built plan makes updateChoices fill the new, empty plan part even though the
    // chosen plan is the same.
    m_builtPlanId.reset();
    m_planHeading = nullptr;

    m_formBody = new QWidget;
    m_formBody->setObjectName(QStringLiteral("form"));
    auto* formLayout = new QVBoxLayout(m_formBody);
    formLayout->setContentsMargins(0, 0, 0, 0);
    formLayout->setSpacing(0);

    m_formScroll = new QScrollArea(m_formBody);
    m_formScroll->setFrameShape(QFrame::NoFrame);
    m_formScroll->setWidgetResizable(true);
    CommonScrollBar::install(*m_formScroll);
    m_formScroll->viewport()->setAutoFillBackground(false);
    m_formContent = new QWidget;
    auto* column = new QVBoxLayout(m_formContent);
    column->setContentsMargins(20, 8, 20, 24);
    column->setSpacing(10);
    // Each set of cards is one set of choices for the keyboard: the arrow keys move within it, Tab between.
    auto* planChoices = new ChoiceButtons(m_formBody);
    auto* methodChoices = new ChoiceButtons(m_formBody);
    m_periodChoices = new ChoiceButtons(m_formBody);

    // Plans.
    if (m_plans.size() < 2) {
        // One plan is no choice, so its name stands as a heading, filled in by updateChoices. With
        // several plans the pointer stays null, which tells updateChoices that there are cards
        // instead.
        m_planHeading = serifLabel(QString(), m_formContent);
        m_planHeading->setObjectName(QStringLiteral("planHeading"));
        column->addWidget(m_planHeading);
    } else {
        QLabel* heading = purchaseSectionLabel(QStringLiteral("套餐"), m_formContent);
        column->addWidget(heading);
        QWidget* section = choiceSection(heading, m_formContent);
        section->setObjectName(QStringLiteral("plans"));
        column->addWidget(section);
        for (std::size_t i = 0; i < m_plans.size(); ++i) {
            auto* card = new ShopCard(section);
            card->setObjectName(QStringLiteral("planCard%1").arg(i));
            auto* row = new QHBoxLayout(card);
            row->setContentsMargins(16, 14, 16, 14);
            row->addWidget(textLabel(textAt(m_plans[i], "name"), 15, 600, card), 1);
            // A sold-out plan can still be chosen to read its features and periods; canPay is what
            // keeps it from being ordered.
            if (!isAvailable(m_plans[i])) {
                QLabel* soldOut = textLabel(QStringLiteral("已售罄"), 13, 400, card);
                setColor(soldOut, muted);
                row->addWidget(soldOut);
            }
            // The position stays right because load builds new cards after it replaces m_plans;
            // selectPlan tests the range all the same.
            connect(card, &QAbstractButton::clicked, this, [this, i] { selectPlan(i); });
            planChoices->addButton(card);
            section->layout()->addWidget(card);
            m_planCards.push_back(card);
        }
    }

    // Features and periods follow the chosen plan.
    m_planPart = new QWidget(m_formContent);
    // Left empty here and filled by fillPlanPart, so that another plan replaces these widgets
    // alone and leaves the plan and method cards standing.
    m_planPartLayout = new QVBoxLayout(m_planPart);
    m_planPartLayout->setContentsMargins(0, 0, 0, 0);
    m_planPartLayout->setSpacing(10);
    column->addWidget(m_planPart);

    // Methods.
    column->addSpacing(6);
    QLabel* methodHeading = purchaseSectionLabel(QStringLiteral("支付方式"), m_formContent);
    column->addWidget(methodHeading);
    // With no methods m_method stays unset, so the pay button stays off under this message.
    if (m_methods.empty()) {
        QLabel* none =
            textLabel(QStringLiteral("暂无可用支付方式，请稍后再试或联系客服"), 14, 400, m_formContent);
        none->setObjectName(QStringLiteral("noMethods"));
        none->setWordWrap(true);
        setColor(none, muted);
        column->addWidget(none);
    }
    QWidget* methodSection = nullptr;
    if (!m_methods.empty()) {
        methodSection = choiceSection(methodHeading, m_formContent);
        methodSection->setObjectName(QStringLiteral("methods"));
        column->addWidget(methodSection);
    }
    for (std::size_t i = 0; i < m_methods.size(); ++i) {
        const Json& method = m_methods[i];
        auto* card = new ShopCard(methodSection);
        card->setObjectName(QStringLiteral("methodCard%1").arg(i));
        auto* row = new QHBoxLayout(card);
        row->setContentsMargins(16, 14, 16, 14);
        row->setSpacing(10);
        const bool weChat = textAt(method, "type") == QLatin1String("wxpay");
        row->addWidget(new IconBox(weChat ? ShopIcon::chat : ShopIcon::wallet,
                                   QColor::fromRgba(weChat ? kWeChatGreen : kBlue), 22, card));
        row->addWidget(textLabel(textAt(method, "label"), 15, 500, card), 1);
        const double fee = feeOf(method);
        QLabel* tag = textLabel(feeTag(fee), 13, 400, card);
        tag->setObjectName(QStringLiteral("feeTag"));
        setColor(tag, fee > 0 ? muted : QColor::fromRgba(kGreen));
        row->addWidget(tag);
        const QString value = textAt(method, "value");
        connect(card, &QAbstractButton::clicked, this, [this, value] { selectMethod(value); });
        methodChoices->addButton(card);
        methodSection->layout()->addWidget(card);
        m_methodCards.push_back(card);
    }
    column->addStretch(1);

    // The scroll area stretches its widget to the viewport, so the width limit sits on a child of
    // that widget. A viewport 900 wide leaves (900 - 560) / 2 = 170 on either side.
    auto* centred = new QWidget;
    auto* centring = new QHBoxLayout(centred);
    centring->setContentsMargins(0, 0, 0, 0);
    m_formContent->setMaximumWidth(kContentWidth);
    centring->addWidget(m_formContent);
    m_formScroll->setWidget(centred);
    formLayout->addWidget(m_formScroll, 1);

    // The payment bar, fixed under the list.
    auto* payBar = new QWidget(m_formBody);
    payBar->setObjectName(QStringLiteral("payBar"));
    auto* payCentring = new QHBoxLayout(payBar);
    payCentring->setContentsMargins(0, 0, 0, 0);
    // Under the list's column, as wide as it, on a wide window too.
    auto* payColumn = new QWidget(payBar);
    payColumn->setMaximumWidth(kContentWidth);
    payCentring->addWidget(payColumn);
    auto* payRow = new QHBoxLayout(payColumn);
    payRow->setContentsMargins(20, 12, 20, 12);
    auto* totals = new QVBoxLayout;
    totals->setSpacing(2);
    m_total = serifLabel(QString(), payColumn);
    m_total->setObjectName(QStringLiteral("total"));
    totals->addWidget(m_total);
    m_feeLine = textLabel(QString(), 12, 400, payColumn);
    m_feeLine->setObjectName(QStringLiteral("feeLine"));
    setColor(m_feeLine, muted);
    totals->addWidget(m_feeLine);
    payRow->addLayout(totals, 1);
    m_pay = shopButton(BusyButton::Kind::filled, QColor::fromRgba(kBlue), QString(), 48, payColumn);
    m_pay->setObjectName(QStringLiteral("pay"));
    m_pay->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_pay->setFixedWidth(150);
    connect(m_pay, &QAbstractButton::clicked, this,
            [this] { runDetached(submit(), QStringLiteral("order")); });
    payRow->addWidget(m_pay);
    // The thin top border.
    auto* border = new QWidget(m_formBody);
    border->setFixedHeight(1);
    border->setAutoFillBackground(true);
    QPalette borderPalette = border->palette();
    borderPalette.setColor(QPalette::Window, QColor::fromRgba(theme.isDark() ? 0xFF262D3A : 0xFFE3E8EF));
    border->setPalette(borderPalette);
    formLayout->addWidget(border);
    formLayout->addWidget(payBar);

    m_stack->addWidget(m_formBody);
    // Only now do the heading, the plan part, the totals and the button it writes to exist.
    updateChoices();
    if (hadForm)
        m_formScroll->verticalScrollBar()->setValue(scrolled);
}

void PurchasePage::fillPlanPart() {
    const TavoTheme& theme = currentTheme();
    const QColor muted = mutedColor(theme);
    // takeAt hands over the layout item but not the widget in it, so both are released; a spacer
    // has no widget. deleteLater keeps the old cards alive until the event loop runs, so the loop
    // after this can still take them out of the button group.
    while (QLayoutItem* item = m_planPartLayout->takeAt(0)) {
        if (QWidget* widget = item->widget())
            widget->deleteLater();
        delete item;
    }
    for (shop::ShopCard* card : m_periodCards)
        m_periodChoices->removeButton(card);
    m_periodCards.clear();
    const Json* chosen = plan();
    // Recorded before the early return and compared in updateChoices, so that picking a period or
    // a method does not rebuild this part.
    m_builtPlanId = m_planId;
    if (!chosen)
        return;

    // Selling points.
    const auto features = chosen->find("features");
    if (features != chosen->end() && features->is_array()) {
        for (const Json& feature : *features) {
            auto* line = new QWidget(m_planPart);
            auto* row = new QHBoxLayout(line);
            row->setContentsMargins(2, 0, 0, 0);
            row->setSpacing(8);
            row->addWidget(new IconBox(ShopIcon::check, QColor::fromRgba(kGreen), 16, line), 0, Qt::AlignTop);
            QLabel* text = textLabel(textForm(feature), 14, 400, line);
            text->setWordWrap(true);
            row->addWidget(text, 1);
            m_planPartLayout->addWidget(line);
        }
    }

    m_planPartLayout->addSpacing(6);
    QLabel* heading = purchaseSectionLabel(QStringLiteral("时长"), m_planPart);
    m_planPartLayout->addWidget(heading);
    // updateChoices calls periodsOf again and pairs its result with the cards by position, so each
    // entry here has to get one card, in the same order.
    const std::vector<Json> periods = periodsOf(*chosen);
    QWidget* section = nullptr;
    if (!periods.empty()) {
        section = choiceSection(heading, m_planPart);
        section->setObjectName(QStringLiteral("periods"));
        m_planPartLayout->addWidget(section);
    }
    for (std::size_t i = 0; i < periods.size(); ++i) {
        const Json& period = periods[i];
        auto* card = new ShopCard(section);
        card->setObjectName(QStringLiteral("periodCard%1").arg(i));
        auto* row = new QHBoxLayout(card);
        row->setContentsMargins(16, 12, 16, 12);
        auto* left = new QVBoxLayout;
        left->setSpacing(2);
        left->addWidget(textLabel(textAt(period, "label"), 15, 600, card));
        const QString monthly = textAt(period, "monthly");
        if (!monthly.isEmpty()) {
            QLabel* perMonth =
                textLabel(QStringLiteral("约 ¥") + monthly + QStringLiteral("/月"), 12, 400, card);
            setColor(perMonth, muted);
            left->addWidget(perMonth);
        }
        row->addLayout(left, 1);
        auto* right = new QVBoxLayout;
        right->setSpacing(2);
        const QString amount = textAt(period, "amount");
        QLabel* price =
            textLabel(QStringLiteral("¥") + (amount.isEmpty() ? QStringLiteral("—") : amount), 16, 600, card);
        price->setObjectName(QStringLiteral("price"));
        price->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        setColor(price, QColor::fromRgba(kBlue));
        right->addWidget(price);
        const QString discount = textAt(period, "discount");
        const QString save = textAt(period, "save");
        QString tagText;
        // There is one tag at most, and the first-order discount goes before the saving: a
        // discount of 5 and a saving of 20 show only the 5.
        if (!discount.isEmpty())
            tagText = QStringLiteral("首购立减 ¥") + discount;
        else if (!save.isEmpty())
            tagText = QStringLiteral("省 ¥") + save;
        if (!tagText.isEmpty()) {
            QLabel* tag = textLabel(tagText, 12, 500, card);
            tag->setObjectName(QStringLiteral("periodTag"));
            tag->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            setColor(tag, QColor::fromRgba(kAmber));
            right->addWidget(tag);
        }
        row->addLayout(right);
        const QString key = textAt(period, "key");
        connect(card, &QAbstractButton::clicked, this, [this, key] { selectPeriod(key); });
        m_periodChoices->addButton(card);
        section->layout()->addWidget(card);
        m_periodCards.push_back(card);
    }
}

void PurchasePage::updateChoices() {
    if (!m_formBody)
        return;
    // Refills the plan part only for another plan. After buildForm the built id is empty and the
    // chosen one set, so they differ; the second test covers no plan at all, where both are empty
    // and equal.
    if (m_builtPlanId != m_planId || (!m_builtPlanId && m_periodCards.empty()))
        fillPlanPart();
    if (m_planHeading) {
        const Json* chosen = plan();
        m_planHeading->setText(chosen ? textAt(*chosen, "name") : QString());
    }
    for (std::size_t i = 0; i < m_planCards.size(); ++i) {
        const auto id = m_plans[i].find("id");
        // Cards and plans share their positions. A plan without an id is not highlighted, even
        // when clicked.
        m_planCards[i]->setHighlighted(m_planId && id != m_plans[i].end() && *id == *m_planId);
    }
    if (const Json* chosen = plan()) {
        const std::vector<Json> periods = periodsOf(*chosen);
        for (std::size_t i = 0; i < m_periodCards.size() && i < periods.size(); ++i)
            m_periodCards[i]->setHighlighted(m_period && textAt(periods[i], "key") == *m_period);
    }
    for (std::size_t i = 0; i < m_methodCards.size(); ++i)
        m_methodCards[i]->setHighlighted(m_method && textAt(m_methods[i], "value") == *m_method);
    updatePayBar();
}

void PurchasePage::updatePayBar() {
    if (!m_pay)
        return;
    m_total->setText(totalText());
    const QString feeLine = feeLineText();
    m_feeLine->setText(feeLine);
    m_feeLine->setVisible(!feeLine.isEmpty());
    const Json* chosen = plan();
    m_pay->setText(chosen && isAvailable(*chosen) ? QStringLiteral("去支付") : QStringLiteral("已售罄"));
    m_pay->setBusy(m_submitting);
    m_pay->setEnabled(canPay());
}

void PurchasePage::selectPlan(std::size_t index) {
    if (index >= m_plans.size())
        return;
    const Json& chosen = m_plans[index];
    const auto id = chosen.find("id");
    m_planId = id == chosen.end() ? Json() : *id;
    // The old period key need not exist in the new plan, so the plan's default replaces it. The
    // method stays, as the methods are a list of their own and belong to no plan.
    m_period = defaultPeriod(chosen);
    updateChoices();
}

void PurchasePage::selectPeriod(const QString& key) {
    m_period = key;
    updateChoices();
}

void PurchasePage::selectMethod(const QString& value) {
    m_method = value;
    updateChoices();
}

// ---- The order --------------------------------------------------------------------------------------------

QCoro::Task<void> PurchasePage::submit() {
    if (!m_planId || !m_period || !m_method)
        co_return;
    // A click that got through while the button was turning off, or a price that is none.
    if (m_submitting || !canPay())
        co_return;
    const LifetimeWatch alive = m_lifetime.watch();
    // Set before the wait, so that a second click during it is turned away above and places no
    // second order.
    m_submitting = true;
    updatePayBar();

    std::optional<QString> failure;
    try {
        const QByteArray method("POST");
        const QString path = QStringLiteral("/order");
        // The choice is fixed here: cards clicked during the wait change the form, not the order.
        const std::optional<Json> body = orderBody(*m_planId, *m_period, *m_method);
        const Json reply = co_await m_services.api(method, path, body);
        alive.check();
        m_order = reply;
        // The polling limit counts from here, by the program's own clock and not by a time in the
        // reply.
        m_orderCreatedMicros = Clock::instance().nowMicros();
        // showBody picks the waiting view only once both the order and its body exist. It is up
        // before the browser is asked, so a payment page that does not open leaves the user with
        // the button that tries again.
        buildWaiting();
        showBody();
        openPay();
        m_poll->stop();
        m_poll->start(kPollInterval);
    } catch (const std::exception& error) {
        failure = errorText(error);
    }
    if (!alive.alive())
        co_return;
    if (failure)
        toast(failure->isEmpty() ? QStringLiteral("出错了，请稍后重试") : *failure);
    // Reached after success as well: changeChoice can bring the form back, and it then has to
    // accept a new order.
    m_submitting = false;
    updatePayBar();
}

void PurchasePage::openPay() {
    if (!m_order)
        return;
    // An order without a link opens nothing and raises no message. Text that is malformed or has
    // no scheme throws, for the caller to show, while a well-formed address of another kind, such
    // as a file: one, ends in the toast.
    const QString link = textAt(*m_order, "pay_url");
    if (link.isEmpty())
        return;
    const QUrl address(link, QUrl::StrictMode);
    if (!address.isValid() || address.scheme().isEmpty())
        throw std::invalid_argument("支付地址无效");
    const QString scheme = address.scheme().toLower();
    // Only web addresses leave the program: a reply must not make the system open a file or another
    // program's link.
    if ((scheme != QLatin1String("http") && scheme != QLatin1String("https")) || address.host().isEmpty()) {
        toast(kCantOpen);
        return;
    }
    if (!m_services.openBrowser || !m_services.openBrowser(address))
        toast(kCantOpen);
}

// Forgets the order on this side only and sends nothing to the server. The choices are untouched,
// so the form returns as it was left. A check already on its way is not stopped: if it reports
// payment, the page still closes as paid.
void PurchasePage::changeChoice() {
    m_poll->stop();
    m_order.reset();
    showBody();
}

QCoro::Task<void> PurchasePage::checkOrder(bool manual) {
    // One check runs at a time, whether from the timer, the hook or the button, so slow replies do
    // not pile up requests.
    if (!m_order || m_checking)
        co_return;
    // Copied out before the wait, during which changeChoice can clear m_order.
    const QString number = orderNumberOf(*m_order);
    if (number.isEmpty())
        co_return;
    // Past the limit only the timer ends. This check still runs, and so do later ones from the
    // button or the hook.
    if (m_orderCreatedMicros && Clock::instance().nowMicros() - *m_orderCreatedMicros > kPollCapMicros)
        m_poll->stop();

    const LifetimeWatch alive = m_lifetime.watch();
    m_checking = true;
    if (manual) {
        // Only a check the user asked for turns the button off; silent ones leave the view
        // unchanged.
        m_manualChecking = true;
        updateWaiting();
    }
    bool paid = false;
    std::optional<QString> failure;
    try {
        const QByteArray method("GET");
        const QString path = orderPath(number);
        const std::optional<Json> body;
        const Json reply = co_await m_services.api(method, path, body);
        paid = isTrueAt(reply, "paid");
    } catch (const std::exception& error) {
        failure = errorText(error);
    }
    if (!alive.alive())
        co_return;
    // Cleared after a failure too, or the guard at the top would turn away later checks.
    m_checking = false;
    if (manual)
        m_manualChecking = false;
    if (paid) {
        m_poll->stop();
        // Popping may be the end of this page, so the coroutine returns without touching a member
        // again.
        closeWith(true);
        co_return;
    }
    if (manual) {
        toast(failure ? (failure->isEmpty() ? QStringLiteral("出错了，请稍后重试") : *failure)
                      : QStringLiteral("还没收到付款，到账一般几秒内，请稍候再试"));
        updateWaiting();
    }
}

void PurchasePage::closeWith(bool paid) {
    // Stopped before the pop, so no tick starts a request while the page is on its way out.
    m_poll->stop();
    BaseNavigator::pop(*this, std::any(paid));
}

// ---- The waiting view -------------------------------------------------------------------------------------

void PurchasePage::buildWaiting() {
    // The view outlives its order: changeChoice leaves it in the stack unused, and the next order
    // or a new theme replaces it here.
    if (m_waitingBody) {
        m_stack->removeWidget(m_waitingBody);
        m_waitingBody->deleteLater();
    }
    const TavoTheme& theme = currentTheme();
    m_waitingBody = new QWidget;
    m_waitingBody->setObjectName(QStringLiteral("waiting"));
    auto* outer = new QVBoxLayout(m_waitingBody);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(m_waitingBody);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    CommonScrollBar::install(*scroll);
    scroll->viewport()->setAutoFillBackground(false);
    outer->addWidget(scroll);

    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(14);
    column->addStretch(1);
    auto* spinner = shopSpinner(56, QColor::fromRgba(kBlue), 4, content);
    column->addWidget(spinner, 0, Qt::AlignHCenter);
    column->addSpacing(8);
    QLabel* heading = serifLabel(QStringLiteral("请在打开的页面完成付款"), content);
    heading->setAlignment(Qt::AlignCenter);
    column->addWidget(heading);
    m_waitingAmount = textLabel(QString(), 16, 600, content);
    m_waitingAmount->setObjectName(QStringLiteral("waitingAmount"));
    m_waitingAmount->setAlignment(Qt::AlignCenter);
    setColor(m_waitingAmount, QColor::fromRgba(kBlue));
    column->addWidget(m_waitingAmount);
    QLabel* hint =
        textLabel(QStringLiteral("付款后回到这里，套餐会自动开通，节点自动更新。"), 14, 400, content);
    hint->setAlignment(Qt::AlignCenter);
    hint->setWordWrap(true);
    setColor(hint, mutedColor(theme));
    column->addWidget(hint);
    column->addSpacing(10);

    auto* buttons = new QWidget(content);
    buttons->setMaximumWidth(360);
    auto* buttonColumn = new QVBoxLayout(buttons);
    buttonColumn->setContentsMargins(0, 0, 0, 0);
    buttonColumn->setSpacing(10);
    m_paid = shopButton(BusyButton::Kind::filled, QColor::fromRgba(kBlue), QStringLiteral("我已付款"), 50,
                            buttons);
    m_paid->setObjectName(QStringLiteral("paid"));
    connect(m_paid, &QAbstractButton::clicked, this,
            [this] { runDetached(checkOrder(true), QStringLiteral("order check")); });
    buttonColumn->addWidget(m_paid);
    auto* reopen = shopButton(BusyButton::Kind::outlined, QColor::fromRgba(kBlue),
                                  QStringLiteral("重新打开支付页面"), 50, buttons);
    reopen->setObjectName(QStringLiteral("reopen"));
    connect(reopen, &QAbstractButton::clicked, this, [this] {
        // openPay throws for a malformed address, and an exception must not leave a slot into Qt's
        // event handling. In submit the coroutine's own catch does this.
        try {
            openPay();
        } catch (const std::exception& error) {
            toast(errorText(error));
        }
    });
    buttonColumn->addWidget(reopen);
    auto* change = shopButton(BusyButton::Kind::text, QColor::fromRgba(kBlue),
                                  QStringLiteral("换个套餐 / 支付方式"), 44, buttons);
    change->setObjectName(QStringLiteral("change"));
    connect(change, &QAbstractButton::clicked, this, &PurchasePage::changeChoice);
    buttonColumn->addWidget(change);
    column->addWidget(buttons, 0, Qt::AlignHCenter);
    column->addStretch(1);
    scroll->setWidget(content);
    // Centred in its layout, the column would take only its preferred width; together with the
    // limit above, this keeps it between 280 and 360.
    buttons->setMinimumWidth(280);

    m_stack->addWidget(m_waitingBody);
    updateWaiting();
}

void PurchasePage::updateWaiting() {
    if (!m_waitingBody || !m_order)
        return;
    // Amount and label come from the order's reply, not from the total the form worked out.
    m_waitingAmount->setText(QStringLiteral("¥") + textAt(*m_order, "amount") + QStringLiteral(" · ") +
                             textAt(*m_order, "pay_label"));
    m_paid->setEnabled(!m_manualChecking);
}

void PurchasePage::showBody() {
    m_title->setText(titleText());
    // The order of the tests is the rule: loading hides all else, an error comes before an order,
    // and an order before an empty list, so a waiting payment stays in view. The loading body also
    // serves when plans are there but no form is yet.
    QWidget* body = m_loadingBody;
    if (m_loading) {
        body = m_loadingBody;
    } else if (m_error) {
        m_errorText->setText(*m_error);
        setColor(m_errorText, mutedColor(currentTheme()));
        body = m_errorBody;
    } else if (m_order && m_waitingBody) {
        updateWaiting();
        body = m_waitingBody;
    } else if (m_plans.empty()) {
        // Its one label was made in the constructor, so the search finds it. It is coloured at
        // each showing, as this body is not rebuilt for a new theme.
        setColor(m_emptyBody->findChild<QLabel*>(), mutedColor(currentTheme()));
        body = m_emptyBody;
    } else if (m_formBody) {
        updateChoices();
        body = m_formBody;
    }
    m_stack->setCurrentWidget(body);
    emit bodyChanged();
}

void PurchasePage::toast(const QString& text) {
    // Where no message bar is found for this page, the text is dropped.
    if (MessageBar* bar = OverlayHost::messageBarOf(this))
        bar->showMessage(text, MessageBar::Mode::replace);
}

void PurchasePage::paintEvent(QPaintEvent*) {
    QPainter(this).fillRect(rect(), currentTheme().page);
}

} // namespace velyn

#include "moc_purchase_page.cpp"
