#pragma once

#include "common/notifier.h"
#include "l10n/pre_login_text.h"

#include <QColor>
#include <QString>
#include <QWidget>

#include <optional>
#include <span>

class QMenu;

namespace velyn {

class ProviderContainer;

// One entry of the language menu.
struct LocaleChoice {
    QString shortLabel;
    std::optional<QString> code; // none follows the system
    QString menuLabel;
};

// The choices in menu order: follow the system, English, Simplified Chinese.
std::span<const LocaleChoice> localeChoices();
// The choice shown for a language setting: the one with that code, else (a code set elsewhere, such as
// "ja") the first.
const LocaleChoice& currentLocaleChoice(const std::optional<QString>& setting);

// One row of the language menu: a tick for the stored choice (or the tick's room), then the label.
class LocaleMenuRow final : public QWidget {
    Q_OBJECT
public:
    LocaleMenuRow(const LocaleChoice& choice, bool ticked, QWidget* parent = nullptr);

    const LocaleChoice& choice() const { return m_choice; }
    bool isTicked() const { return m_ticked; }

    QSize sizeHint() const override;

signals:
    void chosen();

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    LocaleChoice m_choice;
    bool m_ticked;
    bool m_hovered = false;
};

// The compact language pill of the pages before sign-in: the current choice's short label between a
// language icon and a chevron. A press opens the menu of choices; choosing one stores its code as the
// language setting.
class LocaleSwitcher final : public QWidget {
    Q_OBJECT
public:
    struct Colors {
        QColor text;
        QColor icon;
        QColor border;
    };

    LocaleSwitcher(ProviderContainer& container, Colors colors, QWidget* parent = nullptr);
    ~LocaleSwitcher() override;

    const LocaleChoice& currentChoice() const { return currentLocaleChoice(m_setting); }
    // Opens the menu below the pill (it does not wait for the choice).
    void openMenu();
    // The open menu, or none.
    QMenu* menu() const;
    // Stores the choice's code as the language setting, every other setting as it was.
    void choose(const std::optional<QString>& code);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QFont labelFont() const;
    qreal labelWidth() const;

    ProviderContainer& m_container;
    Colors m_colors;
    std::optional<QString> m_setting;
    QMenu* m_menu = nullptr;
    Subscription m_subscription; // last: ends before the members its listener touches
};

// The pill in the theme's colours on a page of its own, for the screenshot gallery.
QWidget* makeLocaleSwitcherDemo(ProviderContainer& container, QWidget* parent = nullptr);

} // namespace velyn
