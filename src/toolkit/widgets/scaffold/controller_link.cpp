/*
 * Holds one process-wide pointer that decides which link callers get.
 */
#include "widgets/scaffold/controller_link.h"

namespace velyn {

namespace {

ControllerLink* g_installed = nullptr;

} // namespace

ControllerLink& controllerLink() {
    // Chosen afresh on each call; a reference kept from earlier does not follow a later install.
    return g_installed ? *g_installed : programControllerLink();
}

void setControllerLink(ControllerLink* link) {
    g_installed = link;
}

} // namespace velyn
