#pragma once

#include "common/lifetime.h"

#include <QAbstractButton>
#include <QList>
#include <QSet>
#include <QStringList>
#include <QWidget>

#include <QCoroTask>

#include <array>
#include <optional>

namespace velyn {

class CommonDialog;
class ConfigServices;
class OutlinedField;
class ProviderContainer;
struct ClashConfig;

namespace motion {
class AnimationController;
class CommonExpandIcon;
} // namespace motion

// The five ports of the patch configuration in the dialog's order: mixed, HTTP, SOCKS, redirect, TPROXY.
inline constexpr int kPortFieldCount = 5;
using PortValues = std::array<qint64, kPortFieldCount>;

PortValues portsOf(const ClashConfig& config);
ClashConfig withPorts(ClashConfig config, const PortValues& ports);

// The check of one port field, given the texts of all five (in the dialog's order), the field's place,
// its label and the ports found held by other programs. The first failing step gives the message: empty;
// not a whole number; out of 1024..49151 (the four extra ports may also be 0, which leaves them off);
// the same port as another field (by number, so 8080 and 08080 clash); a port another program holds.
std::optional<QString> validatePortField(const QStringList& texts, int index, const QString& label,
                                         const QSet<qint64>& inUse = {});

// The expand button at the start of the dialog's actions: a round tonal button around the turning chevron.
class PortExpandButton final : public QAbstractButton {
    Q_OBJECT
public:
    explicit PortExpandButton(QWidget* parent = nullptr);

    motion::CommonExpandIcon* icon() const { return m_icon; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    motion::CommonExpandIcon* m_icon;
};

// The content of the port dialog: the mixed port always, the other four while expanded (the change of
// height animated over 200 ms). Its five texts are read once from the stored ports when it is built.
// Every field is checked on Submit, shown or hidden; a hidden one that fails expands the dialog, so that
// an invalid port is never stored.
class PortDialog final : public QWidget {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kExpandDuration{200};

    PortDialog(ProviderContainer& ref, ConfigServices& services, QWidget* parent = nullptr);
    ~PortDialog() override;

    bool isExpanded() const { return m_expanded; }
    OutlinedField* field(int index) const { return m_fields[size_t(index)]; }
    QWidget* extras() const { return m_extras; }
    PortExpandButton* expandButton() const { return m_expandButton; }
    QAbstractButton* resetButton() const { return m_reset; }
    QAbstractButton* submitButton() const { return m_submit; }
    // The action row handed to the dialog frame.
    QWidget* actionRow() const { return m_actionRow; }

    // Submit: checks every field, then that the ports not stored already are free, stores the five ports in
    // one update and closes the dialog with true.
    QCoro::Task<void> handleUpdate();
    // Reset: once confirmed, stores 7890 and four zeros and closes the dialog.
    QCoro::Task<void> handleReset();
    // Shows or hides the four extra fields; their texts stay.
    void handleMore();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QStringList texts() const;
    // Runs every field's check; true when all pass. A hidden field that fails expands the dialog.
    bool validateAll();
    void setExpanded(bool expanded);
    void applyExtrasHeight();
    void refitDialog();

    ProviderContainer& m_ref;
    ConfigServices& m_services;
    std::array<OutlinedField*, kPortFieldCount> m_fields{};
    QStringList m_labels;
    QWidget* m_extras = nullptr;
    QWidget* m_extrasInner = nullptr;
    QWidget* m_actionRow = nullptr;
    PortExpandButton* m_expandButton = nullptr;
    QAbstractButton* m_reset = nullptr;
    QAbstractButton* m_submit = nullptr;
    motion::AnimationController* m_expandAnimation = nullptr;
    bool m_expanded = false;
    bool m_submitting = false;
    QSet<qint64> m_inUse;
    QSet<int> m_touched;
    OwnerLifetime m_lifetime; // last: ends first
};

// The framed port dialog, titled "Port", with the expand button, Reset and Submit.
CommonDialog* buildPortDialog(ProviderContainer& ref, ConfigServices& services);

} // namespace velyn
