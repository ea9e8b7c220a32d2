#pragma once

#include "models/clash_config.h"
#include "models/config.h"
#include "models/core_protocol.h"
#include "models/profile.h"
#include "models/proxy_group.h"

#include <QList>
#include <QString>
#include <optional>

namespace velyn {

class AppController;

// Read-only getters over the state: each reads its provider once, without watching it. All throw before
// the controller is attached.
class StateControllerExt {
public:
    explicit StateControllerExt(AppController& app)
        : m_app(app) {}

    bool isStart() const;
    Config config() const;
    SetupParams setupParams() const;
    QString ua() const;
    std::optional<Profile> currentProfile() const;
    QString getRealTestUrl() const;
    QList<Group> groups() const;
    bool isMobile() const;

private:
    AppController& m_app;
};

// The user agent of subscription downloads: the core settings' own when it holds more than blanks, else
// the package's; both trimmed.
QString userAgentOf(const ClashConfig& patch, const QString& packageVersion);

} // namespace velyn
