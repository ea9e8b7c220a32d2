#pragma once

#include "widgets/common_dialog.h"

#include <QStringList>
#include <QWidget>

#include <any>
#include <functional>
#include <optional>

namespace velyn {

class ListItem;
class RadioGroup;

// The content of the options dialog: one radio row per option, in order, inside a radio group whose
// selection is the current option. Tapping a row closes the dialog with its option (the current one too);
// tapping the selected radio itself clears the choice and closes with none. The current option's row is
// brought into view after the first frame, so it shows in a long list.
class OptionsDialog final : public QWidget {
    Q_OBJECT
public:
    // The options by their texts; `current` is the index of the current value, if it is one of them.
    // `optionAt` gives the value the dialog closes with for an index.
    OptionsDialog(const QStringList& labels, std::optional<int> current,
                  std::function<std::any(int)> optionAt, QWidget* parent = nullptr);

    int count() const { return int(m_rows.size()); }
    ListItem* row(int index) const { return m_rows.value(index); }
    RadioGroup* group() const { return m_group; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void closeWithIndex(std::optional<int> index);
    void revealCurrent();

    std::function<std::any(int)> m_optionAt;
    std::optional<int> m_current;
    RadioGroup* m_group;
    QList<ListItem*> m_rows;
    bool m_revealed = false;
};

// The framed dialog: the title, no actions, and 8 pixels of padding left and right, 16 above and below.
CommonDialog* frameOptionsDialog(const QString& title, OptionsDialog* content);

template <typename T>
CommonDialog* buildOptionsDialog(const QString& title, const QList<T>& options, const T& value,
                                 const std::function<QString(const T&)>& textBuilder) {
    QStringList labels;
    std::optional<int> current;
    for (qsizetype i = 0; i < options.size(); ++i) {
        labels.append(textBuilder(options[i]));
        if (!current && options[i] == value)
            current = int(i);
    }
    auto* content =
        new OptionsDialog(labels, current, [options](int index) { return std::any(options[index]); });
    return frameOptionsDialog(title, content);
}

} // namespace velyn
