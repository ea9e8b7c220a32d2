/*
 * Builds a page with three NullStatus widgets in one row, each given its own text and
 * illustration; the page is their parent, so deleting it deletes them too.
 */
#include "gallery/empty_states_demo.h"

#include "widgets/empty/empty_illustrations.h"
#include "widgets/empty/null_status.h"

#include <QHBoxLayout>

namespace velyn {

QWidget* makeEmptyStatesDemo(QWidget* parent) {
    auto* page = new QWidget(parent);
    auto* row = new QHBoxLayout(page);
    row->addWidget(new NullStatus(QStringLiteral("No logs"), new LogEmptyIllustration, page));
    row->addWidget(new NullStatus(QStringLiteral("No data"), new DataEmptyIllustration, page));
    row->addWidget(new NullStatus(QStringLiteral("No connections"), new ConnectionEmptyIllustration, page));
    return page;
}

} // namespace velyn
