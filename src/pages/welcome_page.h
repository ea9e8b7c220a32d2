#pragma once

#include "sign_in_form.h"

#include <QWidget>

class QLabel;
class QScrollArea;

namespace velyn {

class UiTimer;
class LocaleSwitcher;

namespace motion {
class AnimationController;
}

namespace signin {
class TextLink;
}

// The page of a signed-out user: the product's header with the language menu, a short pitch, a link to buy
// a plan on the website and the sign-in form, on a diagonal gradient. Its content fades and rises in once,
// shortly after it is first shown.
class WelcomePage final : public QWidget {
    Q_OBJECT
public:
    using Services = SignInServices;

    explicit WelcomePage(Services services, QWidget* parent = nullptr);
    ~WelcomePage() override;

    LoginForm& form() const { return *m_form; }
    LocaleSwitcher& localeSwitcher() const { return *m_switcher; }
    signin::TextLink& buyLink() const { return *m_buyLink; }
    QScrollArea& scrollArea() const { return *m_scroll; }
    // The entrance's progress, 0 before it starts and 1 once it is over.
    qreal entranceValue() const;

    // The fixed texts shown now, top to bottom: for tests of the language switch.
    QStringList fixedTexts() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void retranslate();
    void applyEntrance(qreal value);

    Services m_services;
    QScrollArea* m_scroll;
    QWidget* m_content;
    QWidget* m_column;
    LocaleSwitcher* m_switcher;
    QLabel* m_kicker;
    QLabel* m_headline;
    QLabel* m_pitch;
    signin::TextLink* m_buyLink;
    LoginForm* m_form;
    UiTimer* m_entranceDelay;
    motion::AnimationController* m_entrance;
    bool m_shownOnce = false;
};

} // namespace velyn
