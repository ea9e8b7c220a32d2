#include "widgets/scaffold/controller_link.h"

#include "controller.h"
#include "controller_state.h"
#include "widgets/overlay_host.h"

namespace velyn {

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

ControllerLink* g_installed = nullptr;

} // namespace

ControllerLink& controllerLink() {
    static AppControllerLink controller;
    return g_installed ? *g_installed : controller;
}

void setControllerLink(ControllerLink* link) {
    g_installed = link;
}

} // namespace velyn
