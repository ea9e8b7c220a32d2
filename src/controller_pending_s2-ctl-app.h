#pragma once

#include "core/core_manager_ports.h"

#include <memory>

namespace velyn {

class AppController;

// Temporary: the core manager's ports over the controller, until the real adapters arrive.
class ControllerCorePorts {
public:
    explicit ControllerCorePorts(AppController& app);
    ~ControllerCorePorts();
    ControllerCorePorts(const ControllerCorePorts&) = delete;
    ControllerCorePorts& operator=(const ControllerCorePorts&) = delete;

    CoreManagerPorts ports();

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace velyn
