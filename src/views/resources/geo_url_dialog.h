#pragma once

#include <QString>
#include <QWidget>

#include <optional>

namespace velyn {

class CommonDialog;
class OutlinedField;

// The address dialog of one geo-data file: a field of one to five lines holding the address (Enter starts
// a new line). Submit closes with the text exactly as typed unless it is empty; Reset, offered only when
// there is a default address and the address on opening differs from it, closes with the default.
class UpdateGeoUrlFormDialog final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxLines = 5;

    UpdateGeoUrlFormDialog(const QString& url, std::optional<QString> defaultUrl, QWidget* parent = nullptr);

    OutlinedField* field() const { return m_field; }
    // Whether Reset belongs in the actions (decided once, when the dialog is built).
    bool offersReset() const;

    void handleUpdate();
    void handleReset();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    OutlinedField* m_field;
    std::optional<QString> m_defaultUrl;
    QString m_openedWith;
};

// The framed dialog, titled with the file's label, with Reset (when offered) and Submit.
CommonDialog* buildGeoUrlDialog(const QString& title, const QString& url,
                                const std::optional<QString>& defaultUrl);

} // namespace velyn
