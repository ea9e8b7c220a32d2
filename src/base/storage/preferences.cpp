#include "storage/preferences.h"

#include "common/print.h"
#include "models/config.h"
#include "storage/app_path.h"
#include "storage/credential_store.h"
#include "storage/file_ext.h"
#include "storage/promise_result.h"

#include <QFile>
#include <QFileDevice>
#include <QFileInfo>
#include <QIODevice>
#include <QPromise>
#include <QSettings>

namespace velyn {

PreferencesError::PreferencesError(const QString& message)
    : std::runtime_error(message.toStdString()) {}

// ---- The settings file ----------------------------------------------------------------------------------

namespace {

// The values in the file keep their types (a text "1" is not the integer 1), which a plain settings file
// would lose: one JSON object of texts, integers and booleans.
bool readJsonSettings(QIODevice& device, QSettings::SettingsMap& map) {
    const QByteArray bytes = device.readAll();
    if (bytes.trimmed().isEmpty())
        return true;
    try {
        const Json document = parseJson(QString::fromUtf8(bytes));
        if (!document.is_object())
            return false;
        for (const auto& [key, value] : document.items()) {
            const QString name = fromStd(key);
            if (value.is_string()) {
                map.insert(name, fromStd(value.get_ref<const std::string&>()));
            } else if (value.is_boolean()) {
                map.insert(name, value.get<bool>());
            } else if (value.is_number_integer()) {
                map.insert(name, static_cast<qlonglong>(value.get<qint64>()));
            } else if (value.is_number()) {
                map.insert(name, value.get<double>());
            } else {
                return false;
            }
        }
        return true;
    } catch (const JsonReadError&) {
        return false;
    }
}

bool writeJsonSettings(QIODevice& device, const QSettings::SettingsMap& map) {
    Json document = Json::object();
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        const std::string key = toStd(it.key());
        switch (it.value().typeId()) {
        case QMetaType::Bool:
            document[key] = it.value().toBool();
            break;
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::UInt:
        case QMetaType::ULongLong:
            document[key] = static_cast<qint64>(it.value().toLongLong());
            break;
        case QMetaType::Double:
            document[key] = it.value().toDouble();
            break;
        default:
            document[key] = toStd(it.value().toString());
        }
    }
    const QByteArray bytes = dumpJson(document).toUtf8();
    if (device.write(bytes) != bytes.size())
        return false;
    // The settings file is replaced in one step, but a short write (a full disk) found only while the file
    // is closed would still be put in place; flushing here lets it fail the save instead.
    auto* file = qobject_cast<QFileDevice*>(&device);
    return !file || file->flush();
}

QSettings::Format jsonSettingsFormat() {
    static const QSettings::Format format =
        QSettings::registerFormat(QStringLiteral("json"), readJsonSettings, writeJsonSettings);
    return format;
}

// A settings object over the store, which shares with the others of this process what they hold.
std::unique_ptr<QSettings> settingsOver(const QString& filePath) {
#ifdef Q_OS_MACOS
    Q_UNUSED(filePath);
    return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Velyn"),
                                       QStringLiteral("Velyn"));
#else
    return std::make_unique<QSettings>(filePath, jsonSettingsFormat());
#endif
}

std::unique_ptr<QSettings> openSettings(const QString& filePath) {
#ifdef Q_OS_MACOS
    return settingsOver(filePath);
#else
    if (QFileInfo::exists(filePath)) {
        // Read here first: the settings objects of one process share what they once read of a file, so
        // an unreadable file would look like an empty store the second time it is opened.
        QFile file(filePath);
        QSettings::SettingsMap values;
        if (!file.open(QIODevice::ReadOnly) || !readJsonSettings(file, values))
            throw PreferencesError(QStringLiteral("The preferences in %1 cannot be read").arg(filePath));
    } else {
        // Made owner-only before the first value goes in; later writes replace the file and keep that.
        FileExt::writeBytesNow(filePath, QByteArray());
    }
    return settingsOver(filePath);
#endif
}

} // namespace

KeyValueStore::KeyValueStore(std::unique_ptr<QSettings> settings, QString filePath)
    : m_settings(std::move(settings))
    , m_filePath(std::move(filePath)) {}

KeyValueStore::~KeyValueStore() = default;

std::unique_ptr<KeyValueStore> KeyValueStore::open(const QString& filePath) {
    std::unique_ptr<QSettings> settings;
    try {
        settings = openSettings(filePath);
    } catch (const FileError& error) {
        throw PreferencesError(QString::fromUtf8(error.what()));
    }
    if (settings->status() != QSettings::NoError)
        throw PreferencesError(QStringLiteral("The preferences in %1 cannot be read").arg(filePath));
    return std::unique_ptr<KeyValueStore>(new KeyValueStore(std::move(settings), filePath));
}

bool KeyValueStore::contains(const QString& key) const {
    return m_settings->contains(key);
}

std::optional<QString> KeyValueStore::getString(const QString& key) const {
    const QVariant value = m_settings->value(key);
    if (!value.isValid() || value.typeId() != QMetaType::QString)
        return std::nullopt;
    return value.toString();
}

std::optional<bool> KeyValueStore::getBool(const QString& key) const {
    const QVariant value = m_settings->value(key);
    if (!value.isValid() || value.typeId() != QMetaType::Bool)
        return std::nullopt;
    return value.toBool();
}

std::optional<qint64> KeyValueStore::getInt(const QString& key) const {
    const QVariant value = m_settings->value(key);
    if (!value.isValid())
        return std::nullopt;
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return value.toLongLong();
    default:
        throw PreferencesError(QStringLiteral("The preference \"%1\" is not an integer").arg(key));
    }
}

void KeyValueStore::setString(const QString& key, const QString& value) {
    write(key, value);
}

void KeyValueStore::setInt(const QString& key, qint64 value) {
    write(key, static_cast<qlonglong>(value));
}

void KeyValueStore::setBool(const QString& key, bool value) {
    write(key, value);
}

void KeyValueStore::remove(const QString& key) {
    write(key, QVariant());
}

// A value equal to the one held, type and all, is already on disk: nothing is written, so that saving
// what is stored again cannot fail on a full disk. A settings object keeps the first error it meets for
// good, so each write goes through a new one (made while the old one lives, so that they share what they
// hold), whose status is this write's own. A write that fails puts the value held back, so that neither a
// read nor a later write of another key carries the value that was refused.
void KeyValueStore::write(const QString& key, const QVariant& value) {
    const QVariant held = m_settings->value(key);
    const bool same = value.isValid() ? held.isValid() && held.typeId() == value.typeId() && held == value
                                      : !m_settings->contains(key);
    if (same)
        return;
    m_settings = settingsOver(m_filePath);
    const auto put = [this, &key](const QVariant& next) {
        if (next.isValid())
            m_settings->setValue(key, next);
        else
            m_settings->remove(key);
    };
    put(value);
    m_settings->sync();
    if (m_settings->status() == QSettings::NoError)
        return;
    put(held);
    throw PreferencesError(QStringLiteral("The preferences could not be saved to %1").arg(m_filePath));
}

// ---- Preferences ----------------------------------------------------------------------------------------

// Shared with the opening job, which may finish after the façade is gone.
struct Preferences::State {
    PathSource filePath;
    std::unique_ptr<KeyValueStore> store;
    std::unique_ptr<KeyValueStore> retriedStore;
    QPromise<void> opening;
    QFuture<void> opened;
};

namespace {

// `keepAlive` holds the state that `target` and `done` point into until the opening has finished.
QCoro::Task<void> openInto([[maybe_unused]] std::shared_ptr<void> keepAlive, Preferences::PathSource filePath,
                           std::unique_ptr<KeyValueStore>* target, QPromise<void>* done) {
    try {
        *target = KeyValueStore::open(co_await filePath());
    } catch (const std::exception& error) {
        commonPrint().log(QStringLiteral("The preferences could not be opened: ") +
                              QString::fromUtf8(error.what()),
                          LogLevel::warning);
    }
    done->finish();
}

// The document text decoded as a JSON object; nothing for anything else.
std::optional<Json> decodeObject(const std::optional<QString>& text) {
    if (!text)
        return std::nullopt;
    try {
        Json value = parseJson(*text);
        if (!value.is_object())
            return std::nullopt;
        return value;
    } catch (const JsonReadError&) {
        return std::nullopt;
    }
}

Json* davPropsOf(Json& document) {
    const auto it = document.find("davProps");
    return it != document.end() && it->is_object() ? &*it : nullptr;
}

std::optional<QString> clearPasswordOf(Json& document) {
    const Json* dav = davPropsOf(document);
    if (!dav)
        return std::nullopt;
    const auto it = dav->find("password");
    if (it == dav->end() || !it->is_string())
        return std::nullopt;
    return fromStd(it->get_ref<const std::string&>());
}

} // namespace

Preferences::Preferences(PathSource filePath, CredentialStore& credentials)
    : m_state(std::make_shared<State>())
    , m_credentials(credentials) {
    m_state->filePath = filePath;
    m_state->opened = m_state->opening.future();
    m_state->opening.start();
    openInto(m_state, std::move(filePath), &m_state->store, &m_state->opening);
}

Preferences::~Preferences() = default;

QCoro::Task<KeyValueStore*> Preferences::store() {
    const auto state = m_state;
    co_await awaitFuture(state->opened);
    co_return state->store.get();
}

QCoro::Task<bool> Preferences::isInit() {
    co_return co_await store() != nullptr;
}

QCoro::Task<KeyValueStore*> Preferences::sharedStore() {
    const auto state = m_state;
    if (KeyValueStore* opened = co_await store())
        co_return opened;
    if (state->retriedStore)
        co_return state->retriedStore.get();
    try {
        state->retriedStore = KeyValueStore::open(co_await state->filePath());
    } catch (const std::exception&) {
        co_return nullptr;
    }
    co_return state->retriedStore.get();
}

QCoro::Task<std::optional<Json>> Preferences::getConfigMap() {
    KeyValueStore* opened = co_await store();
    if (!opened)
        co_return std::nullopt;
    std::optional<Json> document = decodeObject(opened->getString(QLatin1String(PreferenceKeys::config)));
    if (!document)
        co_return std::nullopt;
    Json* dav = davPropsOf(*document);
    if (!dav)
        co_return document;

    std::optional<QString> kept;
    try {
        kept = co_await m_credentials.read(QLatin1String(davPasswordCredentialKey));
    } catch (const std::exception& error) {
        commonPrint().log(QStringLiteral("The WebDAV password could not be read: ") +
                              QString::fromUtf8(error.what()),
                          LogLevel::warning);
    }
    const std::optional<QString> inClear = clearPasswordOf(*document);
    if (inClear)
        co_await moveClearDavPassword(*opened, *document, kept ? *kept : *inClear);
    if (kept)
        (*davPropsOf(*document))["password"] = toStd(*kept);
    co_return document;
}

// A document saved by an earlier version still carries the password in the clear: it goes to the
// credential store (unless that holds one already) and the text is saved again without it. When the
// credential store refuses, the text is left as it was, so that the password is not lost.
QCoro::Task<void> Preferences::moveClearDavPassword(KeyValueStore& store, Json stored, QString password) {
    try {
        co_await m_credentials.write(QLatin1String(davPasswordCredentialKey), password);
        davPropsOf(stored)->erase("password");
        store.setString(QLatin1String(PreferenceKeys::config), dumpJson(stored));
    } catch (const std::exception& error) {
        commonPrint().log(QStringLiteral("The WebDAV password could not be moved to the credential store: ") +
                              QString::fromUtf8(error.what()),
                          LogLevel::warning);
    }
}

QCoro::Task<bool> Preferences::saveConfig(const Config& config) {
    return saveConfigJson(toJson(config),
                          config.davProps ? std::optional<QString>(config.davProps->password) : std::nullopt);
}

QCoro::Task<bool> Preferences::saveConfigJson(Json document, std::optional<QString> davPassword) {
    KeyValueStore* opened = co_await store();
    if (!opened)
        co_return false;
    if (Json* dav = davPropsOf(document)) {
        if (!davPassword)
            davPassword = clearPasswordOf(document);
        dav->erase("password");
        co_await m_credentials.write(QLatin1String(davPasswordCredentialKey),
                                     davPassword.value_or(QString()));
    }
    opened->setString(QLatin1String(PreferenceKeys::config), dumpJson(document));
    co_return true;
}

QCoro::Task<int> Preferences::getVersion() {
    KeyValueStore* opened = co_await store();
    if (!opened)
        co_return 0;
    co_return static_cast<int>(opened->getInt(QLatin1String(PreferenceKeys::version)).value_or(0));
}

QCoro::Task<void> Preferences::setVersion() {
    if (KeyValueStore* opened = co_await store())
        opened->setInt(QLatin1String(PreferenceKeys::version), currentVersion);
}

QCoro::Task<std::optional<Json>> Preferences::getClashConfigMap() {
    KeyValueStore* opened = co_await store();
    if (!opened)
        co_return std::nullopt;
    co_return decodeObject(opened->getString(QLatin1String(PreferenceKeys::clashConfig)));
}

QCoro::Task<void> Preferences::clearClashConfig() {
    KeyValueStore* opened = co_await store();
    if (!opened)
        co_return;
    try {
        opened->remove(QLatin1String(PreferenceKeys::clashConfig));
    } catch (const std::exception&) {
        // Only the migration clears it, and a leftover copy is merged again harmlessly.
    }
}

Preferences& preferences() {
    static Preferences instance([] { return appPath().preferencesFilePath(); }, credentialStore());
    return instance;
}

} // namespace velyn
