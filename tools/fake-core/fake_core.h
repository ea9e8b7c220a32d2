#pragma once

#include "config_model.h"
#include "http_proxy.h"
#include "made_up_connections.h"
#include "scenario.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QLocalSocket>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace fakecore {

// The stand-in core: connects to the client's socket, answers its commands from the configuration the
// client wrote, sends events while asked to, and misbehaves where the scenario says so.
class FakeCore : public QObject {
    Q_OBJECT
public:
    FakeCore(QString socketPath, QString scenarioPath, QObject* parent = nullptr);

    // Connects to the client (unless the scenario forbids it).
    void run();

private:
    struct Answer {
        Json data;
        int code = 0;
        // The data's JSON text, when it was written already (in place of `data`): a long connection list
        // is written straight into it.
        std::shared_ptr<const std::string> dataText;
    };

    QLocalSocket* openConnection(std::function<void(QLocalSocket*)> onConnected);
    // The scenario as the file holds it now.
    const Scenario& freshScenario();
    void recordLine(const QByteArray& raw);
    void recordTiming(const std::string& method, qint64 micros);
    // Notes a command that changes what the stand-in runs and rewrites the scenario's state file.
    void recordState(const std::string& method, const Json& data, const Answer& result);
    void handleCommand(QLocalSocket* socket, const Json& command);
    Answer answer(const std::string& method, const Json& data);
    void reply(QLocalSocket* socket, const Json& id, const std::string& method, const Answer& answer,
               const Fault& fault);
    // Answers the `count`-th command of its method the way `how` draws it.
    void misbehave(QLocalSocket* socket, const Json& id, const std::string& method, const Answer& answer,
                   const Misbehaviour& how, std::uint64_t count);

    Answer setupConfig(const Json& params);
    Answer updateConfig(const Json& params);
    Answer delayTest(const Json& params);
    // Answers a latency test the way the scenario wants it (late or never); false when it is answered
    // at once as usual.
    bool answerDelayTest(QLocalSocket* socket, const Json& id, const std::string& method, const Answer& result);
    // Runs `answer` once `ms` have passed.
    void answerLater(int ms, std::function<void()> answer);
    // Runs the answers that are due, then waits for the next.
    void answerDue();
    void armDueTimer();
    // Writes the next group of latency-test answers that are due.
    void writeBurst();
    Json providersList() const;
    Json providerEntry(const ConfigModel::Provider& provider) const;
    // The escaped JSON text of the "getConnections" answer's string: the proxy's connections and the
    // scenario's made-up ones.
    std::shared_ptr<const std::string> connectionsText();
    std::string memory() const;
    int delayOf(const std::string& node) const;
    std::string listenProxy();

    void sendEvent(const std::string& type, const Json& data);
    void log(const std::string& level, const std::string& payload);
    void emitSyntheticLogs();
    void announceSetup(const std::string& testUrl);

    QString m_socketPath;
    QString m_scenarioPath;
    Scenario m_scenario;
    std::optional<QByteArray> m_scenarioText;             // the file's content when last parsed
    std::map<std::string, std::uint64_t> m_commandCounts; // commands received so far, by method
    QPointer<QLocalSocket> m_socket;                      // where events go: the newest connection
    std::string m_homeDir;
    bool m_initialized = false;
    bool m_logging = false;
    bool m_listening = false;
    std::optional<ConfigModel> m_model;
    int m_setups = 0;                     // configurations applied by setupConfig
    int m_updates = 0;                    // and by updateConfig
    std::map<std::string, int> m_tested;  // latency tests received, by node
    HttpProxy m_proxy;
    MadeUpConnections m_extraConnections;
    // Where the connection list is written, kept with its room from one answer to the next: the list of
    // the made-up connections is megabytes, and fresh memory of that size costs a fault for every page.
    std::shared_ptr<std::string> m_connectionsText = std::make_shared<std::string>();
    int m_extraConnectionsListed = 0; // answers that listed them so far
    qint64 m_sampledUp = 0;
    qint64 m_sampledDown = 0;
    struct BurstAnswer {
        QPointer<QLocalSocket> socket;
        Json id;
        std::string method;
        Answer result;
    };
    // Latency-test answers waiting for their node's delay, by when they are due (ms of m_dueClock). One
    // timer serves them all: a timer each makes every new one slower to add than the last, and a test of
    // twenty thousand nodes then waits on the stand-in.
    std::multimap<qint64, std::function<void()>> m_dueAnswers;
    QElapsedTimer m_dueClock;
    QTimer m_dueTimer;
    std::deque<BurstAnswer> m_burstQueue; // latency-test answers due, oldest first
    QTimer m_burstTimer;
    QTimer m_logTimer;
    double m_logBudget = 0;
    quint64 m_logSequence = 0;
};

} // namespace fakecore
