#pragma once

#include "common/detached.h"
#include "widgets/input_dialog.h"
#include "widgets/list/list_item.h"
#include "widgets/list/options_dialog.h"
#include "widgets/list/radio_group.h"
#include "widgets/program_dialogs.h"

#include <QCoroTask>

#include <any>
#include <functional>
#include <optional>

namespace velyn {

// The value of a dialog's or page's result as T; none when there was none or it is of another type.
template <typename T> std::optional<T> resultOf(const std::optional<std::any>& result) {
    if (!result || !result->has_value())
        return std::nullopt;
    if (const T* value = std::any_cast<T>(&*result))
        return *value;
    return std::nullopt;
}

// A switch at the row's end showing the value; moving it, or tapping anywhere else on the row, flips it and
// tells `onChanged` the new state.
class SwitchDelegate final : public Delegate {
public:
    SwitchDelegate(bool value, std::function<void(bool)> onChanged);

    QWidget* buildTrailing() const override;
    void tap(ListItem& row) const override;

private:
    bool m_value;
    std::function<void(bool)> m_onChanged;
};

// A radio before the text standing for `value` in the nearest enclosing RadioGroup; a tap on the row runs
// `onTap`.
template <typename T> class RadioDelegate final : public Delegate {
public:
    RadioDelegate(T value, std::function<void()> onTap)
        : m_value(std::move(value))
        , m_onTap(std::move(onTap)) {}

    QWidget* buildLeading() const override { return new RadioMark(m_value, matchesValue(m_value)); }
    void tap(ListItem&) const override {
        if (m_onTap)
            m_onTap();
    }

private:
    T m_value;
    std::function<void()> m_onTap;
};

// Edits a text in the input dialog; `onChanged` gets the submitted or reset text, or none when the dialog was
// dismissed (it is always called, unless the row went meanwhile).
class InputDelegate final : public Delegate {
public:
    InputDelegate(QString title, QString value, std::optional<QString> suffixText,
                  std::function<void(std::optional<QString>)> onChanged, TextValidator validator = {},
                  std::optional<QString> resetValue = std::nullopt);

    void tap(ListItem& row) const override;

private:
    InputDialogProps m_props;
    std::function<void(std::optional<QString>)> m_onChanged;
};

// Picks one of the options in the options dialog; `onChanged` gets the choice, or none when the dialog was
// dismissed or the selected radio was tapped again (it is always called, unless the row went meanwhile).
template <typename T> class OptionsDelegate final : public Delegate {
public:
    OptionsDelegate(QList<T> options, QString title, T value, std::function<QString(const T&)> textBuilder,
                    std::function<void(std::optional<T>)> onChanged)
        : m_options(std::move(options))
        , m_title(std::move(title))
        , m_value(std::move(value))
        , m_textBuilder(std::move(textBuilder))
        , m_onChanged(std::move(onChanged)) {}

    void tap(ListItem& row) const override {
        DialogBuilder build = [title = m_title, options = m_options, value = m_value, text = m_textBuilder] {
            return buildOptionsDialog<T>(title, options, value, text);
        };
        runDetached(choose(row.lifetime().watch(), std::move(build), m_onChanged),
                    QStringLiteral("options row"));
    }

private:
    static QCoro::Task<void> choose(LifetimeWatch row, DialogBuilder build,
                                    std::function<void(std::optional<T>)> onChanged) {
        QCoro::Task<std::optional<T>> shown = showProgramDialogAs<T>(std::move(build));
        const std::optional<T> result = co_await std::move(shown);
        row.check();
        if (onChanged)
            onChanged(result);
    }

    QList<T> m_options;
    QString m_title;
    T m_value;
    std::function<QString(const T&)> m_textBuilder;
    std::function<void(std::optional<T>)> m_onChanged;
};

// Opens a page: in the narrow layout the row grows into it (OpenContainer), otherwise it is pushed as a full
// page. The page's result reaches the row when it closes.
class OpenDelegateBase : public Delegate {
public:
    explicit OpenDelegateBase(std::function<QWidget*()> target);

    // A new page for each opening.
    QWidget* buildTarget() const;
    virtual void deliver(const std::optional<std::any>& result) const = 0;
    void tap(ListItem& row) const override;

private:
    std::function<QWidget*()> m_target;
};

template <typename T> class OpenDelegate final : public OpenDelegateBase {
public:
    OpenDelegate(std::function<QWidget*()> target, std::function<void(std::optional<T>)> onChanged)
        : OpenDelegateBase(std::move(target))
        , m_onChanged(std::move(onChanged)) {}

    void deliver(const std::optional<std::any>& result) const override {
        if (m_onChanged)
            m_onChanged(resultOf<T>(result));
    }

private:
    std::function<void(std::optional<T>)> m_onChanged;
};

} // namespace velyn
