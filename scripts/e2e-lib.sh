# Shared by the end-to-end scripts (sourced, not run): a virtual display with a tray host, the program as
# `make run` starts it in a fresh home of its own, its window read and driven through the accessibility
# tree (by role and name, as a screen reader finds it), screenshots, and an ending that leaves nothing
# running.
#
# Each run is a world of its own, so that nothing on the machine can change its outcome: its own network
# (a namespace with only a loopback device, so ports such as the core's 7890 and the backend's are free
# even when another core or backend runs on the machine) and its own session bus (no secret service or
# other desktop service of the machine can stop the program at a prompt nobody answers). The script runs
# itself again inside both on its first line here.
#
# Expects `root` (the repository) and `shots` (the screenshot folder) to be set; sets `work`, `log`, `home`,
# `DISPLAY`, `run` and, once found, `window` and `program`.

if [ -z "${VELYN_E2E_ISOLATED:-}" ]; then
  "$root/scripts/install-deps.sh" "$root/scripts/packages.txt" "$root/scripts/e2e-packages.txt"
  export VELYN_E2E_ISOLATED=1
  # The accessibility bus's socket goes into the runtime folder (the home's cache without one): one per run.
  XDG_RUNTIME_DIR="$(mktemp -d /tmp/velyn-e2e-runtime.XXXXXX)"
  export XDG_RUNTIME_DIR
  as_root=()
  [ "$(id -u)" -eq 0 ] || as_root=(--map-root-user)
  exec unshare "${as_root[@]}" --net -- bash -c 'ip link set lo up && exec dbus-run-session -- "$@"' \
    e2e "$0" "$@"
fi

build="$(realpath -m "${RUN_BUILD_DIR:-$root/build-run}")"
limit="${E2E_LIMIT:-900}"
# Every wait of the scripts is this many times longer (CI's sanitizer build runs the program slower).
scale="${E2E_TIME_SCALE:-1}"

work="$(mktemp -d /tmp/velyn-e2e.XXXXXX)"
log="$work/run.log"
home="$work/home"
mkdir -p "$work/tmp"
# The emulated Mac of the macOS tools' stand-ins is the run's own, as its home is: runs side by side (or one
# after a run that left the system proxy on) share no record of it.
machine="$work/stand-in-mac"
mkdir -p "$shots"
rm -f "$shots"/*.png "$shots"/tree-*.txt

xvfb="" tray="" run="" window="" program=""
e2e_stop() {
  local status=${1:-$?} # the script's exit status, or the one given by a trap that ran other steps first
  # The run script turns SIGTERM into the program's exit sequence and ends the backend after it.
  if [ -n "$run" ]; then
    kill -TERM "$run" 2>/dev/null || true
    for _ in $(seq 100); do kill -0 "$run" 2>/dev/null || break; sleep 0.1; done
    kill -KILL -- "-$run" 2>/dev/null || true
    wait "$run" 2>/dev/null || true
    run=""
  fi
  [ -z "$tray" ] || kill "$tray" 2>/dev/null || true
  [ -z "$xvfb" ] || kill "$xvfb" 2>/dev/null || true
  wait 2>/dev/null || true
  case "${XDG_RUNTIME_DIR:-}" in /tmp/velyn-e2e-runtime.*) rm -rf "$XDG_RUNTIME_DIR" ;; esac
  # A run that passed leaves nothing behind; a failed one keeps its folder (log, trees, records) for its reader.
  if [ "$status" -eq 0 ]; then
    rm -rf "$work"
  else
    echo "The failed run's folder is kept: $work" >&2
  fi
}
trap e2e_stop EXIT
fail() {
  echo "FAILED: $*" >&2
  # What the window showed and the program said last: all a CI log keeps of a failed run.
  if [ -n "$program" ] && kill -0 "$program" 2>/dev/null; then
    echo "The window's controls at the failure:" >&2
    atspi dump 2>&1 | tee "$work/tree-failure.txt" | grep -E "button|check box|dialog|list item" | head -n 40 >&2 || true
  fi
  echo "The run's last lines:" >&2
  tail -n 25 "$log" 2>/dev/null | cut -c1-300 >&2 || true
  echo "The run's log: $log; screenshots: $shots" >&2
  exit 1
}

# A display of its own (Xvfb picks a free number and says it on the descriptor it is given), and a tray host
# on the run's session bus: the program publishes its tray icon and menu there, where the scripts read and
# drive them by label (scripts/e2e-tray.py).
e2e_display() {
  exec 3>"$work/display"
  Xvfb -displayfd 3 -screen 0 1280x900x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
  xvfb=$!
  exec 3>&-
  # Up to 30 s: on a machine loaded with other builds and tests, Xvfb alone has taken more than 5 s to start.
  for _ in $(seq 300); do [ -s "$work/display" ] && break; sleep 0.1; done
  [ -s "$work/display" ] || fail "Xvfb did not start"
  export DISPLAY=":$(head -n1 "$work/display")"
  "$root/scripts/e2e-tray.py" host "$tray_items" >"$work/tray.log" 2>&1 &
  tray=$!
  # The program looks for the host once, as it starts: the host's name is taken first.
  wait_until 5 tray_host_up || fail "the tray host did not start: $(cat "$work/tray.log")"
}

# The tray host's items (one "service path" a line) and the tray menu, read and driven by label.
tray_items="$work/tray-items"
tray_host_up() {
  gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
    --method org.freedesktop.DBus.NameHasOwner org.kde.StatusNotifierWatcher 2>/dev/null | grep true >/dev/null
}
tray_menu() { "$root/scripts/e2e-tray.py" "$tray_items" "$@"; }

shot=0
snap() {
  shot=$((shot + 1))
  local file
  file="$(printf '%s/%02d-%s.png' "$shots" "$shot" "$1")"
  import -window root "$file"
  echo "screenshot: $file"
}

# Every command the stand-in core receives, one JSON line each, as it arrived; and what it runs (the state
# file: the configuration it applied, its node choices, the latency tests each node received), rewritten
# whole after each command that changes it.
core_record="$work/core-commands.jsonl"
core_state_file="$work/core-state.json"
# core_scenario [JSON]: the stand-in core's scenario, with the keys of the JSON object given added (read
# again before each command). For trying a script's checks against a broken run, from the start:
# E2E_CORE_FAULTS="METHOD KIND ..." makes it misbehave, and E2E_CORE_SCENARIO adds the keys of a JSON
# object of its own (say '{"lostNodes": ["HK 01"]}'; the script's keys, given later, win).
core_scenario() {
  local extra="${1:-}"
  [ -n "$extra" ] || extra='{}'
  python3 - "$work/core-scenario.json" "$core_record" "$core_state_file" "$extra" "${E2E_CORE_FAULTS:-}" \
    "${E2E_CORE_SCENARIO:-{\}}" <<'PY'
import json, os, sys
path, record, state, extra, faults, broken = sys.argv[1:7]
scenario = {"record": record, "state": state}
faults = faults.split()
if faults:
    scenario["faults"] = {faults[i]: {"kind": faults[i + 1]} for i in range(0, len(faults), 2)}
scenario.update(json.loads(broken))
scenario.update(json.loads(extra))
with open(path + ".new", "w") as file:
    json.dump(scenario, file)
os.replace(path + ".new", path)
PY
}
core_scenario

# A value of what the stand-in core runs, as a Python expression over its state file `s` (None before the
# file exists): core_state 's["applied"]["mode"]'. Lists and maps print as JSON.
core_state() {
  /usr/bin/python3 - "$core_state_file" "$1" <<'PY'
import json, sys
try:
    s = json.load(open(sys.argv[1]))
except (FileNotFoundError, ValueError):
    s = None
try:
    value = eval(sys.argv[2], {"s": s})
except (TypeError, KeyError, IndexError):
    value = None
print(value if isinstance(value, str) else json.dumps(value, ensure_ascii=False))
PY
}
# core_state_is EXPRESSION VALUE: the value printed by core_state is VALUE.
core_state_is() { [ "$(core_state "$1")" = "$2" ]; }

# The program through `make run`'s script, in a session of its own, with its accessibility tree published
# on the session's bus whether or not a screen reader runs.
e2e_start() {
  (
    cd "$root"
    export RUN_HOME="$home"
    export RUN_MAC_DIR="$machine"
    # The program's temporary folder is the system's, which each start clears as its own: a run's start
    # would take away another run's files (a log export's prepared file while its save dialog is open).
    export TMPDIR="$work/tmp"
    export VELYN_FAKE_CORE_SCENARIO="$work/core-scenario.json"
    # The backend's output is the run's own: two runs at once share no file.
    export RUN_BACKEND_OUT="$work/stand-in-backend.out"
    export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_ACCESSIBILITY=1
    exec setsid ./scripts/run-stand-ins.sh
  ) </dev/null >"$log" 2>&1 &
  run=$!
}

# The program's process: the run script's own child of that name (not another run's program, nor one
# still ending from the script before).
e2e_program_pid() { pgrep -n -P "$run" -f "^$build/runner/Velyn( |$)" || true; }

# The main window: the visible top-level window named "Velyn" (Qt's helper windows are 1 to 3 px wide).
# A search that meets windows coming and going while the program starts can hang in xdotool itself: each
# look is cut off after a few seconds and the wait goes on with the next.
e2e_find_window() {
  local id width
  for id in $(timeout 5 xdotool search --onlyvisible --name '^Velyn$' 2>/dev/null); do
    width="$(timeout 5 xdotool getwindowgeometry --shell "$id" | sed -n 's/^WIDTH=//p')"
    if [ "${width:-0}" -gt 100 ]; then echo "$id"; return 0; fi
  done
  return 1
}

# The first reader starts the desktop's accessibility registry, and a reader that asked before the registry
# answered keeps an empty list of programs for as long as it lives. So the program is looked for by a reader
# of its own each time, until it is in the tree, before any step asks for it.
e2e_wait_in_tree() {
  for _ in $(seq "$((limit * 2))"); do
    atspi count >/dev/null 2>&1 && return 0
    sleep 0.5
  done
  fail "the program did not appear in the accessibility tree within ${limit} s"
}

e2e_wait_window() {
  for _ in $(seq "$((limit * 10))"); do
    kill -0 "$run" 2>/dev/null || fail "the run ended before the window appeared"
    if window="$(e2e_find_window)"; then
      program="$(e2e_program_pid)"
      [ -n "$program" ] || fail "a window but no program process"
      e2e_wait_in_tree
      # Keys typed go to the program's window (there is no window manager to give it the focus).
      xdotool windowfocus "$window" 2>/dev/null || true
      return 0
    fi
    sleep 0.1
  done
  fail "no program window within ${limit} s"
}

# The program's window as a screen reader reads it (scripts/e2e-atspi.py): atspi COMMAND [ARGS...].
# Roles are AT-SPI's ("push button", "check box", "text", "label", "list item", ...); names are regular
# expressions the whole name must match, so one step can name both languages ("Continue|继续").
atspi() { /usr/bin/python3 "$root/scripts/e2e-atspi.py" "$program" "$@"; }
# see ROLE NAME [SECONDS]: fails the run unless such an object is shown within the time (default 10 s).
see() { atspi wait "$1" "$2" "$((${3:-10} * scale))" || fail "no $1 named \"$2\" is shown"; }
# unseen ROLE NAME [SECONDS]: fails the run unless no such object is left within the time.
unseen() { atspi gone "$1" "$2" "$((${3:-10} * scale))" || fail "a $1 named \"$2\" is still shown"; }
# press ROLE NAME: its press action, as a screen reader's user gives it, then a moment for what it starts.
press() { atspi press "$1" "$2" "$((10 * scale))" || fail "no $1 named \"$2\" to press"; sleep 0.4; }
# type_into ROLE NAME TEXT: the text entered into the field through the tree (a run has no window manager
# to give the window the keyboard).
type_into() { atspi settext "$1" "$2" "$3" || fail "no $1 named \"$2\" to type into"; }
# A text as a regular expression that matches it alone.
regex_quote() { /usr/bin/python3 -c 'import re, sys; print(re.escape(sys.argv[1]))' "$1"; }
# shown_texts: every name, description and value the window shows, one a line.
shown_texts() { atspi texts; }
# The program's accessibility tree at a step, kept beside the screenshots: roles, names and states as a
# screen reader reads them.
e2e_dump_tree() { atspi dump >"$shots/tree-$1.txt" 2>&1 || true; }

# The program's environment as the run script gives it, for a second start of the same program.
e2e_program_env() {
  env HOME="$home" XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" XDG_CACHE_HOME="$home/cache" \
    VELYN_MAC_TOOLS_DIR="$machine" TMPDIR="$work/tmp" "$@"
}

# Fills the welcome page's form with the demo account and presses Continue, in either language.
e2e_fill_sign_in() {
  type_into text "EMAIL|邮箱" "demo@velyn.example"
  type_into "password text" "PASSWORD|密码" "velyn-demo"
}
e2e_continue() { press "push button" "$sign_in_button"; }

# Names the scripts find controls by, in both languages.
sign_in_button="Continue|继续"
connect_idle="未连接|Off"
connect_active="已连接|Connected|正在连接|Connecting|测试连接|Testing|连接异常|Error"
home_tab="首页|Home"
settings_tab="设置|Settings"

# Waits until the subscription is stored as a profile (20 s at most).
e2e_wait_profile() {
  local profiles="$home/data/Velyn/profiles"
  for _ in $(seq 200); do
    compgen -G "$profiles/*.yaml" >/dev/null && return 0
    sleep 0.1
  done
  fail "no profile stored in $profiles within 20 s"
}

# Runs a command every 0.1 s until it succeeds or the seconds are up: wait_until SECONDS COMMAND...
wait_until() {
  local tenths=$(($1 * 10 * scale))
  shift
  for _ in $(seq "$tenths"); do "$@" && return 0; sleep 0.1; done
  return 1
}

# How many commands of a method the stand-in core received, with a field of their data equal to a value when
# given: core_commands METHOD [FIELD VALUE].
core_commands() {
  /usr/bin/python3 - "$core_record" "$@" <<'PY'
import json, sys
path, method = sys.argv[1], sys.argv[2]
field, value = (sys.argv[3], sys.argv[4]) if len(sys.argv) > 4 else (None, None)
count = 0
try:
    lines = open(path).read().splitlines()
except FileNotFoundError:
    lines = []
for line in lines:
    try:
        command = json.loads(line)
    except ValueError:
        continue
    if command.get("method") != method:
        continue
    data = command.get("data")
    if isinstance(data, str):
        try:
            data = json.loads(data)
        except ValueError:
            data = {}
    if field is None or (isinstance(data, dict) and str(data.get(field)) == value):
        count += 1
print(count)
PY
}

# The stand-in Mac's system proxy for its one network service (the record the macOS tools keep):
# e2e_proxy_is on|off (on: web, secure web and SOCKS all on; off: none on), e2e_web_proxy_port_is PORT.
e2e_proxy_is() {
  python3 - "$machine/state.json" "$1" <<'PY'
import json, sys
proxies = json.load(open(sys.argv[1])).get("proxies", {}).get("Wi-Fi", {})
kinds = [proxies.get(kind, {}).get("enabled", False) for kind in ("web", "secureweb", "socks")]
sys.exit(0 if (all(kinds) if sys.argv[2] == "on" else not any(kinds)) else 1)
PY
}
e2e_web_proxy_port_is() {
  python3 - "$machine/state.json" "$1" <<'PY'
import json, sys
web = json.load(open(sys.argv[1])).get("proxies", {}).get("Wi-Fi", {}).get("web", {})
sys.exit(0 if web.get("enabled") and str(web.get("port")) == sys.argv[2] else 1)
PY
}

# The whole way to the home shell: the display, the program, its window, the welcome page's form filled
# with the demo account, Continue, and the subscription stored.
e2e_start_signed_in() {
  e2e_display
  e2e_start
  e2e_wait_window
  see "push button" "$sign_in_button" 20
  e2e_fill_sign_in
  e2e_continue
  e2e_wait_profile
  see "push button" "$connect_idle" 20
}
