/*
 * Turns a scenario's JSON text into a Scenario. Scenario::load reads the file's bytes and hands
 * them to Scenario::fromText, which parses the same text twice: once into an unordered document
 * for the large node tables, once into an ordered one for everything else. The local parse() then
 * fills a Scenario from both. Its helpers report bad input by throwing, and fromText turns any
 * such exception into a message and a default Scenario, so callers never see a half-filled one.
 */
#include "scenario.h"

#include <QFile>

#include <cstdio>

namespace fakecore {

namespace {

// FaultKind::none has no entry, so writing "none" as a kind throws like any unknown name; a method
// without a fault is simply left out of "faults".
FaultKind faultKind(const std::string& name) {
    static const std::map<std::string, FaultKind> kinds{
        {"noReply", FaultKind::noReply},
        {"late", FaultKind::late},
        {"wrongType", FaultKind::wrongType},
        {"errorCode", FaultKind::errorCode},
        {"ignored", FaultKind::ignored},
        {"noCode", FaultKind::noCode},
        {"duplicate", FaultKind::duplicate},
        {"strangerId", FaultKind::strangerId},
        {"malformed", FaultKind::malformed},
        {"invalidUtf8", FaultKind::invalidUtf8},
        {"longLine", FaultKind::longLine},
        {"crlf", FaultKind::crlf},
        {"cr", FaultKind::cr},
        {"chunked", FaultKind::chunked},
        {"rawBefore", FaultKind::rawBefore},
        {"replace", FaultKind::replace},
        {"closeSocket", FaultKind::closeSocket},
        {"exit", FaultKind::exit},
        {"secondConnection", FaultKind::secondConnection},
    };
    const auto it = kinds.find(name);
    if (it == kinds.end())
        throw std::runtime_error("unknown fault kind " + name);
    return it->second;
}

// The per-node tables, read from an unordered document: an ordered object looks up every key it takes
// among those it has, which makes a table of twenty thousand nodes take seconds to read.
using NodeTables = nlohmann::json;

// A missing optional key leaves the default, but a key of the wrong JSON type throws, as does a
// top level that is not an object.
Scenario parse(const Json& json, const NodeTables& tables) {
    Scenario scenario;
    scenario.connect = json.value("connect", true);
    // Presence is tested rather than a default given, because 0 is itself a valid exit code and
    // must differ from no exit at all.
    if (json.contains("exitBeforeConnect"))
        scenario.exitBeforeConnect = json.at("exitBeforeConnect").get<int>();
    scenario.ignoreSigterm = json.value("ignoreSigterm", false);
    if (json.contains("print"))
        scenario.print = json.at("print").get<std::vector<std::string>>();
    if (json.contains("events"))
        scenario.events = json.at("events");
    // Both tables must come from `tables`: fromText has dropped these two keys from `json`, where
    // a lookup would find nothing.
    if (tables.contains("delays"))
        scenario.delays = tables.at("delays").get<std::unordered_map<std::string, int>>();
    if (tables.contains("silentNodes"))
        scenario.silentNodes = tables.at("silentNodes").get<std::unordered_set<std::string>>();
    if (json.contains("lostNodes"))
        scenario.lostNodes = json.at("lostNodes").get<std::unordered_set<std::string>>();
    scenario.delaysTakeTime = json.value("delaysTakeTime", false);
    scenario.offline = json.value("offline", false);
    scenario.answerBurst = json.value("answerBurst", 0);
    scenario.fixed = json.value("fixed", false);
    scenario.logsPerSecond = json.value("logsPerSecond", 0);
    if (json.contains("logLines"))
        scenario.logLines = json.at("logLines").get<std::vector<std::string>>();
    scenario.extraConnections = json.value("extraConnections", 0);
    scenario.record = json.value("record", "");
    scenario.state = json.value("state", "");
    scenario.timings = json.value("timings", "");
    if (json.contains("misbehave")) {
        const Json& misbehave = json.at("misbehave");
        Misbehaviour chosen;
        // The seed is the one required key here; the others fall back to the struct's own values,
        // so {"seed": 7} gives lateMs 300 and percentages of 10, 10 and 15.
        chosen.seed = misbehave.at("seed").get<std::uint64_t>();
        chosen.lateMs = misbehave.value("lateMs", chosen.lateMs);
        chosen.wrongKindPercent = misbehave.value("wrongKindPercent", chosen.wrongKindPercent);
        chosen.latePercent = misbehave.value("latePercent", chosen.latePercent);
        chosen.duplicatePercent = misbehave.value("duplicatePercent", chosen.duplicatePercent);
        scenario.misbehave = chosen;
    }
    if (json.contains("faults")) {
        for (const auto& [method, faultJson] : json.at("faults").items()) {
            Fault fault;
            fault.kind = faultKind(faultJson.at("kind").get<std::string>());
            fault.ms = faultJson.value("ms", 0);
            fault.code = faultJson.value("code", 0);
            if (faultJson.contains("lines"))
                fault.lines = faultJson.at("lines").get<std::vector<std::string>>();
            // Null when the key is absent, so a written null cannot be told from no data.
            fault.data = faultJson.value("data", Json());
            scenario.faults[method] = fault;
        }
    }
    return scenario;
}

} // namespace

Fault Scenario::faultFor(const std::string& method) const {
    const auto it = faults.find(method);
    // A method without an entry gets a Fault whose kind is none.
    return it == faults.end() ? Fault{} : it->second;
}

Scenario Scenario::load(const QString& path) {
    if (path.isEmpty())
        return {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "fake core: cannot read the scenario %s\n", qPrintable(path));
        return {};
    }
    return fromText(file.readAll(), path);
}

Scenario Scenario::fromText(const QByteArray& text, const QString& path) {
    try {
        const std::string content = text.toStdString();
        const NodeTables tables = NodeTables::parse(content);
        // The rest keeps its written order (events are sent as written); the tables are left out of it.
        const auto withoutTables = [](int depth, Json::parse_event_t event, Json& parsed) {
            return !(depth == 1 && event == Json::parse_event_t::key &&
                     (parsed == "delays" || parsed == "silentNodes"));
        };
        return parse(Json::parse(content, withoutTables), tables);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "fake core: bad scenario %s: %s\n", qPrintable(path), error.what());
        return {};
    }
}

} // namespace fakecore
