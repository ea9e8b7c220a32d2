#pragma once

#include "common/json.h"
#include "common/lifetime.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTimeZone>
#include <QWidget>

#include <QCoroTask>

#include <functional>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QScrollArea;
class QStackedWidget;

namespace velyn {

class BusyButton;
class Spinner;

// What the invitation page reaches of the program.
struct InviteServices {
    // An authenticated backend call under "/api/client" (the account service's `clientApi`).
    std::function<QCoro::Task<Json>(QByteArray method, QString path, std::optional<Json> body)> api;
    // `openWeb`: opens the address with the app-source query; fails for one that is not http(s).
    std::function<QCoro::Task<void>(QString address)> openWeb;
    // Puts text on the clipboard; false when it could not.
    std::function<bool(const QString& text)> copyText;
    // The time zone the history's dates are written in: the machine's own.
    QTimeZone zone = QTimeZone::systemTimeZone();
};

// What the withdrawal dialog is submitted with.
struct WithdrawRequest {
    QString amount;
    QString method;
    QString account;
};

// The withdrawal dialog's form: the amount (filled with what can be withdrawn), the method among the
// programme's, the account; nothing is checked here, the backend judges the request.
class WithdrawForm final : public QWidget {
    Q_OBJECT
public:
    WithdrawForm(double available, const QStringList& methods, QWidget* parent = nullptr);

    QLineEdit* amountField() const { return m_amount; }
    QComboBox* methodBox() const { return m_method; }
    QLineEdit* accountField() const { return m_account; }
    QString amountLabel() const;
    WithdrawRequest request() const;

private:
    QLabel* m_amountLabel;
    QLineEdit* m_amount;
    QComboBox* m_method;
    QLineEdit* m_account;
};

// The invitation tab of the home shell: the referral programme of "/invite" (link and code, the rate and
// its tiers, the statistics, how it works, the history), copying the link or a share text, and a withdrawal
// of the commission through a dialog. It loads when built and keeps its document until reloaded (a pull at
// the top of the list, "重试", or after an accepted withdrawal).
class InviteView final : public QWidget {
    Q_OBJECT
public:
    static constexpr QRgb kAccent = 0xFFF5533D;
    static constexpr QRgb kGradientFrom = 0xFFFF8A3D;
    static constexpr QRgb kGradientTo = 0xFFF5365C;

    explicit InviteView(InviteServices services, QWidget* parent = nullptr);
    ~InviteView() override;

    // `_load`: one load at a time; later calls while one runs do nothing.
    QCoro::Task<void> load();
    // `_withdraw`: the minimum check, the dialog, the request.
    QCoro::Task<void> withdraw();

    bool isLoading() const { return m_loading; }
    const std::optional<Json>& document() const { return m_data; }
    std::optional<QString> error() const { return m_error; }

    // The display texts the backend may replace, the share text and the steps.
    QString text(const char* key, const QString& fallback) const;
    QString shareText() const;
    QStringList steps() const;
    // The lines of the history, "description|amount|status", in order.
    QStringList historyLines() const;
    // The message bar's text now, and those waiting behind it.
    QString shownMessage() const;
    QStringList waitingMessages() const;

signals:
    // The body or the document changed; for tests and screenshots.
    void bodyChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showBody();
    void buildProgramme();
    QWidget* notice(QWidget* parent);
    QWidget* hero(QWidget* parent);
    QWidget* stats(QWidget* parent);
    QWidget* tiers(QWidget* parent);
    QWidget* howTo(QWidget* parent);
    QWidget* history(QWidget* parent);
    void copy(const QString& text, const QString& message);
    void toast(const QString& text);
    void openWebPage();

    InviteServices m_services;
    std::optional<Json> m_data;
    std::optional<QString> m_error;
    bool m_loading = false;
    qreal m_pull = 0; // how far the list has been pulled past its top, in wheel units

    QStackedWidget* m_stack = nullptr;
    QWidget* m_loadingBody = nullptr;
    QWidget* m_errorBody = nullptr;
    QLabel* m_errorText = nullptr;
    QWidget* m_closedBody = nullptr;
    QScrollArea* m_programme = nullptr;
    Spinner* m_heroSpinner = nullptr;
    Spinner* m_pullSpinner = nullptr;
    OwnerLifetime m_lifetime; // last: ends first
};

} // namespace velyn
