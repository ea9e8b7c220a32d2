#include "widgets/scaffold/system_back_block.h"

#include "widgets/scaffold/controller_link.h"

#include <QCoreApplication>
#include <QTimer>
#include <QVBoxLayout>

namespace velyn {

namespace {

// Queued on the application, not on the block: the unblock must run after the block has gone.
void atEndOfFrame(void (ControllerLink::*step)()) {
    QTimer::singleShot(0, QCoreApplication::instance(), [step] { (controllerLink().*step)(); });
}

} // namespace

SystemBackBlock::SystemBackBlock(QWidget* child, QWidget* parent)
    : QWidget(parent)
    , m_child(child) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(child);
}

SystemBackBlock::~SystemBackBlock() {
    if (m_blocked)
        atEndOfFrame(&ControllerLink::unBackBlock);
}

void SystemBackBlock::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (m_blocked)
        return;
    m_blocked = true;
    atEndOfFrame(&ControllerLink::backBlock);
}

} // namespace velyn

#include "moc_system_back_block.cpp"
