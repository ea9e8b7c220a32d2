/*
 * Raises and lowers one shared flag in the state container; repeated calls do not nest or count.
 */
#include "back_block_controll_ext.h"

#include "app_controller.h"
#include "state/app_state_providers.h"

namespace velyn {

void BackBlockControllExt::backBlock() {
    m_app.ref().notifier(backBlockProvider).setState(true);
}

void BackBlockControllExt::unBackBlock() {
    m_app.ref().notifier(backBlockProvider).setState(false);
}

} // namespace velyn
