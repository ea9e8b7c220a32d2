#pragma once

#include "common/json.h"
#include "models/config.h"
#include "models/profile.h"
#include "models/record.h"
#include "models/rule.h"
#include "models/values.h"

#include <QCoroTask>

#include <functional>
#include <optional>
#include <stdexcept>

namespace velyn {

class Database;
class Preferences;
class Snowflake;

// What a conversion of stored data gives: the settings document and the rows for the database.
struct MigrationData {
    std::optional<Json> configMap;
    QList<Rule> rules;
    QList<Script> scripts;
    QList<Profile> profiles;
    QList<ProfileRuleLink> links;

    VELYN_RECORD(MigrationData, VELYN_FIELD(configMap), VELYN_FIELD(rules), VELYN_FIELD(scripts),
                 VELYN_FIELD(profiles), VELYN_FIELD(links))
};
VELYN_EXTERN_RECORD(MigrationData)

// The stored data cannot be used; the text is shown to the user.
class MigrationError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Brings the stored data to the current layout once per start: version 1 keeps the settings document under
// "config" and profiles, scripts, rules and links in the database; version 0, the first layout, kept all of
// them in one document under older keys and with text identifiers.
class Migration {
public:
    // Stores the data and yields the settings document read from it.
    using StoreStep = std::function<QCoro::Task<Config>(MigrationData)>;
    using PathSource = std::function<QCoro::Task<QString>()>;

    Migration(Preferences& preferences, PathSource homeDir);

    static constexpr int currentVersion = 1;
    static constexpr const char* damagedDataText = "本地数据已损坏，需要重置后才能使用。";

    // The document of the current layout, read as it is, or the older data converted and stored through
    // `store`; the version 1 is written once that has succeeded. Throws MigrationError when a current
    // document cannot be read.
    QCoro::Task<Config> migrationIfNeeded(std::optional<Json> configMap, StoreStep store);

    // The version found at this start; none until `migrationIfNeeded` has read it.
    std::optional<int> storedVersion() const { return m_storedVersion; }

    // Converts a document of the first layout on a worker: script files are written and profile files
    // copied in the home folder.
    QCoro::Task<MigrationData> oldToNowTask(Json configMap);

    // The conversion itself on the calling thread, with identifiers from `ids`.
    static MigrationData convert(Json configMap, const QString& home, Snowflake& ids);

    // A document that the current reader takes and that carries none of the first layout's keys: it was
    // stored by this version already (perhaps without the version that should have followed), and
    // converting it again would reset settings.
    static bool isCurrentLayout(const Json& configMap);

    // The start-up's store step: the rows go into the database first and the document is saved only once
    // they are stored, so that a failed restore leaves the old document, and with it everything, for the
    // next attempt.
    static StoreStep storeStep(Database& database, Preferences& preferences);

private:
    Preferences& m_preferences;
    PathSource m_homeDir;
    std::optional<int> m_storedVersion;
};

// The process-wide migration over the program's preferences and home folder.
Migration& migration();

} // namespace velyn
