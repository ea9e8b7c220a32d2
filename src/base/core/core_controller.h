#pragma once

#include "core/connection_list_reader.h"
#include "core/core_service.h"
#include "core/core_tasks.h"
#include "models/core_protocol.h"
#include "models/log.h"
#include "models/proxy_group.h"
#include "models/tracker_info.h"
#include "models/traffic.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

namespace velyn {

// Where the core's files are: its home folder (which holds the geo-data files), the stored profiles, and
// the folders among the program's assets that carry the geo-data files to copy from.
struct CoreFiles {
    std::function<QCoro::Task<QString>()> homeDir;
    std::function<QCoro::Task<QString>(QString profileId)> profilePath;
    QStringList geoAssetFolders;
};

// The program's own, from its application paths: the home folder, the stored profiles, and the geo-data
// files among the program's resources or in "assets/data" beside the executable.
CoreFiles defaultCoreFiles();

// The connection list of a "getConnections" reply text: none when the list is null or missing.
QCoro::Task<QList<TrackerInfo>> decodeConnections(QString text);

// The home folder or a geo-data file could not be prepared; the core cannot be initialised.
class CoreInitError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The one façade through which the program commands the core. It turns the raw replies into the
// program's records, prepares the core's home folder and geo-data files, and passes start, shutdown and
// destroy on to the transport. A query that gets no answer yields a neutral value (empty text, false,
// zeros, empty lists, no provider); an error the core reports as text is returned for the caller to
// throw; only the configuration query throws by itself.
class CoreController {
public:
    // The geo-data files the core reads, in the order they are looked for.
    static constexpr std::array<const char*, 4> geoDataFiles{"GEOIP.metadb", "GEOIP.dat", "GEOSITE.dat",
                                                             "ASN.mmdb"};

    CoreController(CoreService& service, CoreFiles files);

    CoreService& service() const { return m_service; }

    // Start, stop and state.
    QCoro::Task<QString> preload();
    // Prepares the home folder and the geo-data files, then initialises the core with the home folder
    // and the system's major version. Fails with CoreInitError when the files cannot be provided.
    QCoro::Task<bool> init(int version);
    QCoro::Task<void> initGeo();
    QCoro::Task<bool> isInit();
    QCoro::Task<void> shutdown(bool wait);
    QCoro::Task<void> destroy();
    bool isCompleted() const;

    // Configuration. `getConfig` throws the core's error; the others return it.
    QCoro::Task<Json> getConfig(qint64 profileId);
    QCoro::Task<QString> validateConfig(QString path);
    // `onSent` runs once the command has been started, before its reply.
    QCoro::Task<QString> setupConfig(SetupParams params, std::function<void()> onSent = {});
    QCoro::Task<QString> updateConfig(UpdateParams params);
    QCoro::Task<QString> deleteFile(QString path);
    QCoro::Task<QString> updateGeoData(UpdateGeoDataParams params);

    // Nodes, groups and providers.
    QCoro::Task<QList<Group>> getProxiesGroups(QString defaultTestUrl, DelayMap delayMap,
                                               OrderedMap<QString, QString> selectedMap,
                                               ProxiesSortType sortType);
    QCoro::Task<QString> changeProxy(ChangeProxyParams params);
    QCoro::Task<QList<ExternalProvider>> getExternalProviders();
    QCoro::Task<std::optional<ExternalProvider>> getExternalProvider(QString name);
    // The node's delay; a delay of 0 once `answerWait` (the transport's own wait when none is given) has
    // passed without an answer.
    QCoro::Task<Delay> getDelay(QString url, QString proxyName,
                                std::optional<std::chrono::milliseconds> answerWait = std::nullopt);
    // Makes room for this many delay tests about to wait at once.
    void expectDelayTests(qsizetype count) { m_service.expectCalls(count); }

    // Traffic, connections, memory and logs.
    QCoro::Task<Traffic> getTraffic(bool onlyProxy);
    QCoro::Task<Traffic> getTotalTraffic(bool onlyProxy);
    void resetTraffic();
    // The open connections; an entry whose text is unchanged since the list before is not read again.
    QCoro::Task<QList<TrackerInfo>> getConnections();
    // How many entries of the connection lists so far were read from their text; the others were taken
    // over from the list before.
    qsizetype connectionEntriesRead() const { return m_connectionEntriesRead; }
    void closeConnection(QString id);
    void closeConnections();
    void resetConnections();
    QCoro::Task<qint64> getMemory();
    QCoro::Task<void> requestGc();
    QCoro::Task<bool> startListener();
    QCoro::Task<bool> stopListener();
    // None when the core did not answer within `limit`.
    QCoro::Task<std::optional<bool>> stopListener(std::chrono::milliseconds limit);
    void startLog();
    void stopLog();

private:
    CoreService& m_service;
    CoreFiles m_files;
    // The last connection list read, for the next.
    std::shared_ptr<const ConnectionListMemo> m_connectionsRead;
    qsizetype m_connectionEntriesRead = 0;
    OwnerLifetime m_lifetime; // last: ends first
};

// The configuration the core reports for a profile, with its rules moved from "rule" to "rules" (which
// keeps its place when present, else comes last).
Json withRulesKey(Json config);

// A reply text as a decimal whole number; FormatError otherwise.
qint64 parseMemory(const QString& text);

// The process-wide controller over the process-wide transport. The first call binds the core's socket.
CoreController& coreController();

} // namespace velyn
