#pragma once

#include "settings/settings_widgets.h"
#include "widgets/accessibility/choices.h"

#include <QAbstractButton>
#include <QCoroTask>
#include <QWidget>

#include <optional>

namespace velyn {

// A modal bottom sheet with a heading and a column of rows (icon, label, a check mark on the marked one);
// tapping a row closes the sheet with that row's index.
class PickerSheet final : public QWidget {
    Q_OBJECT
public:
    struct Row {
        SettingsIcon icon;
        QString label;
        bool checked = false;
    };

    PickerSheet(const QString& heading, QList<Row> rows, QWidget* parent = nullptr);

    const QList<Row>& rows() const { return m_rows; }

    // Opens the sheet over the host of `context` in every layout; yields the chosen index, none when
    // dismissed.
    static QCoro::Task<std::optional<int>> show(QWidget& context, QString heading, QList<Row> rows);

private:
    QList<Row> m_rows;
};

// One row of a picker sheet; object name "pickerRow<index>". Read as a radio button, checked where the
// mark is.
class PickerRow final : public QAbstractButton, public AccessibleChoice {
    Q_OBJECT
public:
    explicit PickerRow(PickerSheet::Row row, QWidget* parent = nullptr);
    const PickerSheet::Row& row() const { return m_row; }
    bool isChosen() const override { return m_row.checked; }
    QSize sizeHint() const override { return {280, 52}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    PickerSheet::Row m_row;
};

} // namespace velyn
