#pragma once

#include "common/json.h"
#include "common/lifetime.h"
#include "common/notifier.h"

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <QWidget>

#include <QCoroTask>

#include <functional>
#include <optional>
#include <vector>

class QLabel;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;

namespace velyn {

class BusyButton;
class ChoiceButtons;
class UiTimer;

namespace shop {
class ShopCard;
} // namespace shop

// What the purchase page reaches of the program.
struct PurchaseServices {
    // An authenticated backend call under "/api/client" (the account service's `clientApi`): the reply's
    // JSON object, or a failure whose text is for the user.
    std::function<QCoro::Task<Json>(QByteArray method, QString path, std::optional<Json> body)> api;
    // Asks the system to open an http(s) address in the default browser; false when it could not.
    std::function<bool(const QUrl& address)> openBrowser;
    // Calls the function each time the application becomes active again, until the subscription ends.
    std::function<Subscription(std::function<void()>)> whenActive;
};

// Buying or renewing a plan inside the client: the plans, periods and payment methods of "/plans" with the
// price and the method's surcharge, an order, its payment address opened in the browser, then a wait until
// the backend reports the order paid. Pushed as a full page; it closes with true once paid, with false from
// its close button.
//
// Money is whole cents throughout. A price that does not read as a number, is negative or is absurdly
// large is no price: the total shows a dash and the pay button stays off, so no wrong sum is shown or
// charged. Payment addresses open only as http or https addresses; any other kind shows the can't-open
// text and opens nothing.
class PurchasePage final : public QWidget {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kPollInterval{3000};
    // An order older than this stops the timed checks (the foreground and manual checks go on).
    static constexpr qint64 kPollCapMicros = 1'800'000'000;

    explicit PurchasePage(PurchaseServices services, QWidget* parent = nullptr);
    ~PurchasePage() override;

    // `_load`: fetches the plans and sets the default choices.
    QCoro::Task<void> load();
    // `_submit`: creates the order, opens the payment address and starts the poll.
    QCoro::Task<void> submit();
    // `_checkOrder`: one order-status check.
    QCoro::Task<void> checkOrder(bool manual);
    // `_openPay`: opens the order's payment address; fails for an address that is not one.
    void openPay();
    // Back to the form with the earlier choices (the poll ends, the order is dropped).
    void changeChoice();

    void selectPlan(std::size_t index);
    void selectPeriod(const QString& key);
    void selectMethod(const QString& value);

    // What it shows and holds.
    bool isLoading() const { return m_loading; }
    std::optional<QString> error() const { return m_error; }
    bool isSubmitting() const { return m_submitting; }
    bool isChecking() const { return m_checking; }
    bool isPolling() const;
    const std::optional<Json>& order() const { return m_order; }
    std::optional<Json> selectedPlanId() const { return m_planId; }
    std::optional<QString> selectedPeriod() const { return m_period; }
    std::optional<QString> selectedMethod() const { return m_method; }
    QString titleText() const;
    // `_amountCents` and `_feeCents`; none when the price is none.
    std::optional<qint64> amountCents() const;
    std::optional<qint64> feeCents() const;
    // "¥20.02" (a dash without a price), and "含手续费 ¥0.12" or the empty text.
    QString totalText() const;
    QString feeLineText() const;
    bool canPay() const;
    // The message bar's text now.
    QString shownMessage() const;

protected:
    void paintEvent(QPaintEvent* event) override;

signals:
    // The page's body changed (loading, error, form, waiting); for tests and screenshots.
    void bodyChanged();

private:
    const Json* plan() const;
    const Json* periodRow() const;
    const Json* methodRow() const;

    void showBody();
    void buildForm();
    void fillPlanPart();
    void updateChoices();
    void updatePayBar();
    void buildWaiting();
    void updateWaiting();
    void toast(const QString& text);
    void closeWith(bool paid);

    PurchaseServices m_services;

    bool m_loading = true;
    std::optional<QString> m_error;
    std::vector<Json> m_plans;
    std::vector<Json> m_methods;
    std::optional<Json> m_planId;
    std::optional<QString> m_period;
    std::optional<QString> m_method;
    bool m_submitting = false;
    std::optional<Json> m_order;
    std::optional<qint64> m_orderCreatedMicros;
    bool m_checking = false;
    bool m_manualChecking = false;

    QLabel* m_title = nullptr;
    QStackedWidget* m_stack = nullptr;
    QWidget* m_loadingBody = nullptr;
    QWidget* m_errorBody = nullptr;
    QLabel* m_errorText = nullptr;
    QWidget* m_emptyBody = nullptr;
    QWidget* m_formBody = nullptr;
    QScrollArea* m_formScroll = nullptr;
    QWidget* m_formContent = nullptr;
    QWidget* m_planPart = nullptr; // features and periods of the chosen plan
    QVBoxLayout* m_planPartLayout = nullptr;
    std::vector<shop::ShopCard*> m_planCards;
    std::vector<shop::ShopCard*> m_periodCards;
    ChoiceButtons* m_periodChoices = nullptr; // the period cards, for the arrow keys
    std::vector<shop::ShopCard*> m_methodCards;
    QLabel* m_planHeading = nullptr;
    QLabel* m_total = nullptr;
    QLabel* m_feeLine = nullptr;
    BusyButton* m_pay = nullptr;
    QWidget* m_waitingBody = nullptr;
    QLabel* m_waitingAmount = nullptr;
    BusyButton* m_paid = nullptr;
    UiTimer* m_poll = nullptr;
    std::optional<Json> m_builtPlanId; // the plan whose periods the form shows
    Subscription m_active;
    OwnerLifetime m_lifetime; // last: ends first
};

} // namespace velyn
