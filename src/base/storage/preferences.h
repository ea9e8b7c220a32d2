#pragma once

#include "common/json.h"

#include <QFuture>
#include <QString>
#include <QVariant>

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

class QSettings;

namespace velyn {

class CredentialStore;
struct Config;

// The preferences store could not keep a value, or a stored value has the wrong type.
class PreferencesError : public std::runtime_error {
public:
    explicit PreferencesError(const QString& message);
};

// The platform's persistent key-value store (the user defaults on macOS, an owner-only settings file in
// the home folder elsewhere). Values are texts, integers and booleans under text keys; reads come from
// memory, and every write is in memory at once and on disk, replaced in one step, before it returns. A
// write that fails leaves memory as the disk has it.
class KeyValueStore {
public:
    // Opens the store kept in `filePath` (unused where the platform keeps the values itself); fails with
    // PreferencesError when the stored values cannot be read.
    static std::unique_ptr<KeyValueStore> open(const QString& filePath);
    ~KeyValueStore();

    bool contains(const QString& key) const;
    std::optional<QString> getString(const QString& key) const;
    std::optional<bool> getBool(const QString& key) const;
    // Fails with PreferencesError when the stored value is not an integer.
    std::optional<qint64> getInt(const QString& key) const;

    void setString(const QString& key, const QString& value);
    void setInt(const QString& key, qint64 value);
    void setBool(const QString& key, bool value);
    void remove(const QString& key);

private:
    explicit KeyValueStore(std::unique_ptr<QSettings> settings, QString filePath);
    // Puts the value (none: removes the key) and stores the file; see the source for what a failure leaves.
    void write(const QString& key, const QVariant& value);

    std::unique_ptr<QSettings> m_settings;
    QString m_filePath;
};

// The keys of the store. Each user reads and writes its own keys; all of them are listed here.
namespace PreferenceKeys {
inline constexpr const char* config = "config";
inline constexpr const char* version = "version";
inline constexpr const char* clashConfig = "clash_config";
inline constexpr const char* authUser = "velyn_auth_user";
inline constexpr const char* clientInfo = "velyn_client_info";
inline constexpr const char* endpointLastGood = "velyn_endpoint_lastgood";
inline constexpr const char* deviceId = "tavovpn_device_id";
inline constexpr const char* quickConnectAuto = "tavovpn_quick_connect_auto";
inline constexpr const char* rememberEmail = "remember_email";
inline constexpr const char* savedEmail = "saved_email";
inline constexpr const char* inviteBadgeSeen = "velyn_invite_badge_seen";
} // namespace PreferenceKeys

// The credential-store entry of the WebDAV password.
inline constexpr const char* davPasswordCredentialKey = "velyn_dav_password";

// The program's façade over the key-value store for the settings document, the data version and the
// legacy core settings. It opens the store once, without waiting; every operation waits for that and,
// when the store could not be opened, does no work and gives its "nothing" value. The WebDAV password of
// the settings document lives in the credential store, never in the store's file.
class Preferences {
public:
    using PathSource = std::function<QCoro::Task<QString>()>;

    // `filePath` names the store's file (the home folder's preferences file in the program).
    Preferences(PathSource filePath, CredentialStore& credentials);
    ~Preferences();
    Preferences(const Preferences&) = delete;
    Preferences& operator=(const Preferences&) = delete;

    QCoro::Task<bool> isInit();

    // The opened store for the users that keep their own keys in it (account service, screens). After a
    // failed opening every call tries anew; nothing when that fails as well.
    QCoro::Task<KeyValueStore*> sharedStore();

    // The settings document as stored under "config", with the WebDAV password from the credential store
    // put back into "davProps". Nothing without a store, without the key, or for a text that is not a JSON
    // object; never fails. A stored text that still holds the password in the clear is saved again at once
    // with the password moved to the credential store.
    QCoro::Task<std::optional<Json>> getConfigMap();

    // Stores the settings document's JSON text under "config" and its WebDAV password in the credential
    // store. False without a store; write errors reach the caller.
    QCoro::Task<bool> saveConfig(const Config& config);

    // Stores the document's JSON text under "config"; a "password" of its "davProps" is never written
    // there. When the document has WebDAV settings, `davPassword` (or a password found in "davProps")
    // replaces the one in the credential store. False without a store; write errors reach the caller.
    QCoro::Task<bool> saveConfigJson(Json document, std::optional<QString> davPassword = std::nullopt);

    // The data version: 0 when absent or without a store; a stored value that is not an integer fails.
    QCoro::Task<int> getVersion();
    // Writes the current data version 1; nothing without a store; write errors reach the caller.
    QCoro::Task<void> setVersion();

    // Legacy core settings of the first data layout, read like the document; removing them never fails.
    QCoro::Task<std::optional<Json>> getClashConfigMap();
    QCoro::Task<void> clearClashConfig();

    static constexpr int currentVersion = 1;

private:
    struct State;
    QCoro::Task<KeyValueStore*> store();
    QCoro::Task<void> moveClearDavPassword(KeyValueStore& store, Json stored, QString password);

    std::shared_ptr<State> m_state;
    CredentialStore& m_credentials;
};

// The process-wide preferences over the home folder's store and the platform's credential store.
Preferences& preferences();

} // namespace velyn
