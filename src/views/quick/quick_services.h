#pragma once

#include "enum/enums.h"

#include <QCoroTask>

namespace velyn {

class AppController;
class ProviderContainer;

// What the quick-option and outbound-mode cards reach of the program. The cards read and write their
// settings in the state container; the outbound mode changes only through the controller, which also moves
// the current group and asks for a new address check.
class QuickCardServices {
public:
    virtual ~QuickCardServices() = default;

    virtual ProviderContainer& ref() = 0;
    // `SetupControllerExt::changeMode`.
    virtual QCoro::Task<void> changeMode(Mode mode) = 0;
};

// The program's: the application controller over its state container.
class AppQuickCardServices final : public QuickCardServices {
public:
    AppQuickCardServices(AppController& app, ProviderContainer& ref)
        : m_app(app)
        , m_ref(ref) {}

    ProviderContainer& ref() override { return m_ref; }
    QCoro::Task<void> changeMode(Mode mode) override;

private:
    AppController& m_app;
    ProviderContainer& m_ref;
};

} // namespace velyn
