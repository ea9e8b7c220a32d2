// The toolkit's links to the program: what its elements declare and the program provides (dialogs over the
// root view, the controller's back block and view mode).
#include "app_controller.h"
#include "back_block_controll_ext.h"
#include "state/global_state.h"
#include "state_controller_ext.h"
#include "widgets/overlay_host.h"
#include "widgets/program_dialogs.h"
#include "widgets/scaffold/controller_link.h"

namespace velyn {

QCoro::Task<std::optional<std::any>> showProgramDialog(DialogBuilder build) {
    return globalState().showAnyDialog(std::move(build));
}

QCoro::Task<std::optional<bool>> showProgramMessage(QString message, MessageOptions options) {
    return globalState().showMessage(std::move(message), std::move(options));
}

namespace {

// Before the controller is attached there is no state to block or to read the view mode from; the overlay
// over the view answers the view mode then by the same width rule.
class AppControllerLink final : public ControllerLink {
public:
    void backBlock() override {
        if (appController().hasRef())
            appController().backBlock().backBlock();
    }
    void unBackBlock() override {
        if (appController().hasRef())
            appController().backBlock().unBackBlock();
    }
    bool isMobile(const QWidget& context) const override {
        if (appController().hasRef())
            return appController().state().isMobile();
        const OverlayHost* host = OverlayHost::of(&context);
        return host && host->isMobile();
    }
};

} // namespace

ControllerLink& programControllerLink() {
    static AppControllerLink controller;
    return controller;
}

} // namespace velyn
