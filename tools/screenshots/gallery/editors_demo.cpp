/*
 * Builds three editor pages of equal size in one row and brings two of them into a state worth
 * showing by calling into them after construction. The pages' selections are made on one
 * ProviderContainer held by the demo widget, so the container has to outlive the pages.
 */
#include "gallery/editors_demo.h"

#include "editor_selection.h"
#include "l10n/app_localizations.h"
#include "state/state_container.h"
#include "widgets/editors/editor_page.h"

#include <QHBoxLayout>

#include <memory>

namespace velyn {
namespace {

constexpr int kEditorsSpacing = 16;
constexpr int kPageWidth = 340;
constexpr int kPageHeight = 420;

// Holds the state the pages' selections live in; the pages go before it.
class EditorsDemo final : public QWidget {
public:
    explicit EditorsDemo(QWidget* parent)
        : QWidget(parent) {
        const AppLocalizations& texts = appLocalizations();
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(kEditorsSpacing);

        auto* list =
            new ListInputPage(std::make_unique<ProviderSelection>(m_container), texts.bypassDomain(),
                              {QStringLiteral("localhost"), QStringLiteral("*.local"),
                               QStringLiteral("127.*"), QStringLiteral("10.*"), QStringLiteral("192.168.*")});
        list->handleSelected(1);
        list->handleSelected(3);

        MapInputPage::Result hosts;
        hosts.insert(QStringLiteral("router.lan"), QStringLiteral("192.168.1.1"));
        hosts.insert(QStringLiteral("nas.lan"), QStringLiteral("192.168.1.20, 192.168.1.21"));
        hosts.insert(QStringLiteral("printer.lan"), QStringLiteral("192.168.1.40"));
        auto* map = new MapInputPage(std::make_unique<ProviderSelection>(m_container),
                                     QStringLiteral("Hosts"), hosts);
        map->model().apply(QStringLiteral("nas.lan"),
                           {QStringLiteral("nas.lan"), QStringLiteral("192.168.1.22")});

        auto* empty =
            new ListInputPage(std::make_unique<ProviderSelection>(m_container), texts.bypassDomain(), {});

        // The casts give the braced list a single element type, since the pages are of two
        // classes.
        for (QWidget* page :
             {static_cast<QWidget*>(list), static_cast<QWidget*>(map), static_cast<QWidget*>(empty)}) {
            page->setFixedSize(kPageWidth, kPageHeight);
            row->addWidget(page);
            m_pages.append(page);
        }
    }

    // Runs before the members are destroyed. Left to ~QWidget, the child pages would be deleted
    // only after m_container was gone, while their selections were made on it.
    ~EditorsDemo() override { qDeleteAll(m_pages); }

private:
    ProviderContainer m_container;
    QList<QWidget*> m_pages;
};

} // namespace

QWidget* makeEditorsDemo(QWidget* parent) {
    return new EditorsDemo(parent);
}

} // namespace velyn
