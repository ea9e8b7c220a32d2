#!/usr/bin/env bash
# Builds and starts the program on Linux against the stand-ins: the stand-in backend on loopback (demo
# account demo@velyn.example / velyn-demo), the stand-in core (copied beside the program as VelynCore) and
# the stand-ins for the macOS tools, which record what the program asks of them in a folder of their own.
#
# Everything it writes stays under the run's build folder: the program's data and settings (its home), the
# emulated machine of the macOS tools. Nothing of this machine's own settings is touched.
#
# Settings (environment): RUN_BUILD_DIR (default build-run), RUN_PORT (default 18480), BUILD_TYPE, JOBS.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(realpath -m "${RUN_BUILD_DIR:-$root/build-run}")"
port="${RUN_PORT:-18480}"
machine="$build/stand-in-mac"
home="$build/home"

cmake -S "$root" -B "$build" -G Ninja \
  -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}" \
  -DVELYN_BUILD_TESTS=OFF -DVELYN_BUILD_BENCH=OFF \
  -DVELYN_SITE_ORIGIN="http://127.0.0.1:$port" \
  -DVELYN_MAC_TOOLS_DIR="$machine"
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

# The repository carries no geo-data files; the stand-in core never reads them, so empty ones beside the
# program let the core be initialised.
mkdir -p "$build/runner/assets/data"
for file in GEOIP.metadb GEOIP.dat GEOSITE.dat ASN.mmdb; do
  [ -f "$build/runner/assets/data/$file" ] || : > "$build/runner/assets/data/$file"
done

"$build/tools/fake-backend/velyn-fake-backend" --port "$port" &
backend=$!
trap 'kill "$backend" 2>/dev/null || true' EXIT

# Without a display the program runs headless; it still starts, connects its core and can be ended with
# Ctrl+C (which runs its exit sequence).
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  export QT_QPA_PLATFORM=offscreen
  echo "No display found: running without a window (QT_QPA_PLATFORM=offscreen)."
fi

echo "Stand-in backend on http://127.0.0.1:$port (demo@velyn.example / velyn-demo)."
echo "Program data in $home; the emulated Mac's record in $machine."
set +e
HOME="$home" XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" XDG_CACHE_HOME="$home/cache" \
  "$build/runner/Velyn"
status=$?
set -e
echo "The program ended with status $status."
exit "$status"
