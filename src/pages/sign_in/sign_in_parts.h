#pragma once

#include "widgets/accessibility/accessible_element.h"

#include "theme/svg_icon.h"

#include <QAbstractButton>
#include <QColor>
#include <QLineEdit>
#include <QString>
#include <QWidget>

#include <functional>

class QLabel;

// The pieces of the pages shown before sign-in, each painted by hand so that sizes and colours stay those of
// the design in both themes.

namespace velyn {
class SpinnerTurn;
}

namespace velyn::signin {

// The design's accent (the theme's seed) and error red; fixed, not the scheme's generated roles.
QColor accentColor();
QColor errorColor();

// Sizes of the form's pieces in one place.
struct FormStyle {
    int fieldHeight = 50;
    qreal fieldRadius = 12;
    int fieldPadding = 14;
    int iconSize = 18;
    int iconGap = 10;
    int labelGap = 6;
    int buttonHeight = 54;
    qreal buttonRadius = 14;
    int checkSize = 18;
    qreal errorRadius = 10;
    int errorPadding = 12;
};
const FormStyle& formStyle();

// An input as the design draws it: a rounded field with an icon at its start, the text, and an optional
// button at its end. The line edit inside is the real editor.
class InputFrame final : public QWidget {
    Q_OBJECT
public:
    using IconOf = std::function<IconSvg(QColor)>;
    explicit InputFrame(IconOf leading, QWidget* parent = nullptr);

    QLineEdit& edit() const { return *m_edit; }
    // Places a button at the field's end (the password's eye).
    void setTrailing(QWidget* trailing);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void restyle();
    void place();

    IconOf m_leading;
    SvgIcon* m_icon;
    QLineEdit* m_edit;
    QWidget* m_trailing = nullptr;
};

// A small square button showing one stroke icon (the password's eye).
class IconToggle final : public QAbstractButton {
    Q_OBJECT
public:
    explicit IconToggle(QWidget* parent = nullptr);
    void setIcon(IconSvg icon);
    const IconSvg& icon() const { return m_icon; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    IconSvg m_icon;
};

// A field with a small label above it, in the given colour.
class LabeledField final : public QWidget {
    Q_OBJECT
public:
    LabeledField(QWidget* field, QWidget* parent = nullptr);
    void setLabel(const QString& text, const QColor& color);
    QString label() const;

private:
    QLabel* m_label;
    QWidget* m_field;
};

// A check box with its label: the design's square tick, not the program's switch.
class CheckRow final : public QAbstractButton {
    Q_OBJECT
public:
    explicit CheckRow(QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// Plain outside text (a backend's message, an address) wrapped anywhere it must, so that it never widens
// the page: the error box.
// It is an alert to assistive technology: the form gives it the focus and announces it when an attempt
// fails, so that the user hears what went wrong without hunting for it.
class ErrorBox final : public QWidget, public AccessibleElement {
    Q_OBJECT
public:
    explicit ErrorBox(QWidget* parent = nullptr);
    void setText(const QString& text);
    const QString& text() const { return m_text; }
    // Takes the focus and tells assistive technology of the failure it shows.
    void announce();
    AccessibleFacts accessibleFacts() const override;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QString m_text;
};

// The full-width main button in the accent colour; while busy a small white spinner turns before the busy
// text.
class PrimaryButton final : public QAbstractButton {
    Q_OBJECT
public:
    explicit PrimaryButton(QWidget* parent = nullptr);
    ~PrimaryButton() override;

    void setBusy(bool busy, const QString& busyText);
    bool isBusy() const { return m_busy; }
    const QString& busyText() const { return m_busyText; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_busy = false;
    QString m_busyText;
    SpinnerTurn* m_spinner;
};

// A text link in the accent colour; elided when the room is short.
class TextLink final : public QAbstractButton {
    Q_OBJECT
public:
    explicit TextLink(QWidget* parent = nullptr);
    void setPointSize(qreal size) {
        m_size = size;
        updateGeometry();
    }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    qreal m_size = 14;
};

} // namespace velyn::signin
