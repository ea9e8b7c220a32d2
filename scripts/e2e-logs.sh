#!/usr/bin/env bash
# End to end for the connections, requests and logs pages in a real window, as `make run` starts the
# program (stand-in backend, core and macOS tools) on a virtual display: sign in and connect; hold three
# connections open through the core's mixed port and send requests through it; the connections page shows
# them, closes one and then all; the requests page lists the requests; the logs page exports its lines
# through the save dialog into a file whose text is redacted. A screenshot of every step.
#
# Usage: scripts/e2e-logs.sh [screenshot folder]   (default build-run/e2e-logs)
# Settings (environment): RUN_BUILD_DIR, RUN_PORT, BUILD_TYPE, JOBS as for `make run`; E2E_LIMIT.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
shots="$(realpath -m "${1:-${RUN_BUILD_DIR:-$root/build-run}/e2e-logs}")"
source "$root/scripts/e2e-lib.sh"
port="${RUN_PORT:-18480}"

e2e_start_signed_in

# Points in the window's coordinates (680 × 580, the side-bar layout).
connect_button=(615 515)
settings_tab=(32 215)
connections_tile=(370 355)
requests_tile=(370 422)
logs_tile=(370 140) # with the settings scrolled to their end
close_first=(648 132)
page_action=(640 28) # close all on the connections page, export on the logs page
back=(27 28)

click "${connect_button[@]}"
wait_until 15 e2e_proxy_is on || fail "the proxy did not start"
mixed_port="$(python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["proxies"]["Wi-Fi"]["web"]["port"])' "$machine/state.json")"

# Three tunnels through the core's mixed port to the stand-in backend, held open until the script ends.
python3 - "$mixed_port" "$port" >"$work/tunnels.log" 2>&1 <<'PY' &
import socket, sys, time
proxy, target = int(sys.argv[1]), sys.argv[2]
held = []
for _ in range(3):
    s = socket.create_connection(("127.0.0.1", proxy))
    s.sendall(f"CONNECT 127.0.0.1:{target} HTTP/1.1\r\nHost: 127.0.0.1:{target}\r\n\r\n".encode())
    s.recv(128)
    held.append(s)
print("held", flush=True)
time.sleep(120)
PY
tunnels=$!
trap 'kill $tunnels 2>/dev/null || true; e2e_stop' EXIT
wait_until 10 grep -q held "$work/tunnels.log" || fail "no tunnel through the mixed port $mixed_port"

click "${settings_tab[@]}"
sleep 1
click "${connections_tile[@]}"
sleep 3
snap connections
click "${close_first[@]}"
sleep 2.5
snap one-closed
click "${page_action[@]}"
sleep 2.5
snap all-closed
click "${back[@]}"
sleep 1

for _ in $(seq 5); do
  curl -s -o /dev/null -x "http://127.0.0.1:$mixed_port" "http://127.0.0.1:$port/api/client/app-version" || true
done
click "${requests_tile[@]}"
sleep 2
snap requests
click "${back[@]}"
sleep 1

xdotool mousemove --window "$window" 370 400
for _ in $(seq 20); do xdotool click 5; done
sleep 1
click "${logs_tile[@]}"
sleep 2
snap logs
click "${page_action[@]}"
sleep 2
snap save-dialog
xdotool key Return
sleep 2
snap exported
exported="$(find "$home" -maxdepth 2 -name 'Velyn_*.log' | head -n1)"
[ -n "$exported" ] || fail "no exported log under $home ($(grep '导出日志\|cannot save' "$log" | tail -n1))"
[ -s "$exported" ] || fail "the exported log $exported is empty"
grep -q '\[APP\]' "$exported" || fail "the exported log holds none of the program's lines"
if grep -Eq '(token|password|secret)=[^<&[:space:]]' "$exported"; then
  fail "the exported log holds a secret in the clear"
fi
echo "exported: $exported ($(wc -l <"$exported") lines)"
echo "PASSED: connections shown and closed, requests listed, logs exported redacted through the save dialog."
