# Shared by the end-to-end scripts (sourced, not run): a virtual display with a tray host, the program as
# `make run` starts it in a fresh home of its own, screenshots, and an ending that leaves nothing running.
#
# Expects `root` (the repository) and `shots` (the screenshot folder) to be set; sets `work`, `log`, `home`,
# `DISPLAY`, `run` and, once found, `window`.

build="$(realpath -m "${RUN_BUILD_DIR:-$root/build-run}")"
machine="$build/stand-in-mac"
limit="${E2E_LIMIT:-900}"

"$root/scripts/install-deps.sh" "$root/scripts/packages.txt" "$root/scripts/e2e-packages.txt"

work="$(mktemp -d /tmp/velyn-e2e.XXXXXX)"
log="$work/run.log"
home="$work/home"
mkdir -p "$shots"
rm -f "$shots"/*.png

xvfb="" tray="" run="" window=""
e2e_stop() {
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
}
trap e2e_stop EXIT
fail() {
  echo "FAILED: $*" >&2
  echo "The run's log: $log; screenshots: $shots" >&2
  exit 1
}

# A display of its own (Xvfb picks a free number and says it on the descriptor it is given) with a tray
# host in its top right corner.
e2e_display() {
  exec 3>"$work/display"
  Xvfb -displayfd 3 -screen 0 1280x900x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
  xvfb=$!
  exec 3>&-
  for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
  [ -s "$work/display" ] || fail "Xvfb did not start"
  export DISPLAY=":$(head -n1 "$work/display")"
  trayer --edge top --align right --widthtype pixel --width 120 --heighttype pixel --height 24 \
    >"$work/trayer.log" 2>&1 &
  tray=$!
}

shot=0
snap() {
  shot=$((shot + 1))
  local file
  file="$(printf '%s/%02d-%s.png' "$shots" "$shot" "$1")"
  import -window root "$file"
  echo "screenshot: $file"
}

# The program through `make run`'s script, in a session of its own.
e2e_start() {
  (
    cd "$root"
    export RUN_HOME="$home"
    exec setsid ./scripts/run-stand-ins.sh
  ) </dev/null >"$log" 2>&1 &
  run=$!
}

# The program's process (the run script's child).
e2e_program_pid() { pgrep -f -n "^$build/runner/Velyn( |$)" || true; }

# The main window: the visible top-level window named "Velyn" (Qt's helper windows are 1 to 3 px wide).
e2e_find_window() {
  local id width
  for id in $(xdotool search --onlyvisible --name '^Velyn$' 2>/dev/null); do
    width="$(xdotool getwindowgeometry --shell "$id" | sed -n 's/^WIDTH=//p')"
    if [ "${width:-0}" -gt 100 ]; then echo "$id"; return 0; fi
  done
  return 1
}

e2e_wait_window() {
  for _ in $(seq "$((limit * 10))"); do
    kill -0 "$run" 2>/dev/null || fail "the run ended before the window appeared"
    window="$(e2e_find_window)" && return 0
    sleep 0.1
  done
  fail "no program window within ${limit} s"
}

# A left click at a point in the window's coordinates, then a moment for what it starts.
click() { xdotool mousemove --window "$window" "$1" "$2" click 1; sleep 0.4; }

# The program's environment as the run script gives it, for a second start of the same program.
e2e_program_env() {
  env HOME="$home" XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" XDG_CACHE_HOME="$home/cache" "$@"
}

# Fills the welcome page's form with the demo account and presses Continue. Points in the window's
# coordinates: the form's column starts at the same place in both languages; the English hero text is one
# line longer, which moves the form down by 11 px, so each point lies inside its control in both.
e2e_fill_sign_in() {
  click 337 352
  xdotool type --delay 15 "demo@velyn.example"
  click 337 438
  xdotool type --delay 15 "velyn-demo"
}
e2e_continue() { click 337 555; }

# Waits until the subscription is stored as a profile (20 s at most).
e2e_wait_profile() {
  local profiles="$home/data/Velyn/profiles"
  for _ in $(seq 200); do
    compgen -G "$profiles/*.yaml" >/dev/null && return 0
    sleep 0.1
  done
  fail "no profile stored in $profiles within 20 s"
}

# The colour of one pixel of the screen, as #RRGGBB.
e2e_pixel() { import -window root -crop "1x1+$1+$2" -depth 8 txt:- | grep -o '#[0-9A-F]\{6\}' | head -n1; }

# Runs a command every 0.1 s until it succeeds or the seconds are up: wait_until SECONDS COMMAND...
wait_until() {
  local tenths=$(($1 * 10))
  shift
  for _ in $(seq "$tenths"); do "$@" && return 0; sleep 0.1; done
  return 1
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
  sleep 4
  e2e_fill_sign_in
  e2e_continue
  e2e_wait_profile
  sleep 3
}
