#pragma once

#include "common/json.h"
#include "models/clash_config.h"
#include "models/record.h"
#include "models/rule.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <stdexcept>

namespace velyn {

// Everything the patch step needs to build the core's configuration for one profile.
struct MakeRealProfileState {
    // absolute path of the folder "profiles" in the application-support folder
    QString profilesPath;
    qint64 profileId = 0;
    // the profile's configuration as the core parsed it, or what the profile's override script made of it
    Json rawConfig = Json::object();
    // the user's core settings, their TUN settings already as the core is to run them
    ClashConfig realPatchConfig;
    // put the user's DNS settings over the profile's even when the profile has its own
    bool overrideDns = false;
    // add the system resolver to the DNS servers
    bool appendSystemDns = false;
    // the user's rules for this profile, in order; empty when the profile runs an override script
    QList<Rule> addedRules;
    // the subscription user agent, for a patch without its own
    QString defaultUA;

    VELYN_RECORD(MakeRealProfileState, VELYN_FIELD(profilesPath), VELYN_FIELD(profileId),
                 VELYN_FIELD(rawConfig), VELYN_FIELD(realPatchConfig), VELYN_FIELD(overrideDns),
                 VELYN_FIELD(appendSystemDns), VELYN_FIELD(addedRules), VELYN_FIELD(defaultUA))
};
VELYN_EXTERN_RECORD(MakeRealProfileState)

// The profile's configuration does not have the shape the patch step relies on ("tun" not a map, a rule
// that is not a text, ...). Nothing is written for such a profile.
class ConfigShapeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The core's final configuration: the profile's configuration with the user's settings laid over it and
// the user's rules put first. Keys keep the profile's order; keys the profile lacks follow in the order in
// which the step first sets them; "rules" is always last. Works on the given state, which is its own copy.
// Fails with ConfigShapeError.
Json makeRealProfile(MakeRealProfileState state);

// The same on a one-shot worker with its own copy of `state`.
QCoro::Task<Json> makeRealProfileTask(MakeRealProfileState state);

} // namespace velyn
