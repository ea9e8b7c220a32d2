#pragma once

#include "home/home_style.h"
#include "home/nav_item.h"

#include "widgets/accessibility/accessible_element.h"

#include <QWidget>

#include <array>
#include <functional>

namespace velyn::home {

// A tab entry that its own screen area draws (the invitation tab's, with its badge): the bar tells it when
// its tab is selected and hears its taps. In the side bar it is as wide as the bar.
class CustomNavEntry : public QWidget, public AccessibleElement {
    Q_OBJECT
public:
    explicit CustomNavEntry(QWidget* parent = nullptr);
    virtual void setSelected(bool selected) = 0;
    virtual bool isSelected() const = 0;

    // A tab read by what it paints (its label and badge), selected while it is the current one, acting on
    // Space and Enter as on a tap.
    AccessibleFacts accessibleFacts() const override;
    bool hasAccessiblePress() const override { return true; }
    void accessiblePress() override { emit tapped(); }

protected:
    void keyPressEvent(QKeyEvent* event) override;

signals:
    void tapped();
};

// Makes the entry for a bar form, selected or not, as a child of the bar.
using NavEntryFactory = std::function<CustomNavEntry*(NavForm form, bool selected, QWidget* parent)>;

// The shell's tab bar in one of its two forms: a 64 px column at the left edge with the program's icon above
// the items (side bar), or a 56 px row of three equal items under the page (bottom bar). Both sit on the bar
// background with a hairline towards the page. The bar shows a selection; the shell decides what a tap does.
class HomeNavBar final : public QWidget {
    Q_OBJECT
public:
    // `invitationEntry`, when given, makes the invitation tab's entry; otherwise a plain item stands in.
    HomeNavBar(NavForm form, HomeTab selected, QWidget* parent = nullptr,
               const NavEntryFactory& invitationEntry = {});

    NavForm form() const { return m_form; }
    HomeTab selected() const { return m_selected; }
    void setSelected(HomeTab tab);
    // The plain item of a tab; not for a tab whose entry was made by a factory.
    HomeNavItem& item(HomeTab tab) const { return *m_items[std::size_t(tab)]; }
    // The entry of a tab as it stands in the bar (a plain item or a custom entry).
    QWidget* entry(HomeTab tab) const { return m_entries[std::size_t(tab)]; }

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
    std::array<QWidget*, kHomeTabCount> m_entries{};
    CustomNavEntry* m_custom = nullptr; // the invitation entry, when made by a factory
};

} // namespace velyn::home
