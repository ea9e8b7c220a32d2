#pragma once

#include "yaml_json.h"

#include <QString>

#include <cstdint>

#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace fakecore {

// How the stand-in misbehaves when it answers one command.
enum class FaultKind {
    none,
    noReply,          // never answers
    late,             // answers after `ms`
    wrongType,        // answers with data of another JSON kind
    errorCode,        // answers with "code": -1 and an error text, and does nothing
    ignored,          // answers that all went well (an empty text), and does nothing
    noCode,           // answers without a "code" key
    duplicate,        // answers twice under the same id, the second time with other data (`data` if given)
    strangerId,       // answers under an id that no command of the client has
    malformed,        // writes a line that is not JSON, then answers
    invalidUtf8,      // writes a line that is not UTF-8, then answers
    longLine,         // answers in a line of more than 51,200 characters
    crlf,             // ends the answer with CR LF
    cr,               // ends the answer with a lone CR
    chunked,          // writes the answer in small pieces, cutting through a multi-byte character
    rawBefore,        // writes `lines` as they are, then answers
    replace,          // answers with `data` in place of the real answer
    closeSocket,      // closes its connection instead of answering
    exit,             // exits with `code` instead of answering
    secondConnection, // opens a second connection and answers on it
};

struct Fault {
    FaultKind kind = FaultKind::none;
    int ms = 0;
    int code = 0;
    std::vector<std::string> lines;
    Json data;
};

// A core that misbehaves around every reply, by chance drawn from a seed: before and after the real reply
// come lines a client must drop (cut-off JSON, not UTF-8, empty, arrays, unknown methods, 60,000-character
// replies to unknown ids), and the reply itself now and then comes late (by up to `lateMs`), twice (the
// second time as it was or of another kind), or of the wrong kind in place of the real one. The draws for
// a command depend only on the seed, its method and how many commands of that method came before it, so a
// seed gives the same behaviour however the client interleaves its commands.
struct Misbehaviour {
    std::uint64_t seed = 0;
    int lateMs = 300;
    int wrongKindPercent = 10;
    int latePercent = 10;
    int duplicatePercent = 15;
};

// The stand-in's instructions, read from the file named by the environment variable
// VELYN_FAKE_CORE_SCENARIO. Every key is optional:
//
//   connect            false: never connect (default true)
//   exitBeforeConnect  exit code: exit at once without connecting
//   ignoreSigterm      true: survive SIGTERM (only SIGKILL ends it)
//   print              texts written to standard output (even index) and standard error (odd) at start
//   events             event objects ({"type", "data"}) sent right after connecting
//   delays             node name to delay in ms; -1 makes the node's test fail
//   offline            true: nothing beyond loopback answers (by default the stand-in answers the program's
//                      plain-HTTP address lookup itself, as the internet would)
//   silentNodes        node names whose latency tests are never answered (a node that does not answer)
//   lostNodes          node names whose latency tests are dropped unread: neither answered nor counted in
//                      the state, as if the client had never sent them (for trying a check of the state)
//   delaysTakeTime     true: a latency test is answered only after the node's delay has passed, as a real
//                      measurement is
//   answerBurst        n > 0: latency-test answers due are written n at a time, one group per millisecond,
//                      so that the client receives them in groups of about that size
//   logsPerSecond      log events per second while logging is on, beyond those of real traffic
//   logLines           texts the core logs (info) each time logging is switched on, as a real core's log
//                      names the addresses and accounts it works with
//   extraConnections   made-up connections added to the "getConnections" answer; each keeps the start of the
//                      first answer that lists it, as a core's connections do, and every tenth one's traffic
//                      grows from one answer to the next
//   faults             method name to {"kind", "ms", "code", "lines", "data"}
//   misbehave          {"seed", "lateMs", "wrongKindPercent", "latePercent", "duplicatePercent"}: misbehaves
//                      around every reply (see Misbehaviour); a fault named for a method takes precedence
//   record             a file to which every command line is appended exactly as it arrived
//   state              a file the stand-in rewrites whole (a new file moved over the old) after every command
//                      that changes what it runs: {"setups", "updates" (configurations applied so far),
//                      "applied" (ConfigModel::applied, null before the first), "tested" (node name to the
//                      latency tests it received)}: what the core works with, not what the program wrote
//   timings            a file to which a line {"method", "us"} is appended for every command answered at once:
//                      the stand-in's own time from the parsed command to the written reply
//
//   fixed              true: the file is read once, at the first command (a scenario naming thousands of
//                      nodes would otherwise be read again for each of thousands of latency tests)
//
// The file is read again before each command, so a test can change the faults while the stand-in runs.
struct Scenario {
    bool connect = true;
    std::optional<int> exitBeforeConnect;
    bool ignoreSigterm = false;
    std::vector<std::string> print;
    Json events = Json::array();
    // Looked up once per latency test: a scenario may name tens of thousands of nodes.
    std::unordered_map<std::string, int> delays;
    std::unordered_set<std::string> silentNodes;
    std::unordered_set<std::string> lostNodes;
    bool delaysTakeTime = false;
    bool offline = false;
    int answerBurst = 0;
    int logsPerSecond = 0;
    std::vector<std::string> logLines;
    int extraConnections = 0;
    std::map<std::string, Fault> faults;
    std::optional<Misbehaviour> misbehave;
    std::string record;
    std::string state;
    std::string timings;
    bool fixed = false;

    Fault faultFor(const std::string& method) const;

    // Defaults when the path is empty; a file that cannot be read or parsed is reported on standard
    // error and gives the defaults.
    static Scenario load(const QString& path);
    // The same from the file's content, already read; `path` only names it in the report.
    static Scenario fromText(const QByteArray& text, const QString& path);
};

} // namespace fakecore
