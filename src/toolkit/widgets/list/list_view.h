#pragma once

#include <QList>
#include <QWidget>

class QScrollArea;

namespace velyn {

// A thin line between two rows of a section.
class ListDivider final : public QWidget {
    Q_OBJECT
public:
    explicit ListDivider(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// A vertically scrolling list of the rows, with 16 pixels of free space after the last one.
QScrollArea* generateListView(const QList<QWidget*>& items, QWidget* parent = nullptr);

// The rows with a divider between every two neighbours (none before the first or after the last).
QList<QWidget*> generateSection(const QList<QWidget*>& items);

} // namespace velyn
