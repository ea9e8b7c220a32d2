/*
 * Plays a proxy core towards a client: it connects to the client's local socket, reads one JSON
 * command per line and writes back one JSON line per answer. A command passes from
 * openConnection() through handleCommand(), which rereads the scenario, picks a fault, lets
 * answer() do the work and hands the result to reply(), misbehave() or the delay-test queue. The
 * model built by setupConfig() is the shared state: routing, delays, events and the recorded state
 * read it, and until it exists they fall back to defaults. Timers carry late answers, bursts and
 * synthetic logs, so everything runs on one event loop.
 */
#include "fake_core.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSaveFile>
#include <QFileInfo>
#include <QScopeGuard>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <utility>
#include <unistd.h>

namespace fakecore {

namespace {

std::string isoNow() {
    return QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs).toStdString();
}

// The data of the same command in a JSON kind the client does not expect.
Json wrongKind(const Json& data) {
    // Each branch gives a kind other than its input: text becomes a number, a boolean or an object
    // becomes text. Arrays, numbers and null fall through to true, which differs from them because
    // booleans have already been dealt with.
    if (data.is_string())
        return 42;
    if (data.is_boolean())
        return "yes";
    if (data.is_object())
        return "not an object";
    return true;
}

// Keeps the kind and changes the value, so a second answer can be told from the first: true
// becomes false and a text becomes a fixed one. Objects, arrays, numbers and null come back
// unchanged, which makes such a duplicate identical.
Json otherValue(const Json& data) {
    if (data.is_boolean())
        return !data.get<bool>();
    if (data.is_string())
        return "duplicate answer";
    return data;
}

// The text of replyJson(…).dump() and its line feed before and after the data's JSON text: the data goes
// to the socket as it is, without being copied into a line first (a parsed profile is megabytes).
std::string replyHead(const std::string& method) {
    // The member order written by hand here and in replyTail() has to follow replyJson(), or the
    // two ways of answering would differ on the wire. Dumping the method as JSON quotes and
    // escapes it.
    return "{\"method\":" + Json(method).dump() + ",\"data\":";
}

// Dumping the id keeps its kind: a text id stays quoted and a number stays bare, so the client can
// match it against what it sent.
std::string replyTail(const Json& id, int code) {
    return ",\"id\":" + id.dump() + ",\"code\":" + std::to_string(code) + "}\n";
}

// The line of a reply, as the core writes it.
Json replyJson(const Json& id, const std::string& method, const Json& data, int code) {
    Json line = Json::object();
    line.get_ref<Json::object_t&>().reserve(4);
    line["method"] = method;
    line["data"] = data;
    line["id"] = id;
    line["code"] = code;
    return line;
}

// A stream of draws from a 64-bit state (splitmix64): the same state gives the same draws on every machine,
// which the standard library's engines and distributions do not promise together.
class Draws {
public:
    explicit Draws(std::uint64_t state)
        : m_state(state) {}
    std::uint64_t next() {
        // The increment is odd, so the state passes through all 64-bit values before it repeats;
        // the shifts and multiplications below only scramble what is returned and do not feed back
        // into the state.
        std::uint64_t z = (m_state += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    // A whole number in [0, bound).
    int below(int bound) {
        // A bound of zero or less gives 0 without consuming a draw, which avoids a division by
        // zero and a negative bound turning into a huge unsigned one. Otherwise it is the
        // remainder: a draw of 205 with a bound of 100 gives 5.
        return bound <= 0 ? 0 : static_cast<int>(next() % static_cast<std::uint64_t>(bound));
    }

private:
    std::uint64_t m_state;
};

std::uint64_t textHash(const std::string& text) {
    std::uint64_t hash = 0xCBF29CE484222325ULL; // FNV-1a
    // Reading the bytes as unsigned keeps those above 127 from being sign-extended into the upper
    // bits, where plain char would make the hash depend on the platform.
    for (const unsigned char c : text) {
        hash ^= c;
        hash *= 0x100000001B3ULL;
    }
    return hash;
}

// One line that a client must drop: it answers no command it sent and is no event it knows.
QByteArray strayLine(Draws& draws, const std::string& method) {
    // This draw comes before the choice of line, and some choices draw again. As misbehave()
    // shares the stream, adding or removing a draw here changes all its later decisions for the
    // same seed.
    const std::string stray = "stray#" + std::to_string(draws.next() % 100000);
    switch (draws.below(9)) {
    case 0:
        return "{\"method\": \"" + QByteArray::fromStdString(method) + "\", \"data\":"; // cut off
    case 1:
        return "this is not JSON";
    case 2:
        return "{\"method\":\"message\",\"data\":\"\xff\xfe\",\"id\":\"\"}"; // not UTF-8
    case 3:
        return draws.below(2) == 0 ? QByteArray() : QByteArray("   ");
    case 4:
        return "[1,2,3]";
    case 5:
        return R"({"method":"noSuchMethod","data":null,"id":""})";
    case 6:
        return QByteArray::fromStdString(replyJson(stray, "noSuchMethod", 1, 0).dump());
    case 7:
        return QByteArray::fromStdString(replyJson(stray, method, std::string(60000, 'x'), 0).dump());
    default:
        // A reply of another kind, to a command the client never sent.
        return QByteArray::fromStdString(replyJson(stray, method, Json::object({{"x", 1}}), 0).dump());
    }
}

// Parameters travel as JSON text inside a JSON string, so they are parsed a second time here. A
// throw for another kind or for broken text becomes an answer with code -1 when it happens inside
// answer().
Json parseParams(const Json& data) {
    if (!data.is_string())
        throw std::runtime_error("the command's data is not a text");
    return Json::parse(data.get<std::string>());
}

// Wraps a document as text, for the commands whose data is a string holding JSON: {"up":5} goes
// out as "{\"up\":5}".
Json textJson(const Json& value) {
    return value.dump();
}

// The one site beyond loopback that the stand-in answers itself: the program's plain-HTTP address lookup,
// so that a connected program finds a public address (and shows itself connected) on a machine cut off
// from the internet, as the end-to-end runs are. The address is one of those kept for documentation.
std::optional<std::string> outsideAnswer(const std::string& host, const std::string& path) {
    if (host == "ip-api.com" && path == "/json")
        return R"({"status":"success","country":"Japan","countryCode":"JP","query":"203.0.113.7"})";
    return std::nullopt;
}

} // namespace

// The scenario is loaded from the member and not from the parameter, which has been moved from by
// then; m_scenarioPath must therefore stay declared before m_scenario in the class.
FakeCore::FakeCore(QString socketPath, QString scenarioPath, QObject* parent)
    : QObject(parent)
    , m_socketPath(std::move(socketPath))
    , m_scenarioPath(std::move(scenarioPath))
    , m_scenario(Scenario::load(m_scenarioPath))
    , m_proxy([this](const std::string& host) {
        // The model is looked up for each connection, so a new configuration takes effect with the
        // next one. Before the first successful setup everything goes to DIRECT.
        return m_model ? m_model->route(host, [this](const std::string& node) { return delayOf(node); })
                       : ConfigModel::Route{{"Match", "", "DIRECT"}, {"DIRECT"}, false};
    },
              [this](const std::string& host, const std::string& path) {
                  return m_scenario.offline ? std::nullopt : outsideAnswer(host, path);
              }) {
    connect(&m_proxy, &HttpProxy::connectionOpened, this, [this](const Json& tracker) {
        // The tracker lists the innermost node first and the log line starts with the outermost,
        // hence the reverse walk. Chains of "HK 01", "Auto", "Proxy" become "Proxy[Auto[HK 01]]":
        // one bracket opens before each name after the first, and the second loop closes as many.
        const Json& metadata = tracker["metadata"];
        std::string chain;
        for (auto it = tracker["chains"].rbegin(); it != tracker["chains"].rend(); ++it)
            chain += (chain.empty() ? "" : "[") + it->get<std::string>();
        for (std::size_t i = 1; i < tracker["chains"].size(); ++i)
            chain += "]";
        log("info", "[TCP] " + metadata["sourceIP"].get<std::string>() + ":" +
                        metadata["sourcePort"].get<std::string>() + " --> " +
                        metadata["host"].get<std::string>() + ":" +
                        metadata["destinationPort"].get<std::string>() + " match " +
                        tracker["rule"].get<std::string>() + "(" + tracker["rulePayload"].get<std::string>() +
                        ") using " + chain);
    });
    connect(&m_proxy, &HttpProxy::connectionClosed, this, [this](const Json& tracker) {
        if (m_listening)
            sendEvent("request", tracker);
    });
    connect(&m_proxy, &HttpProxy::connectionRefused, this,
            [this](const std::string& target, const std::string& reason) {
                log("warning", "[TCP] dial " + target + " failed: " + reason);
            });
    m_dueClock.start();
    m_dueTimer.setSingleShot(true);
    // A coarse timer may be off by some five percent of its interval, which would show in delays
    // that a client measures by waiting for the answer.
    m_dueTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_dueTimer, &QTimer::timeout, this, &FakeCore::answerDue);
    m_burstTimer.setInterval(1);
    m_burstTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_burstTimer, &QTimer::timeout, this, &FakeCore::writeBurst);
    // Tied to the division by 100 in emitSyntheticLogs(): ten milliseconds make a hundred ticks a
    // second, so changing one without the other changes the log rate.
    m_logTimer.setInterval(10);
    connect(&m_logTimer, &QTimer::timeout, this, &FakeCore::emitSyntheticLogs);
}

void FakeCore::run() {
    for (std::size_t i = 0; i < m_scenario.print.size(); ++i) {
        // Even entries go to standard output and odd ones to standard error. The flush matters
        // because output to a pipe is buffered in full, and the _exit() below would discard what
        // is still held.
        std::FILE* stream = i % 2 == 0 ? stdout : stderr;
        std::fputs(m_scenario.print[i].c_str(), stream);
        std::fflush(stream);
        ::usleep(20000); // separate chunks on the client's side
    }
    if (m_scenario.exitBeforeConnect)
        ::_exit(*m_scenario.exitBeforeConnect);
    if (!m_scenario.connect)
        return;
    openConnection([this](QLocalSocket*) {
        for (const Json& event : m_scenario.events)
            sendEvent(event.value("type", "log"), event.value("data", Json()));
    });
}

QLocalSocket* FakeCore::openConnection(std::function<void(QLocalSocket*)> onConnected) {
    auto* socket = new QLocalSocket(this);
    // Shared with the handler below, so that a line arriving in several reads is kept between
    // them, and released together with the connection.
    auto buffer = std::make_shared<QByteArray>();
    // Connecting to a local socket may finish inside connectToServer(), before it returns.
    connect(socket, &QLocalSocket::connected, this, [this, socket, onConnected] {
        // Events follow the newest connection: one opened by the secondConnection fault takes them
        // over. Answers instead go to the socket handed along with their command.
        m_socket = socket;
        if (onConnected)
            onConnected(socket);
    });
    connect(socket, &QLocalSocket::readyRead, this, [this, socket, buffer] {
        buffer->append(socket->readAll());
        // The lines read are dropped from the buffer together: dropping each at once would move the rest
        // of a chunk of thousands of commands once per command.
        qsizetype start = 0;
        qsizetype end;
        // Runs on each way out of the handler, exceptions included, so a line already taken is not
        // handled twice. With "a\nb\nc" in the buffer, start ends at 4 and only the unfinished "c"
        // remains.
        const auto dropRead = qScopeGuard([&] { buffer->remove(0, start); });
        while ((end = buffer->indexOf('\n', start)) >= 0) {
            const QByteArray raw = buffer->sliced(start, end - start);
            const QByteArray line = raw.trimmed();
            start = end + 1;
            // Records the line before it is trimmed or parsed, so blank lines, carriage returns
            // and broken JSON appear in the record as they arrived.
            recordLine(raw);
            if (line.isEmpty())
                continue;
            // A failure costs only its own line: the loop goes on with the next, and no exception
            // travels up into Qt's signal delivery, which does not support that.
            try {
                handleCommand(socket, Json::parse(line.toStdString()));
            } catch (const std::exception& error) {
                std::fprintf(stderr, "fake core: cannot handle a command: %s\n", error.what());
            }
        }
    });
    // Deletion waits for the event loop because the signal is emitted from inside the socket's own
    // code. Whatever answers later must hold the socket in a QPointer, since it can be gone by
    // then.
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    socket->connectToServer(m_socketPath);
    return socket;
}

const Scenario& FakeCore::freshScenario() {
    // Parsing the file for every command would make the stand-in the bottleneck of a thousand latency
    // tests; it is read every time but parsed again only when its content changed.
    if (m_scenarioPath.isEmpty() || (m_scenario.fixed && m_scenarioText))
        return m_scenario;
    QFile file(m_scenarioPath);
    if (!file.open(QIODevice::ReadOnly)) {
        m_scenario = Scenario::load(m_scenarioPath); // reports the failure
        // Forgetting the text makes the next successful read parse again, even if the file comes
        // back with the content it had before.
        m_scenarioText.reset();
        return m_scenario;
    }
    const QByteArray text = file.readAll();
    if (m_scenarioText != text) {
        m_scenario = Scenario::fromText(text, m_scenarioPath);
        m_scenarioText = text;
    }
    return m_scenario;
}

void FakeCore::recordLine(const QByteArray& raw) {
    const std::string path = freshScenario().record;
    if (path.empty())
        return;
    QFile file(QString::fromStdString(path));
    if (file.open(QIODevice::Append))
        file.write(raw + '\n');
}

void FakeCore::handleCommand(QLocalSocket* socket, const Json& command) {
    // Comes first so that an edit of the scenario file applies to the command being handled,
    // including the choice of its fault.
    freshScenario();
    QElapsedTimer handling;
    handling.start();
    const std::string method = command.value("method", "");
    const Json id = command.value("id", Json());
    // A lost node's test leaves no trace: returning here skips the command count and
    // recordState(). A silent node's test, handled in answerDelayTest(), goes unanswered too but
    // is counted as tested.
    if (method == "asyncTestDelay" && !m_scenario.lostNodes.empty()) {
        const Json& data = command.value("data", Json());
        if (data.is_string() && m_scenario.lostNodes.count(parseParams(data).value("proxy-name", "")))
            return;
    }
    const Fault fault = m_scenario.faultFor(method);
    // Holds the number of earlier commands of this method, so the first gets 0. misbehave() mixes
    // it into its seed.
    const std::uint64_t count = m_commandCounts[method]++;
    Answer result;
    // A command answered with an error changes nothing: the core refused it. An ignored one changes
    // nothing either, though its answer says it went well: what a core that drops commands does.
    if (fault.kind == FaultKind::errorCode) {
        result = {"fake core error for " + method, -1};
    } else if (fault.kind == FaultKind::ignored) {
        result = {""};
    } else {
        try {
            // The command is carried out before its fault is acted on: with noReply, closeSocket,
            // exit or late, the change has been made even though the client hears nothing, or
            // hears of it later.
            result = answer(method, command.value("data", Json()));
        } catch (const std::exception& error) {
            result = {error.what(), -1};
        }
    }
    // Faults and misbehaviour change the answer's document: a written one is read back for them.
    if (result.dataText && (fault.kind != FaultKind::none || m_scenario.misbehave))
        result.data = Json::parse(*std::exchange(result.dataText, nullptr));
    // An ignored command did nothing, so the record must not count it. A refused one does go
    // through: its code of -1 keeps setups and updates uncounted, while a delay test counts as
    // tested.
    if (fault.kind != FaultKind::ignored)
        recordState(method, command.value("data", Json()), result);
    // Only a test without a fault may be delayed or queued for a burst; with a fault the switch
    // below answers at once. This check also precedes misbehaviour, so a test taken over here is
    // not scrambled.
    if (method == "asyncTestDelay" && fault.kind == FaultKind::none && answerDelayTest(socket, id, method, result))
        return;
    if (fault.kind == FaultKind::none && m_scenario.misbehave) {
        misbehave(socket, id, method, result, *m_scenario.misbehave, count);
        return;
    }
    switch (fault.kind) {
    case FaultKind::noReply:
        return;
    case FaultKind::closeSocket:
        socket->disconnectFromServer();
        return;
    case FaultKind::exit:
        // Pushes out answers still held by the socket, since _exit() runs no destructors and no
        // event loop to do it.
        socket->flush();
        ::_exit(fault.code);
    case FaultKind::late: {
        // The client may disconnect during the wait, and the socket is then deleted; the QPointer
        // turns null and the answer is dropped. The empty Fault makes the late answer an ordinary
        // one.
        QPointer<QLocalSocket> target(socket);
        QTimer::singleShot(fault.ms, this, [this, target, id, method, result] {
            if (target)
                reply(target, id, method, result, Fault{});
        });
        return;
    }
    case FaultKind::secondConnection: {
        openConnection(
            [this, id, method, result](QLocalSocket* second) { reply(second, id, method, result, Fault{}); });
        return;
    }
    default:
        reply(socket, id, method, result, fault);
        // Reached only by answers written straight away, so waits and bursts do not distort the
        // figures. The time covers work and writing, converted from nanoseconds to microseconds.
        recordTiming(method, handling.nsecsElapsed() / 1000);
    }
}

void FakeCore::recordState(const std::string& method, const Json& data, const Answer& result) {
    if (m_scenario.state.empty())
        return;
    // Code 0 alone is not success: commands such as setupConfig report a failure as a text with
    // code 0, and only an empty text means it went well.
    const bool succeeded = result.code == 0 && result.data.is_string() && result.data.get<std::string>().empty();
    if (method == "setupConfig" && succeeded)
        ++m_setups;
    else if (method == "updateConfig" && succeeded && m_model)
        ++m_updates;
    else if (method == "asyncTestDelay")
        ++m_tested[parseParams(data).value("proxy-name", "")];
    else if (method != "changeProxy" || !succeeded)
        return;
    // A successful changeProxy raises no counter but still gets here, because the selection it
    // made is part of "applied".
    const Json state{{"setups", m_setups},
                     {"updates", m_updates},
                     {"applied", m_model ? m_model->applied() : Json()},
                     {"tested", m_tested}};
    // A reader never meets a half-written file: the new one is moved over the old.
    const QString path = QString::fromStdString(m_scenario.state);
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly)) {
        file.write(QByteArray::fromStdString(state.dump(2)) + '\n');
        file.commit();
    }
}

void FakeCore::recordTiming(const std::string& method, qint64 micros) {
    if (m_scenario.timings.empty())
        return;
    QFile file(QString::fromStdString(m_scenario.timings));
    if (file.open(QIODevice::Append))
        file.write(QByteArray::fromStdString(Json{{"method", method}, {"us", micros}}.dump()) + '\n');
}

void FakeCore::misbehave(QLocalSocket* socket, const Json& id, const std::string& method,
                         const Answer& answer, const Misbehaviour& how, std::uint64_t count) {
    // Seed, method and count together fix the draws, so the third getProxies behaves the same in
    // each run whatever other commands came between. A shared stream would make it depend on their
    // order.
    Draws draws(how.seed ^ textHash(method) ^ (count * 0xD1B54A32D192ED03ULL));
    const auto writeStray = [&] { socket->write(strayLine(draws, method) + '\n'); };
    // The bound is drawn once, as the loop starts, and gives zero to two stray lines ahead of the
    // answer.
    for (int n = draws.below(3); n > 0; --n)
        writeStray();

    Json line = replyJson(id, method, answer.data, answer.code);
    // The shares are stacked on one roll from 0 to 99. With 10, 20 and 5 percent, rolls 0 to 9
    // give a wrong kind, 10 to 29 a late answer, 30 to 34 a duplicate, and the rest a plain one.
    // Shares adding up to more than 100 cut into the later kinds.
    const int roll = draws.below(100);
    const int wrongBelow = how.wrongKindPercent;
    const int lateBelow = wrongBelow + how.latePercent;
    const int duplicateBelow = lateBelow + how.duplicatePercent;
    if (roll < wrongBelow) {
        line["data"] = wrongKind(answer.data);
        socket->write(QByteArray::fromStdString(line.dump()) + '\n');
    } else if (roll < lateBelow) {
        // Gives 1 to lateMs milliseconds; a lateMs of zero or less still waits 1, so the answer
        // does leave this call's order.
        const int ms = 1 + draws.below(std::max(1, how.lateMs));
        QPointer<QLocalSocket> target(socket);
        const QByteArray text = QByteArray::fromStdString(line.dump()) + '\n';
        QTimer::singleShot(ms, this, [target, text] {
            if (target) {
                target->write(text);
                target->flush();
            }
        });
    } else {
        socket->write(QByteArray::fromStdString(line.dump()) + '\n');
        if (roll < duplicateBelow) {
            // Once as it was, once of another kind: neither may change what the first one answered.
            if (draws.below(2) == 1)
                line["data"] = wrongKind(answer.data);
            socket->write(QByteArray::fromStdString(line.dump()) + '\n');
        }
    }

    // At most one more stray line. When the answer is late, this line overtakes it, as the timer
    // fires only after this method has returned.
    for (int n = draws.below(2); n > 0; --n)
        writeStray();
    socket->flush();
}

void FakeCore::reply(QLocalSocket* socket, const Json& id, const std::string& method, const Answer& answer,
                     const Fault& fault) {
    if (fault.kind == FaultKind::none) {
        // Dumped only when no ready text exists. Both arms of the choice below are named strings,
        // so data refers to one of them and a large text is not copied.
        const std::string dumped = answer.dataText ? std::string() : answer.data.dump();
        const std::string& data = answer.dataText ? *answer.dataText : dumped;
        const std::string head = replyHead(method);
        const std::string tail = replyTail(id, answer.code);
        socket->write(head.data(), static_cast<qint64>(head.size()));
        socket->write(data.data(), static_cast<qint64>(data.size()));
        socket->write(tail.data(), static_cast<qint64>(tail.size()));
        socket->flush();
        return;
    }
    // The faults act in three steps: change the document, write extra lines ahead of it, then
    // choose how it is framed. They read answer.data, so handleCommand() must already have parsed
    // a ready text into it.
    Json line = replyJson(
        id, method, fault.kind == FaultKind::wrongType ? wrongKind(answer.data) : answer.data, answer.code);
    // Stays recognisable while matching no command: "a1" becomes "stranger-a1" and 7 becomes
    // "stranger-7".
    if (fault.kind == FaultKind::strangerId)
        line["id"] = "stranger-" + (id.is_string() ? id.get<std::string>() : id.dump());
    if (fault.kind == FaultKind::errorCode) {
        line["data"] = "fake core error for " + method;
        line["code"] = -1;
    }
    if (fault.kind == FaultKind::longLine)
        line["padding"] = std::string(60000, 'x');
    if (fault.kind == FaultKind::replace)
        line["data"] = fault.data;
    if (fault.kind == FaultKind::noCode)
        line.erase("code");

    // These lines go ahead of the answer and do not replace it: the second switch still writes the
    // intact one, so a client that drops the bad line gets its reply.
    switch (fault.kind) {
    case FaultKind::malformed:
        socket->write("{\"method\": \"" + QByteArray::fromStdString(method) + "\", \"data\":\n");
        break;
    case FaultKind::invalidUtf8:
        socket->write("{\"method\":\"message\",\"data\":\"\xff\xfe\",\"id\":\"\"}\n");
        break;
    case FaultKind::rawBefore:
        for (const std::string& raw : fault.lines)
            socket->write(QByteArray::fromStdString(raw) + '\n');
        break;
    default:
        break;
    }

    const QByteArray text = QByteArray::fromStdString(line.dump());
    switch (fault.kind) {
    case FaultKind::crlf:
        socket->write(text + "\r\n");
        break;
    case FaultKind::cr:
        // No line feed follows, so a client splitting on line feeds alone sees this answer run
        // into the next line.
        socket->write(text + "\r");
        break;
    case FaultKind::chunked: {
        // Piece by piece with pauses, so the client sees several chunks; a two-byte character placed
        // at a piece boundary is cut in half on the wire.
        const QByteArray framed = "{\"method\":\"message\",\"data\":{\"type\":\"log\",\"data\":{\"LogLevel\":"
                                  "\"info\",\"Payload\":\"\xc3\xa9t\xc3\xa9\"}},\"id\":\"\"}\r\n" +
                                  text + "\n";
        QPointer<QLocalSocket> target(socket);
        // Piece n leaves after 2n milliseconds: 20 bytes go out as 7, 7 and 6 at 0, 2 and 4. Each
        // piece is flushed by itself, or the socket could merge them again.
        for (qsizetype offset = 0, piece = 0; offset < framed.size(); offset += 7, ++piece) {
            const QByteArray part = framed.mid(offset, 7);
            QTimer::singleShot(static_cast<int>(piece) * 2, this, [target, part] {
                if (target) {
                    target->write(part);
                    target->flush();
                }
            });
        }
        return;
    }
    default:
        socket->write(text + '\n');
    }
    // The second line keeps the id and code, and takes the scenario's data if it gives some.
    if (fault.kind == FaultKind::duplicate) {
        line["data"] = fault.data.is_null() ? otherValue(line["data"]) : fault.data;
        socket->write(QByteArray::fromStdString(line.dump()) + '\n');
    }
    socket->flush();
}

// An Answer is the data, a code that is 0 unless given, and optionally ready-made JSON text in
// place of the data. Failures come in two forms: a text with code 0 where the command's data is an
// error message, empty for success, and code -1 for refusals and exceptions.
FakeCore::Answer FakeCore::answer(const std::string& method, const Json& data) {
    if (method == "initClash") {
        const Json params = parseParams(data);
        m_homeDir = params.value("home-dir", "");
        m_initialized = !m_homeDir.empty() && QFileInfo(QString::fromStdString(m_homeDir)).isDir();
        return {m_initialized};
    }
    if (method == "getIsInit")
        return {m_initialized};
    if (method == "forceGc")
        return {true};
    if (method == "validateConfig") {
        try {
            // Builds a model only to see whether that throws, and discards it; the running one is
            // untouched.
            ConfigModel::fromConfig(loadYamlFile(data.get<std::string>()));
            return {""};
        } catch (const std::exception& error) {
            return {error.what()};
        }
    }
    if (method == "getConfig") {
        Json config = loadYamlFile(data.get<std::string>());
        if (!config.is_object())
            return {"the profile is not a mapping", -1};
        // The core reports its rules under "rule".
        Json reported = Json::object();
        // Values are moved out of the local document and not copied, and the reservation keeps the
        // new object from growing step by step, which counts for profiles with many entries.
        reported.get_ref<Json::object_t&>().reserve(config.size());
        for (auto& [key, value] : config.items())
            reported[key == "rules" ? "rule" : key] = std::move(value);
        return {reported};
    }
    if (method == "setupConfig")
        return setupConfig(parseParams(data));
    if (method == "updateConfig")
        return updateConfig(parseParams(data));
    if (method == "getProxies") {
        if (!m_model)
            return {Json{{"proxies", Json::object()}, {"all", Json::array()}}};
        return {m_model->proxiesData([this](const std::string& node) { return delayOf(node); })};
    }
    if (method == "changeProxy") {
        if (!m_model)
            return {"no configuration is running"};
        const Json params = parseParams(data);
        return {m_model->select(params.value("group-name", ""), params.value("proxy-name", ""))};
    }
    if (method == "getTraffic") {
        // Reports what passed since the previous call, not a rate: with 1000 bytes sampled before
        // and 1500 now, "up" is 500, and asking again without traffic gives 0.
        const Json sample{{"up", m_proxy.totalUp() - m_sampledUp},
                          {"down", m_proxy.totalDown() - m_sampledDown}};
        m_sampledUp = m_proxy.totalUp();
        m_sampledDown = m_proxy.totalDown();
        return {textJson(sample)};
    }
    if (method == "getTotalTraffic")
        return {textJson(Json{{"up", m_proxy.totalUp()}, {"down", m_proxy.totalDown()}})};
    if (method == "resetTraffic") {
        m_proxy.resetTotals();
        // The samples must fall with the totals, or the next getTraffic would subtract an old
        // sample from a smaller total and report a negative amount.
        m_sampledUp = m_sampledDown = 0;
        return {true};
    }
    if (method == "asyncTestDelay")
        return delayTest(parseParams(data));
    if (method == "getConnections")
        return {Json(), 0, connectionsText()};
    if (method == "closeConnections" || method == "resetConnections") {
        m_proxy.closeAll();
        return {true};
    }
    if (method == "closeConnection")
        return {m_proxy.closeConnection(data.get<std::string>())};
    if (method == "getExternalProviders")
        return {textJson(providersList())};
    if (method == "getExternalProvider") {
        const ConfigModel::Provider* provider =
            m_model ? m_model->provider(data.get<std::string>()) : nullptr;
        return {provider ? textJson(providerEntry(*provider)) : Json("")};
    }
    if (method == "updateGeoData") {
        const Json params = parseParams(data);
        if (m_homeDir.empty())
            return {"the core is not initialised"};
        return {params.value("geo-name", "").empty() ? Json("no geo-data file named") : Json("")};
    }
    if (method == "startLog" || method == "stopLog") {
        // Taken before the flag changes, so that a repeated startLog does not replay the scripted
        // lines. The replay itself has to follow the change, because log() drops lines while
        // logging is off.
        const bool switchedOn = !m_logging && method == "startLog";
        m_logging = method == "startLog";
        if (switchedOn)
            for (const std::string& line : m_scenario.logLines)
                log("info", line);
        if (m_logging && m_scenario.logsPerSecond > 0)
            m_logTimer.start();
        else
            m_logTimer.stop();
        return {true};
    }
    if (method == "startListener" || method == "stopListener") {
        // Gates the "request", "loaded" and "delay" events; log events depend on m_logging
        // instead.
        m_listening = method == "startListener";
        return {true};
    }
    if (method == "getMemory")
        return {memory()};
    if (method == "deleteFile") {
        // A directory goes with all its content. A path that does not exist is no error and gets
        // the same empty answer.
        const QString path = QString::fromStdString(data.get<std::string>());
        const QFileInfo info(path);
        if (info.isDir())
            QDir(path).removeRecursively();
        else if (info.exists())
            QFile::remove(path);
        return {""};
    }
    return {"unsupported method " + method, -1};
}

FakeCore::Answer FakeCore::setupConfig(const Json& params) {
    if (m_homeDir.empty())
        return {"the core is not initialised"};
    const std::string path = m_homeDir + "/config.yaml";
    try {
        // Built and given its selections in a local first, so a broken file or selection leaves
        // the running model as it was.
        ConfigModel model = ConfigModel::fromConfig(loadYamlFile(path));
        model.applySelections(params.value("selected-map", Json::object()));
        m_model = std::move(model);
    } catch (const std::exception& error) {
        return {std::string(error.what())};
    }
    // Has to come after the model is stored, since listenProxy() takes the port from m_model.
    const std::string failure = listenProxy();
    if (!failure.empty())
        return {failure};
    log("info", "Start initial configuration in progress");
    log("info", "Initial configuration complete, mixed port " + std::to_string(m_model->mixedPort()));
    announceSetup(params.value("test-url", ""));
    return {""};
}

FakeCore::Answer FakeCore::updateConfig(const Json& params) {
    if (!m_model)
        return {""};
    // Applied before listening, so that a changed port is the one the proxy is told to use.
    m_model->applyUpdate(params);
    return {listenProxy()};
}

std::string FakeCore::listenProxy() {
    // Needs a model: both callers make sure of one first. The result is an error text, empty on
    // success.
    return m_proxy.listen(m_model->mixedPort());
}

FakeCore::Answer FakeCore::delayTest(const Json& params) {
    const std::string name = params.value("proxy-name", "");
    // An unknown node, or no configuration at all, measures -1; that is a normal answer with code
    // 0, not a refused command.
    const int value = m_model && m_model->hasNode(name) ? delayOf(name) : -1;
    return {textJson(Json{{"name", name}, {"url", params.value("test-url", "")}, {"value", value}})};
}

// Returns true when it has taken charge of the answer, even if that means sending none, and false
// when the caller should answer as usual.
bool FakeCore::answerDelayTest(QLocalSocket* socket, const Json& id, const std::string& method,
                               const Answer& result) {
    if (result.code != 0 || !result.data.is_string())
        return false;
    const Json measured = Json::parse(result.data.get<std::string>());
    const std::string node = measured.value("name", "");
    if (m_scenario.silentNodes.count(node))
        return true; // never answered
    const int value = measured.value("value", 0);
    // Only a positive delay is waited for: 250 is answered after 250 ms, while a failed test with
    // -1 has no duration to imitate.
    const bool late = m_scenario.delaysTakeTime && value > 0;
    if (!late && m_scenario.answerBurst <= 0)
        return false;
    QPointer<QLocalSocket> target(socket);
    // Captures copies because it may run long after this call. The burst setting is read when the
    // answer falls due, so a scenario edited meanwhile decides how it goes out.
    const auto due = [this, target, id, method, result] {
        if (!target)
            return;
        if (m_scenario.answerBurst <= 0) {
            reply(target, id, method, result, Fault{});
            return;
        }
        m_burstQueue.push_back(BurstAnswer{target, id, method, result});
        if (!m_burstTimer.isActive())
            m_burstTimer.start();
    };
    if (late)
        answerLater(value, due);
    else
        due();
    return true;
}

void FakeCore::answerLater(int ms, std::function<void()> answer) {
    // Due times are points on one running clock, kept in order, so a single timer serves any
    // number of waiting answers. It is set again only for a new earliest: with 500 waiting, an
    // answer due at 300 moves it and one due at 700 does not.
    const qint64 at = m_dueClock.elapsed() + ms;
    const bool earliest = m_dueAnswers.empty() || at < m_dueAnswers.begin()->first;
    m_dueAnswers.emplace(at, std::move(answer));
    if (earliest)
        armDueTimer();
}

void FakeCore::answerDue() {
    const qint64 now = m_dueClock.elapsed();
    while (!m_dueAnswers.empty() && m_dueAnswers.begin()->first <= now) {
        // Taken out and erased before it is called, so the container is already consistent should
        // the call lead to another answerLater(). Answers falling due during the loop wait for the
        // timer armed at the end.
        const std::function<void()> answer = std::move(m_dueAnswers.begin()->second);
        m_dueAnswers.erase(m_dueAnswers.begin());
        answer();
    }
    armDueTimer();
}

void FakeCore::armDueTimer() {
    if (m_dueAnswers.empty()) {
        m_dueTimer.stop();
        return;
    }
    // The earliest answer can already be overdue when earlier ones took time; the floor of zero
    // turns that into firing at once, as a timer takes no negative interval.
    const qint64 wait = std::max<qint64>(0, m_dueAnswers.begin()->first - m_dueClock.elapsed());
    m_dueTimer.start(static_cast<int>(wait));
}

void FakeCore::writeBurst() {
    // Takes up to answerBurst answers a tick: 25 queued with a burst of 10 leave as 10, 10 and 5,
    // after which the timer stops. Answers whose socket is gone use up a place but write nothing.
    const std::size_t count = std::min(m_burstQueue.size(), static_cast<std::size_t>(m_scenario.answerBurst));
    QPointer<QLocalSocket> written;
    for (std::size_t i = 0; i < count; ++i) {
        const BurstAnswer& answer = m_burstQueue.front();
        if (answer.socket) {
            reply(answer.socket, answer.id, answer.method, answer.result, Fault{});
            written = answer.socket;
        }
        m_burstQueue.pop_front();
    }
    // Out now as one group, not whenever the socket would have written it.
    if (written)
        written->flush();
    if (m_burstQueue.empty())
        m_burstTimer.stop();
}

int FakeCore::delayOf(const std::string& node) const {
    // The scenario comes first, so it can override even DIRECT and REJECT. Other nodes get a delay
    // from 40 to 439 derived from their name, so repeated questions within a run agree: a
    // remainder of 120 gives 160.
    const auto set = m_scenario.delays.find(node);
    if (set != m_scenario.delays.end())
        return set->second;
    if (node == "REJECT")
        return -1;
    if (node == "DIRECT")
        return 1;
    return 40 + static_cast<int>(qHash(QString::fromStdString(node)) % 400);
}

void FakeCore::announceSetup(const std::string& testUrl) {
    if (!m_listening)
        return;
    // Put off to the next turn of the event loop, so that an immediate answer to setupConfig
    // reaches the client before the events it sets off.
    QTimer::singleShot(0, this, [this, testUrl] {
        if (!m_model)
            return;
        for (const ConfigModel::Provider& provider : m_model->providers())
            if (provider.type == "Proxy")
                sendEvent("loaded", provider.name);
        for (const std::string& node : m_model->testedMembers())
            sendEvent("delay", Json{{"name", node}, {"url", testUrl}, {"value", delayOf(node)}});
    });
}

Json FakeCore::providerEntry(const ConfigModel::Provider& provider) const {
    Json entry = Json::object();
    entry["name"] = provider.name;
    entry["type"] = provider.type;
    entry["path"] = provider.path;
    entry["count"] = provider.count;
    if (provider.withSubscription) {
        // Example usage of 1 GiB up and 5 GiB down out of 100 GiB, in bytes, with an expiry 30
        // days after the moment of asking. Without a subscription the member is kept and set to
        // null.
        entry["subscription-info"] = Json{{"Upload", 1073741824LL},
                                          {"Download", 5368709120LL},
                                          {"Total", 107374182400LL},
                                          {"Expire", QDateTime::currentSecsSinceEpoch() + 30 * 86400}};
    } else {
        entry["subscription-info"] = nullptr;
    }
    entry["vehicle-type"] = provider.vehicleType;
    entry["update-at"] = isoNow();
    return entry;
}

Json FakeCore::providersList() const {
    Json list = Json::array();
    if (m_model)
        for (const ConfigModel::Provider& provider : m_model->providers())
            list.push_back(providerEntry(provider));
    return list;
}

std::shared_ptr<const std::string> FakeCore::connectionsText() {
    // The answer is a JSON string that itself holds JSON, so its content must be escaped once. It
    // is assembled as text, skipping a document of all connections that would then be dumped
    // twice.
    std::string list = "{\"connections\":[";
    const Json proxied = m_proxy.connections();
    for (std::size_t i = 0; i < proxied.size(); ++i)
        list += (i > 0 ? "," : "") + proxied[i].dump();
    // An answer still holding the last text keeps it; this one gets a text of its own.
    if (m_connectionsText.use_count() > 1)
        m_connectionsText = std::make_shared<std::string>();
    // Clearing keeps the allocated memory for the next listing, which suits a client that asks
    // again and again.
    std::string& text = *m_connectionsText;
    text.clear();
    text += '"';
    text += escapedInString(list);
    // The list is still open here, so this call is told whether entries precede its own. The
    // closing characters below contain no quote or backslash and need no escaping.
    m_extraConnections.appendEscaped(text, m_scenario.extraConnections, m_extraConnectionsListed++, !proxied.empty());
    text += "]}\"";
    return m_connectionsText;
}

std::string FakeCore::memory() const {
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return "0";
    const QList<QByteArray> fields = statm.readAll().split(' ');
    // The second field of statm is the resident size in pages: 2500 pages of 4096 bytes are
    // reported as "10240000". A missing field reads as 0.
    const qint64 pages = fields.value(1).toLongLong();
    return std::to_string(pages * ::sysconf(_SC_PAGESIZE));
}

void FakeCore::sendEvent(const std::string& type, const Json& data) {
    // Events are dropped, not queued, while no connection is up; a client that connects later does
    // not get them.
    if (!m_socket || m_socket->state() != QLocalSocket::ConnectedState)
        return;
    const Json line{{"method", "message"}, {"data", Json{{"type", type}, {"data", data}}}, {"id", ""}};
    m_socket->write(QByteArray::fromStdString(line.dump()) + '\n');
}

void FakeCore::log(const std::string& level, const std::string& payload) {
    if (!m_logging)
        return;
    // Until a configuration runs, the level counts as "info".
    if (!logLevelPasses(level, m_model ? m_model->logLevel() : "info"))
        return;
    sendEvent("log", Json{{"LogLevel", level}, {"Payload", payload}, {"dateTime", isoNow()}});
}

void FakeCore::emitSyntheticLogs() {
    // The fraction left over is carried to the next tick, so rates that do not divide evenly still
    // come out right: 250 a second adds 2.5 per tick and writes 2 lines, then 3.
    m_logBudget += m_scenario.logsPerSecond / 100.0;
    while (m_logBudget >= 1) {
        m_logBudget -= 1;
        const std::string n = std::to_string(++m_logSequence);
        // The port runs from 40000 to 59999 and starts over, while the host number keeps rising,
        // so each line stays distinct.
        log("info", "[TCP] 127.0.0.1:" + std::to_string(40000 + m_logSequence % 20000) + " --> host-" + n +
                        ".example.com:443 match DomainSuffix(example.com) using Proxy[HK 01]");
    }
}

} // namespace fakecore

#include "moc_fake_core.cpp"
