/*
 * Brings stored data of the first layout into the current one when the application's configuration
 * is loaded. migrationIfNeeded reads the stored version and either parses the document as it is or
 * has it converted on a worker, then hands the result to a store step. The conversion gives every
 * script, rule and profile that it keeps a new numeric identifier, writes their files under the
 * new names and redirects the references between them. Records are stored before the
 * configuration, and the version is written after both, so that an interrupted run can be repeated
 * at the next start.
 */
#include "storage/migration.h"

#include "common/clock.h"
#include "common/identifiers.h"
#include "common/worker_job.h"
#include "storage/app_path.h"
#include "storage/database.h"
#include "storage/file_ext.h"
#include "storage/preferences.h"

#include <QHash>

#include <initializer_list>

namespace velyn {

namespace {

// ---- Reading the first layout ---------------------------------------------------------------------------

[[noreturn]] void malformed(const QString& what) {
    throw MigrationError(QStringLiteral("The stored data of an earlier version cannot be converted: %1")
                             .arg(what)
                             .toStdString());
}

// A key that holds null counts as missing, here and in the readers built on this function.
bool isPresent(const Json& object, const char* key) {
    const auto it = object.find(key);
    return it != object.end() && !it->is_null();
}

Json valueOrNull(const Json& object, const char* key) {
    const auto it = object.find(key);
    return it == object.end() ? Json(nullptr) : *it;
}

Json& objectAt(Json& object, const char* key) {
    // This lookup inserts null for a missing key and then fails the test below, so callers check
    // isPresent first. The result refers into the document: writing to it changes the document.
    Json& value = object[key];
    if (!value.is_object())
        malformed(QStringLiteral("\"%1\" is not an object").arg(QLatin1String(key)));
    return value;
}

// The list under the key; absent or null gives none.
Json listAt(const Json& object, const char* key) {
    if (!isPresent(object, key))
        return Json::array();
    // A lookup in a const object requires the key to exist, which the check above ensures.
    const Json& value = object[key];
    if (!value.is_array())
        malformed(QStringLiteral("\"%1\" is not a list").arg(QLatin1String(key)));
    return value;
}

void requireObject(const Json& item, const char* list) {
    if (!item.is_object())
        malformed(QStringLiteral("an item of \"%1\" is not an object").arg(QLatin1String(list)));
}

// Absent or null gives nothing, but a value of another type throws: an "id" of 5 is an error, not
// a missing identifier.
std::optional<QString> optionalText(const Json& object, const char* key) {
    if (!isPresent(object, key))
        return std::nullopt;
    const Json& value = object[key];
    if (!value.is_string())
        malformed(QStringLiteral("\"%1\" is not a text").arg(QLatin1String(key)));
    return fromStd(value.get_ref<const std::string&>());
}

QString requiredText(const Json& object, const char* key) {
    if (const auto text = optionalText(object, key))
        return *text;
    malformed(QStringLiteral("\"%1\" is missing").arg(QLatin1String(key)));
}

template <typename T> T readRecord(const Json& item, const char* what) {
    try {
        // The reader's error is turned into a MigrationError that names the kind of record, so
        // callers deal with one type for unreadable data.
        return fromJson<T>(item);
    } catch (const JsonReadError& error) {
        malformed(QStringLiteral("%1: %2").arg(QLatin1String(what), QString::fromUtf8(error.what())));
    }
}

// One new identifier per old identifier text, shared by scripts, rules and profiles.
class IdentifierMap {
public:
    explicit IdentifierMap(Snowflake& ids)
        : m_ids(ids) {}
    // The same old text gives the same new number at each call, which keeps references intact: if
    // "abc" became 17 for a script, later lookups of "abc" give 17 as well.
    qint64 of(const QString& old) {
        const auto it = m_map.constFind(old);
        if (it != m_map.cend())
            return *it;
        const qint64 fresh = m_ids.id();
        m_map.insert(old, fresh);
        return fresh;
    }
    // Looks up without creating, for references. A result exists only if the item itself went
    // through `of` before, so the order of conversion matters; null, a number or an unknown text
    // gives nothing.
    std::optional<qint64> known(const Json& old) const {
        if (!old.is_string())
            return std::nullopt;
        const auto it = m_map.constFind(fromStd(old.get_ref<const std::string&>()));
        return it == m_map.cend() ? std::nullopt : std::optional<qint64>(*it);
    }

private:
    Snowflake& m_ids;
    QHash<QString, qint64> m_map;
};

// A rule object of the first layout: its text identifier becomes the new one.
Rule convertRule(Json item, IdentifierMap& ids, const char* list) {
    requireObject(item, list);
    // The item is a copy, so the caller's document keeps the old identifier. A rule without one
    // ends the conversion, whereas scripts and profiles without one are skipped.
    item["id"] = ids.of(requiredText(item, "id"));
    return readRecord<Rule>(item, "a rule");
}

// One of these at the top level is enough for isCurrentLayout to call a document old, even when
// its value is null.
const std::initializer_list<const char*> firstLayoutKeys = {"accessControl", "isAccessControl", "dav",
                                                            "appSetting",    "proxiesStyle",    "scripts",
                                                            "scriptProps",   "rules",           "profiles"};

} // namespace

// ---- Conversion -----------------------------------------------------------------------------------------

MigrationData Migration::convert(Json map, const QString& home, Snowflake& snowflake) {
    // Works on its own copy of the document and adds the new keys beside the old ones. Files are
    // written under new identifiers while the old files stay, so a conversion that throws halfway
    // can be started again from the same data.
    MigrationData data;
    try {
        // Access control moved into the VPN settings.
        if (isPresent(map, "accessControl")) {
            Json& accessControl = objectAt(map, "accessControl");
            // The switch was a key of its own beside the settings; it becomes "enable" inside
            // them, or null when it was absent.
            accessControl["enable"] = valueOrNull(map, "isAccessControl");
            if (isPresent(map, "vpnProps"))
                objectAt(map, "vpnProps")["accessControl"] = accessControl;
        }
        if (isPresent(map, "vpnProps")) {
            Json& vpn = objectAt(map, "vpnProps");
            // Second half of the move: the value just placed under "accessControl", or one that
            // was already there, is repeated under the key of the current layout.
            vpn["accessControlProps"] = valueOrNull(vpn, "accessControl");
        }

        map["davProps"] = valueOrNull(map, "dav");

        Json appSetting = isPresent(map, "appSetting") ? objectAt(map, "appSetting") : Json::object();
        // The setting is renamed inside a copy, which is then stored under the new key;
        // "appSetting" itself keeps its content.
        appSetting["restoreStrategy"] = valueOrNull(appSetting, "recoveryStrategy");
        map["appSettingProps"] = appSetting;

        map["proxiesStyleProps"] = valueOrNull(map, "proxiesStyle");

        IdentifierMap ids(snowflake);

        Json scripts = listAt(map, "scripts");
        // The nested list is used only when the top-level one is missing, null or empty; the two
        // are not merged.
        if (scripts.empty() && isPresent(map, "scriptProps") && map["scriptProps"].is_object())
            scripts = listAt(map["scriptProps"], "scripts");
        for (const Json& item : scripts) {
            requireObject(item, "scripts");
            const auto oldId = optionalText(item, "id");
            const auto content = optionalText(item, "content");
            const auto label = optionalText(item, "label");
            // An incomplete script is left out and gets no new identifier, so a profile that
            // refers to it ends with a null scriptId.
            if (!oldId || !content || !label)
                continue;
            const qint64 id = ids.of(*oldId);
            // The content goes to a file named by the new identifier, and the record below carries
            // only identifier, label and time.
            FileExt::writeBytesNow(AppPath::scriptFileIn(home, QString::number(id)), content->toUtf8());
            data.scripts.append(Script{id, *label, Clock::instance().nowLocal()});
        }

        for (const Json& item : listAt(map, "rules")) {
            const Rule rule = convertRule(item, ids, "rules");
            data.rules.append(rule);
            // A rule of the top-level list is linked to no profile and no scene; the rules added
            // by a profile are linked to that profile below.
            data.links.append(ProfileRuleLink{std::nullopt, rule.id, std::nullopt, std::nullopt});
        }

        for (Json item : listAt(map, "profiles")) {
            requireObject(item, "profiles");
            const auto oldId = optionalText(item, "id");
            if (!oldId)
                continue;
            const qint64 id = ids.of(*oldId);
            item["id"] = id;

            if (isPresent(item, "overwrite") && item["overwrite"].is_object()) {
                const Json overwrite = item["overwrite"];
                if (isPresent(overwrite, "standardOverwrite") && overwrite["standardOverwrite"].is_object()) {
                    const Json& standard = overwrite["standardOverwrite"];
                    for (const Json& added : listAt(standard, "addedRules")) {
                        const Rule rule = convertRule(added, ids, "addedRules");
                        data.rules.append(rule);
                        data.links.append(ProfileRuleLink{id, rule.id, RuleScene::added, std::nullopt});
                    }
                    if (isPresent(standard, "disabledRuleIds") && standard["disabledRuleIds"].is_array()) {
                        for (const Json& disabled : standard["disabledRuleIds"]) {
                            // Rules of the top-level list and those added by the profiles so far
                            // are known here. An identifier that matches none is dropped: with
                            // ["a", "x"] and only "a" converted, one link is made.
                            if (const auto ruleId = ids.known(disabled))
                                data.links.append(
                                    ProfileRuleLink{id, *ruleId, RuleScene::disabled, std::nullopt});
                        }
                    }
                }
                if (isPresent(overwrite, "scriptOverwrite") && overwrite["scriptOverwrite"].is_object()) {
                    // Scripts were converted above, so their identifiers can be found by now.
                    const auto scriptId = ids.known(valueOrNull(overwrite["scriptOverwrite"], "scriptId"));
                    item["scriptId"] = scriptId ? Json(*scriptId) : Json(nullptr);
                }
                item["overwriteType"] = valueOrNull(overwrite, "type");
            }

            // A profile without a file is still converted, as copyNow treats a missing source as
            // no error.
            FileExt::copyNow(AppPath::profileFileIn(home, *oldId),
                             AppPath::profileFileIn(home, QString::number(id)));
            data.profiles.append(readRecord<Profile>(item, "a profile"));
        }

        // Has to follow the loop over the profiles, which registers their identifiers. A current
        // profile that was skipped or never existed becomes null.
        const auto current = ids.known(valueOrNull(map, "currentProfileId"));
        map["currentProfileId"] = current ? Json(*current) : Json(nullptr);
    } catch (const Json::exception& error) {
        malformed(QString::fromUtf8(error.what()));
    }
    data.configMap = std::move(map);
    return data;
}

bool Migration::isCurrentLayout(const Json& map) {
    if (!map.is_object())
        return false;
    for (const char* key : firstLayoutKeys)
        if (map.contains(key))
            return false;
    // The access control settings nested under their old key also mark the first layout, even when
    // no top-level key does.
    const auto vpn = map.find("vpnProps");
    if (vpn != map.end() && vpn->is_object() && vpn->contains("accessControl"))
        return false;
    try {
        // The parsed value is dropped; only whether the parsing throws matters.
        Config::realFromJson(map);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// ---- Running it -----------------------------------------------------------------------------------------

Migration::Migration(Preferences& preferences, PathSource homeDir)
    : m_preferences(preferences)
    , m_homeDir(std::move(homeDir)) {}

QCoro::Task<MigrationData> Migration::oldToNowTask(Json configMap) {
    const QString home = co_await m_homeDir();
    // The job is named before the co_await: GCC 12 destroys a capturing lambda that is a temporary of a
    // co_await expression twice.
    auto job = [configMap = std::move(configMap), home]() mutable {
        // A worker has an identifier generator of its own.
        Snowflake ids;
        return convert(std::move(configMap), home, ids);
    };
    auto converting = runWorkerJob(std::move(job));
    co_return co_await std::move(converting);
}

QCoro::Task<Config> Migration::migrationIfNeeded(std::optional<Json> configMap, StoreStep store) {
    int version = co_await m_preferences.getVersion();
    // Keeps the version as it was read; the local variable may be set to 0 below.
    m_storedVersion = version;

    if (version == currentVersion) {
        try {
            co_return Config::realFromJson(configMap ? *configMap : Json(nullptr));
        } catch (const std::exception&) {
            // A document of the first layout stored under the current version is converted as such.
            if (!configMap || !isPresent(*configMap, "proxiesStyle"))
                throw MigrationError(damagedDataText);
            // From here the document takes the path of version 0: it is converted, stored, and the
            // version is written again.
            version = 0;
        }
    }

    // Without a conversion the document goes to the store step unchanged and with empty lists.
    MigrationData data{configMap, {}, {}, {}, {}};
    // Whether the document to be stored holds the legacy core settings: merged now, or by an earlier start
    // whose document was stored in the current layout.
    bool holdsLegacySettings = false;
    if (version == 0 && configMap) {
        holdsLegacySettings = true;
        // A start that stopped after storing the document but before writing the version leaves
        // version 0 with a document in the current layout. It must not be converted a second time.
        if (!isCurrentLayout(*configMap)) {
            Json map = *configMap;
            // Merged before the conversion, so the settings are part of the document that gets
            // stored and their old place can be cleared afterwards.
            if (const auto legacy = co_await m_preferences.getClashConfigMap())
                map["patchClashConfig"] = *legacy;
            data = co_await oldToNowTask(std::move(map));
        }
    }

    // If storing throws, the version is not written and the next start tries again.
    const Config config = co_await store(std::move(data));
    co_await m_preferences.setVersion();
    // Until the converted document was stored, the legacy core settings stayed for another attempt.
    if (holdsLegacySettings)
        co_await m_preferences.clearClashConfig();
    co_return config;
}

namespace {

QCoro::Task<Config> storeInOrder(MigrationData data, Database& database, Preferences& preferences) {
    // Parsed first, so a document that cannot be read throws before anything is written.
    const Config config = Config::realFromJson(data.configMap ? *data.configMap : Json(nullptr));
    // The records go before the configuration. If this fails, the stored document is still in the
    // first layout and is converted again; the other way round, the next start would take it for
    // current and skip the conversion of profiles, scripts and rules.
    co_await database.restore(data.profiles, data.scripts, data.rules, data.links);
    co_await preferences.saveConfig(config);
    co_return config;
}

} // namespace

Migration::StoreStep Migration::storeStep(Database& database, Preferences& preferences) {
    // The lambda is not a coroutine itself: it passes what it captured on as arguments, which the
    // frame of storeInOrder keeps, so the step may be destroyed while the task runs. Both
    // referenced objects must outlive that task.
    return [&database, &preferences](MigrationData data) -> QCoro::Task<Config> {
        return storeInOrder(std::move(data), database, preferences);
    };
}

Migration& migration() {
    // Built at the first call; the home folder is asked for only when a conversion runs.
    static Migration instance(preferences(), [] { return appPath().homeDirPath(); });
    return instance;
}

// The codecs and text forms of the records declared in migration.h, compiled once here.
VELYN_INSTANTIATE_RECORD(MigrationData)

} // namespace velyn
