/*
 * Fills a section list with twelve containers, from "Page 1" to "Page 12". Each gets a label as
 * its closed face and a builder for the page it opens into, so makeOpenContainerDemo creates the
 * faces but no pages.
 */
#include "gallery/open_container_demo.h"

#include "widgets/list/list_view.h"
#include "widgets/navigator.h"
#include "widgets/open_container/open_container.h"
#include "widgets/scaffold/common_scaffold.h"

#include <QLabel>
#include <QScrollArea>

namespace velyn {

namespace {
constexpr QMargins kFacePadding{16, 0, 24, 0};
constexpr int kFaceHeight = 56;
} // namespace

QWidget* makeOpenContainerDemo(QWidget* parent) {
    QList<QWidget*> rows;
    for (int i = 1; i <= 12; ++i) {
        const QString title = QStringLiteral("Page %1").arg(i);
        // A face that lets the press through to the container, which opens on a tap anywhere.
        auto* face = new QLabel(title);
        face->setTextFormat(Qt::PlainText);
        face->setContentsMargins(kFacePadding);
        face->setMinimumHeight(kFaceHeight);
        OpenContainer::Options options;
        // The title is captured by value because the builder may run long after this turn of the
        // loop; a reference would dangle by then.
        options.openFaceBuilder = [title] {
            auto* body = new QLabel(title);
            body->setAlignment(Qt::AlignCenter);
            return new BaseScaffold(title, QList<QWidget*>(), body);
        };
        rows.append(new OpenContainer(face, std::move(options)));
    }
    QScrollArea* list = generateListView(generateSection(rows), parent);
    return list;
}

} // namespace velyn
