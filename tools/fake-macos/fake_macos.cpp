// A stand-in for the macOS tools networksetup, route, stat and osascript.
//
// A test makes a folder, links the four tool names in it to this program and writes "state.json" there:
// the emulated machine. Every run appends its tool name and arguments as one JSON array line to
// "calls.jsonl" in the same folder, then answers from the state and updates it, as the real tool would.
//
// state.json:
//   "services": [{"name": "Wi-Fi", "device": "en0", "enabled": true}, ...]   in service order
//   "proxies":  {"<service>": {"web": {...}, "secureweb": {...}, "socks": {...}, "auto": bool,
//                "bypass": [texts]}}                                       written by networksetup
//   "dns":      {"<service>": ["1.2.3.4", ...]}
//   "defaultInterface": "en0"        absent or null: `route` fails as without a default route
//   "files":    {"<path>": {"owner": "user", "group": "staff", "mode": "-rwxr-xr-x"}}   for stat/chown/chmod
//   "prompt":   "allow" (default) or "cancel"                             the administrator prompt's answer
//   "faults":   [{"command": ["networksetup", "-setwebproxy", "Wi-Fi"], "effect": "...", "times": 1,
//                 "stdout": "...", "exit": 0}]
//       A fault applies to every run whose tool and first arguments equal "command"; "times" limits how
//       often (absent: always). Effects: "hang" (sleeps far past any time limit), "fail" (an error and exit
//       code 1), "admin" (networksetup's "requires admin privileges" answer), "garble" (noise, exit code
//       0), "crash" (aborts), "output" (prints "stdout", exits with "exit"). A faulty run changes nothing.
//
// `fake-macos --machine <folder> --add-file <path>` puts a file on the emulated machine as a download leaves
// it (the user's, group staff, -rwxr-xr-x), unless the machine knows it already: so a run of the program
// finds its core executable there and can grant it rights. It records no call.
//
// osascript runs the shell command of `do shell script "..." with administrator privileges` with a real
// /bin/sh, in which chown and chmod are shell functions that come back to this program: the quoting is
// tested by the real shell, and nothing on this machine changes.

#include <nlohmann/json.hpp>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <sys/file.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

using Json = nlohmann::json;
using Args = std::vector<std::string>;

namespace {

std::string g_dir;  // the test's folder
std::string g_self; // the path this run was started under

struct Answer {
    std::string out;
    std::string err;
    int exit = 0;
};

// Serialises the runs of one test folder; the proxy commands of one service run at once.
class FolderLock {
public:
    FolderLock() {
        m_fd = ::open((g_dir + "/state.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (m_fd >= 0)
            ::flock(m_fd, LOCK_EX);
    }
    ~FolderLock() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

private:
    int m_fd = -1;
};

Json readState() {
    std::ifstream in(g_dir + "/state.json");
    if (!in)
        return Json::object();
    return Json::parse(in, nullptr, false);
}

void writeState(const Json& state) {
    const std::string path = g_dir + "/state.json";
    {
        std::ofstream out(path + ".new");
        out << state.dump(2);
    }
    std::rename((path + ".new").c_str(), path.c_str());
}

void recordCall(const std::string& tool, const Args& args) {
    Json line = Json::array({tool});
    for (const auto& a : args)
        line.push_back(a);
    std::ofstream out(g_dir + "/calls.jsonl", std::ios::app);
    out << line.dump() << "\n";
}

bool startsWith(const std::string& text, const std::string& prefix) {
    return text.rfind(prefix, 0) == 0;
}

// The fault for this run, if any; uses up one of its "times".
std::optional<Json> takeFault(Json& state, const std::string& tool, const Args& args) {
    if (!state.contains("faults"))
        return std::nullopt;
    Args call{tool};
    call.insert(call.end(), args.begin(), args.end());
    for (auto& fault : state["faults"]) {
        const auto& command = fault["command"];
        if (command.size() > call.size())
            continue;
        bool match = true;
        for (size_t i = 0; i < command.size(); ++i)
            match = match && command[i].get<std::string>() == call[i];
        if (!match)
            continue;
        if (fault.contains("times")) {
            if (fault["times"].get<int>() <= 0)
                continue;
            fault["times"] = fault["times"].get<int>() - 1;
        }
        return fault;
    }
    return std::nullopt;
}

Answer faultAnswer(const Json& fault) {
    const std::string effect = fault.value("effect", "fail");
    if (effect == "hang") {
        std::this_thread::sleep_for(std::chrono::seconds(60));
        return {};
    }
    if (effect == "crash")
        std::abort();
    if (effect == "admin")
        return {"** Error: Command requires admin privileges.\n", "", 14};
    if (effect == "garble")
        return {"\x01\x02 %%% ?? garbled \xff\n", "", 0};
    if (effect == "output")
        return {fault.value("stdout", ""), fault.value("stderr", ""), fault.value("exit", 0)};
    return {"", "** Error: The operation couldn't be completed.\n", 1};
}

// ---- networksetup ----

const char* kHeading = "An asterisk (*) denotes that a network service is disabled.\n";

Json* findService(Json& state, const std::string& name) {
    if (!state.contains("services"))
        return nullptr;
    for (auto& service : state["services"]) {
        if (service["name"].get<std::string>() == name)
            return &service;
    }
    return nullptr;
}

Json& proxiesOf(Json& state, const std::string& service) {
    Json& entry = state["proxies"][service];
    for (const char* kind : {"web", "secureweb", "socks"}) {
        if (!entry.contains(kind))
            entry[kind] = {{"enabled", false}, {"server", ""}, {"port", 0}};
    }
    if (!entry.contains("auto"))
        entry["auto"] = false;
    if (!entry.contains("bypass"))
        entry["bypass"] = Json::array();
    return entry;
}

Answer badService(const std::string& name) {
    return {name + " is not a recognized network service.\n** Error: The parameters were not valid.\n", "",
            4};
}

Answer networksetup(Json& state, const Args& args, bool& changed) {
    if (args.empty())
        return {"", "Usage: networksetup -command\n", 1};
    const std::string& command = args[0];
    if (command == "-listallnetworkservices") {
        std::string out = kHeading;
        for (const auto& s : state.value("services", Json::array())) {
            out += (s.value("enabled", true) ? "" : "*") + s["name"].get<std::string>() + "\n";
        }
        return {out, "", 0};
    }
    if (command == "-listnetworkserviceorder") {
        std::string out = kHeading;
        int index = 0;
        for (const auto& s : state.value("services", Json::array())) {
            const std::string name = s["name"].get<std::string>();
            const std::string number = s.value("enabled", true) ? std::to_string(++index) : "*";
            out += "(" + number + ") " + name + "\n(Hardware Port: " + name +
                   ", Device: " + s.value("device", "") + ")\n\n";
        }
        return {out, "", 0};
    }
    if (args.size() < 2)
        return {"** Error: The parameters were not valid.\n", "", 4};
    const std::string& name = args[1];
    if (!findService(state, name))
        return badService(name);

    struct Kind {
        const char* stateCommand;
        const char* setCommand;
        const char* key;
    };
    for (const Kind& kind : {Kind{"-setwebproxystate", "-setwebproxy", "web"},
                             Kind{"-setsecurewebproxystate", "-setsecurewebproxy", "secureweb"},
                             Kind{"-setsocksfirewallproxystate", "-setsocksfirewallproxy", "socks"}}) {
        if (command == kind.stateCommand && args.size() == 3 && (args[2] == "on" || args[2] == "off")) {
            proxiesOf(state, name)[kind.key]["enabled"] = args[2] == "on";
            changed = true;
            return {};
        }
        if (command == kind.setCommand && args.size() == 4) {
            Json& proxy = proxiesOf(state, name)[kind.key];
            proxy["server"] = args[2];
            proxy["port"] = std::atoi(args[3].c_str());
            proxy["enabled"] = true;
            changed = true;
            return {};
        }
    }
    if (command == "-setautoproxystate" && args.size() == 3) {
        proxiesOf(state, name)["auto"] = args[2] == "on";
        changed = true;
        return {};
    }
    if (command == "-setproxybypassdomains" && args.size() >= 3) {
        Json domains = Json::array();
        for (size_t i = 2; i < args.size(); ++i) {
            if (!args[i].empty() && args[i] != "Empty")
                domains.push_back(args[i]);
        }
        proxiesOf(state, name)["bypass"] = domains;
        changed = true;
        return {};
    }
    if (command == "-getdnsservers" && args.size() == 2) {
        const Json servers = state["dns"].value(name, Json::array());
        if (servers.empty())
            return {"There aren't any DNS Servers set on " + name + ".\n", "", 0};
        std::string out;
        for (const auto& s : servers)
            out += s.get<std::string>() + "\n";
        return {out, "", 0};
    }
    if (command == "-setdnsservers" && args.size() >= 3) {
        Json servers = Json::array();
        if (!(args.size() == 3 && args[2] == "Empty")) {
            for (size_t i = 2; i < args.size(); ++i)
                servers.push_back(args[i]);
        }
        state["dns"][name] = servers;
        changed = true;
        return {};
    }
    return {"** Error: The parameters were not valid.\n", "", 4};
}

// ---- route ----

Answer routeTool(Json& state, const Args& args) {
    if (args != Args{"-n", "get", "default"})
        return {"", "route: bad arguments\n", 64};
    if (!state.contains("defaultInterface") || state["defaultInterface"].is_null()) {
        return {"", "route: writing to routing socket: not in table\n", 1};
    }
    return {"   route to: default\ndestination: default\n       mask: default\n    gateway: 192.168.1.1\n"
            "  interface: " +
                state["defaultInterface"].get<std::string>() +
                "\n      flags: <UP,GATEWAY,DONE,STATIC,PRCLONING>\n",
            "", 0};
}

// ---- stat, chown, chmod ----

Answer statTool(Json& state, const Args& args) {
    if (args.size() != 3 || args[0] != "-f" || args[1] != "%Su:%Sg %Sp")
        return {"", "stat: unsupported use\n", 1};
    const std::string& path = args[2];
    if (!state["files"].contains(path))
        return {"", "stat: " + path + ": stat: No such file or directory\n", 1};
    const Json& file = state["files"][path];
    return {file["owner"].get<std::string>() + ":" + file["group"].get<std::string>() + " " +
                file["mode"].get<std::string>() + "\n",
            "", 0};
}

std::string modeText(unsigned mode) {
    std::string text = "-";
    const char* letters = "rwx";
    for (int who = 2; who >= 0; --who) {
        const unsigned bits = (mode >> (who * 3)) & 7U;
        for (int b = 2; b >= 0; --b)
            text += (bits & (1U << b)) ? letters[2 - b] : '-';
    }
    auto special = [&](unsigned flag, size_t at, char withX, char withoutX) {
        if (mode & flag)
            text[at] = text[at] == 'x' ? withX : withoutX;
    };
    special(04000, 3, 's', 'S');
    special(02000, 6, 's', 'S');
    special(01000, 9, 't', 'T');
    return text;
}

Answer chownTool(Json& state, const Args& args, bool& changed) {
    if (args.size() != 2)
        return {"", "usage: chown owner[:group] file\n", 1};
    const auto colon = args[0].find(':');
    if (!state["files"].contains(args[1]))
        return {"", "chown: " + args[1] + ": No such file or directory\n", 1};
    Json& file = state["files"][args[1]];
    file["owner"] = args[0].substr(0, colon);
    if (colon != std::string::npos)
        file["group"] = args[0].substr(colon + 1);
    changed = true;
    return {};
}

Answer addFile(Json& state, const Args& args, bool& changed) {
    if (args.size() != 1)
        return {"", "usage: fake-macos --machine <folder> --add-file <path>\n", 64};
    if (state["files"].contains(args[0]))
        return {};
    state["files"][args[0]] = Json{{"owner", "user"}, {"group", "staff"}, {"mode", "-rwxr-xr-x"}};
    changed = true;
    return {};
}

Answer chmodTool(Json& state, const Args& args, bool& changed) {
    if (args.size() != 2 || args[0].find_first_not_of("01234567") != std::string::npos) {
        return {"", "chmod: this stand-in takes octal modes only\n", 1};
    }
    if (!state["files"].contains(args[1]))
        return {"", "chmod: " + args[1] + ": No such file or directory\n", 1};
    state["files"][args[1]]["mode"] = modeText(static_cast<unsigned>(std::stoul(args[0], nullptr, 8)));
    changed = true;
    return {};
}

// ---- osascript ----

std::string shellWord(const std::string& text) {
    std::string quoted = "'";
    for (char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

Answer runShell(const std::string& command) {
    const std::string self = shellWord(g_self);
    const std::string script = "chown() { " + self + " --as chown \"$@\"; }\nchmod() { " + self +
                               " --as chmod \"$@\"; }\n" + command + "\n";
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::execl("/bin/sh", "sh", "-c", script.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return {"", "", WIFEXITED(status) ? WEXITSTATUS(status) : 1};
}

Answer osascript(Json& state, const Args& args) {
    if (args.size() != 2 || args[0] != "-e")
        return {"", "usage: osascript -e statement\n", 1};
    const std::string& script = args[1];
    const std::string head = "do shell script \"";
    const std::string tail = "\" with administrator privileges";
    if (!startsWith(script, head) || script.size() < head.size() + tail.size() ||
        script.compare(script.size() - tail.size(), tail.size(), tail) != 0) {
        return {"", "0:1: syntax error: A identifier can't go after this identifier. (-2740)\n", 1};
    }
    const std::string literal = script.substr(head.size(), script.size() - head.size() - tail.size());
    std::string command;
    for (size_t i = 0; i < literal.size(); ++i) {
        if (literal[i] == '"')
            return {"", "0:1: syntax error: Expected end of line. (-2741)\n", 1};
        if (literal[i] == '\\') {
            if (++i == literal.size())
                return {"", "0:1: syntax error: unfinished escape (-2741)\n", 1};
            const char c = literal[i];
            command += c == 'n' ? '\n' : c == 't' ? '\t' : c == 'r' ? '\r' : c;
            continue;
        }
        command += literal[i];
    }
    if (state.value("prompt", "allow") == "cancel")
        return {"", "0:" + std::to_string(script.size()) + ": execution error: User canceled. (-128)\n", 1};
    return runShell(command);
}

std::string baseName(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string dirName(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? "." : path.substr(0, slash);
}

} // namespace

int main(int argc, char** argv) {
    g_self = argv[0];
    g_dir = dirName(g_self);
    std::string tool = baseName(g_self);
    Args args(argv + 1, argv + argc);
    if (args.size() >= 2 && args[0] == "--as") {
        tool = args[1];
        args.erase(args.begin(), args.begin() + 2);
    }
    if (args.size() >= 3 && args[0] == "--machine" && args[2] == "--add-file") {
        g_dir = args[1];
        tool = "add-file";
        args.erase(args.begin(), args.begin() + 3);
    }

    Answer answer;
    std::optional<Json> fault;
    {
        FolderLock lock;
        if (tool != "add-file")
            recordCall(tool, args);
        Json state = readState();
        if (state.is_discarded()) {
            std::cerr << "fake-macos: state.json is not JSON\n";
            return 70;
        }
        fault = takeFault(state, tool, args);
        if (fault) {
            writeState(state);
        } else if (tool != "osascript") {
            bool changed = false;
            if (tool == "networksetup")
                answer = networksetup(state, args, changed);
            else if (tool == "route")
                answer = routeTool(state, args);
            else if (tool == "stat")
                answer = statTool(state, args);
            else if (tool == "chown")
                answer = chownTool(state, args, changed);
            else if (tool == "chmod")
                answer = chmodTool(state, args, changed);
            else if (tool == "add-file")
                answer = addFile(state, args, changed);
            else
                answer = {"", "fake-macos: unknown tool " + tool + "\n", 127};
            if (changed)
                writeState(state);
        }
    }
    if (fault) {
        answer = faultAnswer(*fault); // outside the lock: a hanging run must not block the others
    } else if (tool == "osascript") {
        // The shell's chown and chmod come back here and take the lock themselves.
        Json state;
        {
            FolderLock lock;
            state = readState();
        }
        answer = osascript(state, args);
    }
    std::cout << answer.out << std::flush;
    std::cerr << answer.err << std::flush;
    return answer.exit;
}
