#pragma once

#include "pages/home/home_style.h"
#include "pages/home/nav_item.h"

#include <QWidget>

#include <array>

namespace velyn::home {

// The shell's tab bar in one of its two forms: a 64 px column at the left edge with the program's icon above
// the items (side bar), or a 56 px row of three equal items under the page (bottom bar). Both sit on the bar
// background with a hairline towards the page. The bar shows a selection; the shell decides what a tap does.
class HomeNavBar final : public QWidget {
    Q_OBJECT
public:
    HomeNavBar(NavForm form, HomeTab selected, QWidget* parent = nullptr);

    NavForm form() const { return m_form; }
    HomeTab selected() const { return m_selected; }
    void setSelected(HomeTab tab);
    HomeNavItem& item(HomeTab tab) const { return *m_items[std::size_t(tab)]; }

signals:
    void tabTapped(HomeTab tab);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QRect appIconRect() const;

    NavForm m_form;
    HomeTab m_selected;
    std::array<HomeNavItem*, kHomeTabCount> m_items{};
};

} // namespace velyn::home
