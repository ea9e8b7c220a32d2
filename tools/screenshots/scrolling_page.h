#pragma once

#include <QWidget>

class QScrollArea;

namespace velyn::screenshots {

// A page in the theme's page colour whose content scrolls: content wider or taller than the window scrolls
// rather than widening the shot beyond its layout's size. A subclass fills `content()` (its layout's
// margins are its own) and then shows it with `showContent`.
class ScrollingPage : public QWidget {
protected:
    ScrollingPage();

    QWidget* content() const { return m_content; }
    void showContent();

    void paintEvent(QPaintEvent* event) override;

private:
    QScrollArea* m_scroll;
    QWidget* m_content;
};

} // namespace velyn::screenshots
