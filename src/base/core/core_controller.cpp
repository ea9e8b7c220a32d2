#include "core/core_controller.h"

#include "common/json_decode.h"
#include "common/print.h"
#include "common/utils.h"
#include "common/worker_job.h"
#include "config_build/heap.h"
#include "core/connection_list_reader.h"
#include "storage/app_path.h"

#include <QCoroFuture>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QtConcurrent/QtConcurrentRun>

namespace velyn {

namespace {

// Copies the geo-data files that the home folder lacks from the first asset folder that has them. Runs
// on a worker with copied inputs; the failure, if any, comes back as its text.
QString provideGeoFiles(const QString& homeDir, const QStringList& assetFolders) {
    for (const char* name : CoreController::geoDataFiles) {
        const QString fileName = QString::fromLatin1(name);
        const QString target = QDir(homeDir).filePath(fileName);
        if (QFileInfo::exists(target))
            continue;
        QString source;
        for (const QString& folder : assetFolders) {
            const QString candidate = QDir(folder).filePath(fileName);
            if (QFileInfo::exists(candidate)) {
                source = candidate;
                break;
            }
        }
        if (source.isEmpty())
            return QStringLiteral("the geo-data file %1 is missing from the program").arg(fileName);
        QFile in(source);
        if (!in.open(QIODevice::ReadOnly))
            return QStringLiteral("cannot read the geo-data file %1: %2").arg(source, in.errorString());
        QSaveFile out(target);
        if (!out.open(QIODevice::WriteOnly))
            return QStringLiteral("cannot write the geo-data file %1: %2").arg(target, out.errorString());
        while (!in.atEnd()) {
            const QByteArray chunk = in.read(1 << 20);
            if (chunk.isEmpty() && in.error() != QFileDevice::NoError)
                return QStringLiteral("cannot read the geo-data file %1: %2").arg(source, in.errorString());
            if (out.write(chunk) != chunk.size())
                return QStringLiteral("cannot write the geo-data file %1: %2").arg(target, out.errorString());
        }
        if (!out.commit())
            return QStringLiteral("cannot write the geo-data file %1: %2").arg(target, out.errorString());
    }
    return QString();
}

template <typename Record> QList<Record> readList(const Json& list) {
    return fromJson<QList<Record>>(list);
}

QList<TrackerInfo> readConnections(const Json& reply) {
    const auto connections = reply.find("connections");
    if (connections == reply.end() || connections->is_null())
        return {};
    return readList<TrackerInfo>(*connections);
}

QList<TrackerInfo> readConnectionsText(const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    const std::string_view bytes(utf8.constData(), static_cast<std::size_t>(utf8.size()));
    if (std::optional<QList<TrackerInfo>> read = readConnectionListDirectly(bytes))
        return std::move(*read);
    return readConnections(decodeJsonAs(bytes, JsonShape::object));
}

} // namespace

QCoro::Task<QList<TrackerInfo>> decodeConnections(QString text) {
    // The list is polled every second while its screen is open: a short one is read in place, where a
    // worker would cost more than the reading, and a long one (thousands of connections take
    // milliseconds) on a worker. Either is read straight into records; a text the direct reader leaves
    // alone goes through the document, which also gives the errors.
    return readJsonText(std::move(text), readConnectionsText);
}

CoreFiles defaultCoreFiles() {
    // The process-wide paths are looked up at each call, so that a test may install its own.
    CoreFiles files;
    files.homeDir = []() -> QCoro::Task<QString> { co_return co_await appPath().homeDirPath(); };
    files.profilePath = [](QString profileId) -> QCoro::Task<QString> {
        co_return co_await appPath().getProfilePath(profileId);
    };
    files.geoAssetFolders = {QStringLiteral(":/assets/data"),
                             AppPath::join(appPath().executableDirPath(), QStringLiteral("assets/data"))};
    return files;
}

Json withRulesKey(Json config) {
    const auto rule = config.find("rule");
    Json rules = rule == config.end() ? Json() : std::move(*rule);
    config.erase("rule");
    config["rules"] = std::move(rules);
    return config;
}

qint64 parseMemory(const QString& text) {
    bool ok = false;
    const qint64 value = text.toLongLong(&ok, 10);
    if (!ok)
        throw FormatError(QStringLiteral("not a whole number of bytes: %1").arg(text).toStdString());
    return value;
}

CoreController::CoreController(CoreService& service, CoreFiles files)
    : m_service(service)
    , m_files(std::move(files)) {}

QCoro::Task<QString> CoreController::preload() {
    co_return co_await m_service.preload();
}

QCoro::Task<void> CoreController::initGeo() {
    const LifetimeWatch alive = m_lifetime.watch();
    const QString homeDir = co_await m_files.homeDir();
    alive.check();
    if (!QDir().mkpath(homeDir))
        throw CoreInitError(
            QStringLiteral("cannot create the core's home folder %1").arg(homeDir).toStdString());
    auto job = [homeDir, folders = m_files.geoAssetFolders] { return provideGeoFiles(homeDir, folders); };
    QFuture<QString> copying = QtConcurrent::run(std::move(job));
    const QString failure = co_await copying;
    if (!failure.isEmpty())
        throw CoreInitError(failure.toStdString());
}

QCoro::Task<bool> CoreController::init(int version) {
    const LifetimeWatch alive = m_lifetime.watch();
    co_await initGeo();
    alive.check();
    const QString homeDir = co_await m_files.homeDir();
    alive.check();
    // Named first: GCC 12 destroys a temporary argument of an awaited call twice.
    InitParams params{homeDir, version};
    co_return co_await m_service.init(std::move(params));
}

QCoro::Task<bool> CoreController::isInit() {
    co_return co_await m_service.isInit();
}

QCoro::Task<void> CoreController::shutdown(bool wait) {
    co_await m_service.shutdown(wait);
}

QCoro::Task<void> CoreController::destroy() {
    co_await m_service.destroy();
}

bool CoreController::isCompleted() const {
    return m_service.isConnected();
}

QCoro::Task<Json> CoreController::getConfig(qint64 profileId) {
    const LifetimeWatch alive = m_lifetime.watch();
    QString id = QString::number(profileId);
    const QString path = co_await m_files.profilePath(std::move(id));
    alive.check();
    Result<Json> result = co_await m_service.getConfig(path);
    alive.check();
    if (!result.isSuccess())
        throw std::runtime_error(result.message.toStdString());
    // Moved along, never copied: the parsed profile of a large subscription is tens of megabytes.
    Json config = result.data ? std::move(*result.data) : Json();
    // Its text, as large again, was let go of on the worker that parsed it: the heap goes back to the
    // system before the profile is patched and written.
    releaseFreedHeapSoon();
    if (!config.is_object())
        throw JsonReadError(JsonReadError::Kind::WrongType, {},
                            std::string("the core's configuration is not an object but ") +
                                config.type_name());
    co_return withRulesKey(std::move(config));
}

QCoro::Task<QString> CoreController::validateConfig(QString path) {
    co_return co_await m_service.validateConfig(std::move(path));
}

QCoro::Task<QString> CoreController::setupConfig(SetupParams params, std::function<void()> onSent) {
    QCoro::Task<QString> reply = m_service.setupConfig(std::move(params));
    if (onSent)
        onSent();
    co_return co_await std::move(reply);
}

QCoro::Task<QString> CoreController::updateConfig(UpdateParams params) {
    co_return co_await m_service.updateConfig(std::move(params));
}

QCoro::Task<QString> CoreController::deleteFile(QString path) {
    co_return co_await m_service.deleteFile(std::move(path));
}

QCoro::Task<QString> CoreController::updateGeoData(UpdateGeoDataParams params) {
    co_return co_await m_service.updateGeoData(std::move(params));
}

QCoro::Task<QList<Group>> CoreController::getProxiesGroups(QString defaultTestUrl, DelayMap delayMap,
                                                           OrderedMap<QString, QString> selectedMap,
                                                           ProxiesSortType sortType) {
    ProxiesData proxies = co_await m_service.getProxies();
    ComputeGroupsState state{std::move(proxies), sortType, std::move(delayMap), std::move(selectedMap),
                             std::move(defaultTestUrl)};
    co_return co_await toGroupsTask(std::move(state));
}

QCoro::Task<QString> CoreController::changeProxy(ChangeProxyParams params) {
    co_return co_await m_service.changeProxy(std::move(params));
}

QCoro::Task<QList<ExternalProvider>> CoreController::getExternalProviders() {
    const QString text = co_await m_service.getExternalProviders();
    if (text.isEmpty())
        co_return QList<ExternalProvider>{};
    const Json list = co_await commonToJSON(text, JsonShape::array);
    co_return readList<ExternalProvider>(list);
}

QCoro::Task<std::optional<ExternalProvider>> CoreController::getExternalProvider(QString name) {
    const QString text = co_await m_service.getExternalProvider(std::move(name));
    if (text.isEmpty())
        co_return std::nullopt;
    co_return fromJson<ExternalProvider>(decodeJsonAs(text, JsonShape::object));
}

QCoro::Task<Delay> CoreController::getDelay(QString url, QString proxyName,
                                            std::optional<std::chrono::milliseconds> answerWait) {
    // Handed on without a coroutine of its own: a latency test starts thousands in a row.
    return m_service.testDelay(std::move(url), std::move(proxyName), answerWait);
}

QCoro::Task<Traffic> CoreController::getTraffic(bool onlyProxy) {
    const QString text = co_await m_service.getTraffic(onlyProxy);
    if (text.isEmpty())
        co_return Traffic{};
    co_return fromJson<Traffic>(decodeJsonAs(text, JsonShape::object));
}

QCoro::Task<Traffic> CoreController::getTotalTraffic(bool onlyProxy) {
    const QString text = co_await m_service.getTotalTraffic(onlyProxy);
    if (text.isEmpty())
        co_return Traffic{};
    co_return fromJson<Traffic>(decodeJsonAs(text, JsonShape::object));
}

void CoreController::resetTraffic() {
    m_service.resetTraffic();
}

QCoro::Task<QList<TrackerInfo>> CoreController::getConnections() {
    const LifetimeWatch alive = m_lifetime.watch();
    std::string text = co_await m_service.getConnections();
    if (text.empty())
        co_return QList<TrackerInfo>{};
    // Read as decodeConnections reads it (a long list on a worker), taking over the entries unchanged since
    // the list before. Two polls may overlap: each reads against the list before it, and the later keeps
    // its own for the next.
    auto read = [previous = m_connectionsRead](std::string text) {
        if (std::optional<ConnectionListReading> reading = readConnectionListReusing(text, previous))
            return std::move(*reading);
        // The text is back: the record reader reads it and gives the errors.
        QList<TrackerInfo> connections = readConnections(decodeJsonAs(std::string_view(text), JsonShape::object));
        const qsizetype count = connections.size();
        return ConnectionListReading{std::move(connections), nullptr, count};
    };
    ConnectionListReading reading;
    if (static_cast<qsizetype>(text.size()) < kJsonWorkerThreshold) {
        reading = read(std::move(text));
    } else {
        QCoro::Task<ConnectionListReading> job =
            runWorkerJob([read = std::move(read), text = std::move(text)]() mutable { return read(std::move(text)); });
        reading = co_await std::move(job);
    }
    if (alive.alive()) {
        // The list before, its text and records, is let go of on a worker.
        releaseOnWorker(std::exchange(m_connectionsRead, std::move(reading.memo)));
        m_connectionEntriesRead += reading.entriesRead;
    }
    co_return std::move(reading.connections);
}

void CoreController::closeConnection(QString id) {
    runDetached(m_service.closeConnection(std::move(id)), QStringLiteral("core command"));
}

void CoreController::closeConnections() {
    runDetached(m_service.closeConnections(), QStringLiteral("core command"));
}

void CoreController::resetConnections() {
    runDetached(m_service.resetConnections(), QStringLiteral("core command"));
}

QCoro::Task<qint64> CoreController::getMemory() {
    const QString text = co_await m_service.getMemory();
    if (text.isEmpty())
        co_return 0;
    co_return parseMemory(text);
}

QCoro::Task<void> CoreController::requestGc() {
    co_await m_service.forceGc();
}

QCoro::Task<bool> CoreController::startListener() {
    co_return co_await m_service.startListener();
}

QCoro::Task<bool> CoreController::stopListener() {
    co_return co_await m_service.stopListener();
}

QCoro::Task<std::optional<bool>> CoreController::stopListener(std::chrono::milliseconds limit) {
    co_return co_await m_service.stopListener(limit);
}

void CoreController::startLog() {
    m_service.startLog();
}

void CoreController::stopLog() {
    m_service.stopLog();
}

CoreController& coreController() {
    static CoreController instance(coreService(), defaultCoreFiles());
    return instance;
}

} // namespace velyn
