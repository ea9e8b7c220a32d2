#include "app_controller.h"

#include "back_block_controll_ext.h"
#include "common_controller_ext.h"
#include "core_controller_ext.h"
#include "init_controller_ext.h"
#include "logs_controller_ext.h"
#include "profiles_controller_ext.h"
#include "proxies_controller_ext.h"
#include "setup_controller_ext.h"
#include "state_controller_ext.h"
#include "store_controller_ext.h"
#include "system_controller_ext.h"

#include "account/request.h"
#include "common/print.h"
#include "common/utils.h"
#include "models/log.h"
#include "state/settings_providers.h"
#include "state/state_container.h"

#include <stdexcept>

namespace velyn {

namespace {
// The controller whose settings name the user agent of profile downloads: the last one attached.
const AppController* downloadAgentSource = nullptr;
} // namespace

AppController::AppController()
    : m_init(std::make_unique<InitControllerExt>(*this))
    , m_setup(std::make_unique<SetupControllerExt>(*this))
    , m_proxies(std::make_unique<ProxiesControllerExt>(*this))
    , m_profiles(std::make_unique<ProfilesControllerExt>(*this))
    , m_system(std::make_unique<SystemControllerExt>(*this))
    , m_core(std::make_unique<CoreControllerExt>(*this))
    , m_common(std::make_unique<CommonControllerExt>(*this))
    , m_state(std::make_unique<StateControllerExt>(*this))
    , m_logs(std::make_unique<LogsControllerExt>(*this))
    , m_store(std::make_unique<StoreControllerExt>(*this))
    , m_backBlock(std::make_unique<BackBlockControllExt>(*this)) {}

AppController::~AppController() {
    // First, so that nothing resumed while the families go down can mistake them for living.
    m_lifetime.end();
    if (downloadAgentSource == this) {
        downloadAgentSource = nullptr;
        Request::instance().setDownloadUserAgent([] { return packageInfoUa(); });
    }
    if (m_attached)
        commonPrint().setInAppSink({});
}

ProviderContainer& AppController::ref() const {
    if (!m_ref)
        throw std::logic_error("the application controller is not attached to a state container");
    return *m_ref;
}

void AppController::attachWithoutInit(ProviderContainer& ref) {
    if (m_ref)
        throw std::logic_error("the application controller is already attached");
    m_ref = &ref;
    // Pending work waits on the container (a start-time apply for the setup state to load); when it goes,
    // that work unwinds on this controller's checks, which must not find the container in their way.
    m_containerEnd = ref.onEnd([this] {
        m_lifetime.end();
        m_ref = nullptr;
    });
    // The container starts from the stored settings: a failed save puts them back.
    m_store->setStoredConfig(ref.read(configProvider));
    m_profiles->tellFailedWrites();
    // Profile downloads send the user agent chosen in the core settings, else the package's own.
    downloadAgentSource = this;
    Request::instance().setDownloadUserAgent([this] { return m_state->ua(); });
}

QCoro::Task<void> AppController::attach(ProviderContainer& ref) {
    attachWithoutInit(ref);
    co_await m_init->_init();
    m_attached = true;
    // From now on the program's own log lines also reach the in-app log list.
    commonPrint().setInAppSink([this](LogLevel level, const QString& payload, const QString& dateTime) {
        m_logs->addLog(Log{level, payload, dateTime});
    });
}

AppController& appController() {
    static AppController instance;
    return instance;
}

} // namespace velyn
