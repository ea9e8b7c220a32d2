#!/usr/bin/env bash
# Builds and starts the program on Linux against the stand-ins: the stand-in backend on loopback (demo
# account demo@velyn.example / velyn-demo), the stand-in core (copied beside the program as VelynCore) and
# the stand-ins for the macOS tools, which record what the program asks of them in a folder of their own.
#
# Everything it writes stays under the run's build folder: the program's data and settings (its home), the
# emulated machine of the macOS tools. Nothing of this machine's own settings is touched.
#
# The program's log and one line for every request the stand-in backend receives ("backend: GET /path") go
# to the script's standard error. The backend runs from before the program starts until the script ends.
#
# Settings (environment): RUN_BUILD_DIR (default build-run), RUN_PORT (default 18480), RUN_HOME (the
# program's home; default the build folder's "home"), RUN_BACKEND_CONTROL (a FIFO of the backend's control
# lines), RUN_SUBSCRIPTION (a file the backend serves as the account's subscription in place of its
# built-in one), RUN_BACKEND_OUT (the file of the backend's own output; default the build folder's
# "stand-in-backend.out": a run beside another gives one of its own), RUN_MAC_DIR (the emulated Mac's
# folder; default the build folder's "stand-in-mac": a run beside another gives one of its own),
# BUILD_TYPE, JOBS.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(realpath -m "${RUN_BUILD_DIR:-$root/build-run}")"
port="${RUN_PORT:-18480}"
machine="$(realpath -m "${RUN_MAC_DIR:-$build/stand-in-mac}")"
home="$(realpath -m "${RUN_HOME:-$build/home}")"

# A build folder made for this is set up without tests; one that already holds a build (the tests' own, so
# that CI builds once for both) keeps its type, its tests and its other settings, and only the origin and
# the tools folder change, which rebuilds the few files that read them.
# The program is built to take the stand-ins for the macOS tools; the build names the default folder, and
# each run names its own to the program (VELYN_MAC_TOOLS_DIR), so that the build stays the same for all.
# Runs side by side build in turn: two builds at once in one folder would write the same files.
mkdir -p "$build"
exec {build_lock}>"$build/.run-stand-ins.lock"
flock "$build_lock"
fresh=()
[ -f "$build/CMakeCache.txt" ] ||
  fresh=(-G Ninja -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}" -DVELYN_BUILD_TESTS=OFF -DVELYN_BUILD_BENCH=OFF)
cmake -S "$root" -B "$build" "${fresh[@]}" \
  -DVELYN_SITE_ORIGIN="http://127.0.0.1:$port" \
  -DVELYN_MAC_TOOLS_DIR="$build/stand-in-mac"
cmake --build "$build" -j "${JOBS:-$(nproc)}" --target Velyn velyn-fake-core velyn-fake-backend fake-macos

# The emulated Mac: one network service, no proxy set, a router as DNS server. Kept between runs, so the
# record of the last run can be read in "$machine/state.json" and "$machine/calls.jsonl".
mkdir -p "$machine" "$home"
for tool in networksetup route stat osascript; do
  ln -sf "$build/tools/fake-macos/fake-macos" "$machine/$tool"
done
if [ ! -f "$machine/state.json" ]; then
  cat > "$machine/state.json" <<'JSON'
{"services": [{"name": "Wi-Fi", "device": "en0", "enabled": true}],
 "defaultInterface": "en0",
 "dns": {"Wi-Fi": ["192.168.1.1"]},
 "proxies": {}}
JSON
fi

# The emulated Mac knows the core executable beside the program, as a download leaves it: TUN mode's grant
# of administrator rights (through the stand-in osascript) then has a file to change.
"$build/tools/fake-macos/fake-macos" --machine "$machine" --add-file "$build/runner/VelynCore"

# The repository carries no geo-data files; the stand-in core never reads them, so empty ones beside the
# program let the core be initialised.
mkdir -p "$build/runner/assets/data"
for file in GEOIP.metadb GEOIP.dat GEOSITE.dat ASN.mmdb; do
  [ -f "$build/runner/assets/data/$file" ] || : > "$build/runner/assets/data/$file"
done
flock -u "$build_lock"
exec {build_lock}>&-

# The backend and the program end together: whichever way the script ends (the program's own end, a
# failure, a signal to the script), the trap ends the backend and waits until it is gone.
backend=""
end_backend() {
  [ -n "$backend" ] || return 0
  kill -TERM "$backend" 2>/dev/null || true
  for _ in $(seq 50); do
    kill -0 "$backend" 2>/dev/null || break
    sleep 0.1
  done
  kill -KILL "$backend" 2>/dev/null || true
  wait "$backend" 2>/dev/null || true
  backend=""
}
trap end_backend EXIT
# SIGINT, SIGTERM or SIGHUP to the script: before the program runs, the script ends (and through the trap
# above, the backend); once it runs, the program is asked to end (its exit sequence) and the script waits.
program=""
signalled=""
on_signal() {
  if [ -z "$program" ]; then
    exit "$1"
  fi
  signalled=1
  kill -TERM "$program" 2>/dev/null || true
}
trap 'on_signal 130' INT
trap 'on_signal 143' TERM
trap 'on_signal 129' HUP

# As a background job the backend gets /dev/null as its standard input; --keep-running keeps it up past
# that end of input until the trap ends it. It says "PORT <n>" on its standard output once it listens, and
# answers each control line there. RUN_BACKEND_CONTROL names a pipe (a FIFO) to read control lines from
# instead (a misbehaving backend for the end-to-end scripts); whoever gives it holds it open for writing.
said="$(realpath -m "${RUN_BACKEND_OUT:-$build/stand-in-backend.out}")"
: >"$said"
control="${RUN_BACKEND_CONTROL:-/dev/null}"
served=()
[ -z "${RUN_SUBSCRIPTION:-}" ] || served=(--subscription "$(realpath "$RUN_SUBSCRIPTION")")
"$build/tools/fake-backend/velyn-fake-backend" --port "$port" --keep-running --log-requests "${served[@]}" \
  <"$control" >"$said" &
backend=$!

# The program starts only once the backend answers on its port (a bounded wait: 10 s). Its own "PORT" line
# tells it from another process that may hold the port.
answers() { grep -qx "PORT $port" "$said" && (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; }
for _ in $(seq 100); do
  if ! kill -0 "$backend" 2>/dev/null; then
    code=0
    wait "$backend" || code=$?
    backend=""
    echo "The stand-in backend ended before it answered (status $code); is port $port already in use?" \
      "RUN_PORT sets another one." >&2
    exit 1
  fi
  answers && break
  sleep 0.1
done
if ! answers; then
  echo "The stand-in backend does not answer on 127.0.0.1:$port after 10 s." >&2
  exit 1
fi

# Without a display the program runs headless; it still starts, connects its core and can be ended with
# Ctrl+C (which runs its exit sequence).
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  export QT_QPA_PLATFORM=offscreen
  echo "No display found: running without a window (QT_QPA_PLATFORM=offscreen)."
fi

echo "Stand-in backend on http://127.0.0.1:$port (demo@velyn.example / velyn-demo)."
echo "Program data in $home; the emulated Mac's record in $machine."
# The program's log (its standard error) goes where the script's does. It runs as a job the script waits
# for, so that a signal to the script reaches it as a request to end; Ctrl+C in a terminal reaches the
# program directly too, and a second request to end changes nothing.
HOME="$home" XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" XDG_CACHE_HOME="$home/cache" \
  VELYN_MAC_TOOLS_DIR="$machine" "$build/runner/Velyn" &
program=$!
# A signal cuts a wait short; it is then waited for again. A wait for a job already reported says 127.
status=""
while :; do
  signalled=""
  code=0
  wait "$program" || code=$?
  if [ "$code" -eq 127 ] && [ -n "$status" ]; then
    break
  fi
  status=$code
  [ -n "$signalled" ] || break
done
echo "The program ended with status $status."
exit "$status"
