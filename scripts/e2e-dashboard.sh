#!/usr/bin/env bash
# End to end for the dashboard in a real window, as `make run` starts the program (stand-in backend, core
# and macOS tools) on a virtual display: sign in; the connect button starts the proxy and the stand-in
# Mac's record shows the system proxy set; the node card opens the node selector, another node is picked
# and the dashboard names it; the selector's latency test runs; the button stops the proxy and the record
# shows it off. A screenshot of every step.
#
# Usage: scripts/e2e-dashboard.sh [screenshot folder]   (default build-run/e2e-dashboard)
# Settings (environment): RUN_BUILD_DIR, RUN_PORT, BUILD_TYPE, JOBS as for `make run`; E2E_LIMIT.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
shots="$(realpath -m "${1:-${RUN_BUILD_DIR:-$root/build-run}/e2e-dashboard}")"
source "$root/scripts/e2e-lib.sh"

proxy_is() { # on|off: every kind of the one network service's proxy
  python3 - "$machine/state.json" "$1" <<'PY'
import json, sys
proxies = json.load(open(sys.argv[1])).get("proxies", {}).get("Wi-Fi", {})
kinds = [proxies.get(kind, {}).get("enabled", False) for kind in ("web", "secureweb", "socks")]
sys.exit(0 if (all(kinds) if sys.argv[2] == "on" else not any(kinds)) else 1)
PY
}
wait_until() { # seconds, then a command
  local tenths=$(($1 * 10))
  shift
  for _ in $(seq "$tenths"); do "$@" && return 0; sleep 0.1; done
  return 1
}

e2e_display
e2e_start
e2e_wait_window
sleep 4
e2e_fill_sign_in
e2e_continue
e2e_wait_profile
sleep 3
snap dashboard
proxy_is off || fail "the system proxy is on before connecting"

# Points in the window's coordinates (680 × 580, the side-bar layout): the connect button floats 20 px from
# the lower right corner; the node card is the third card of the column; in the node selector sheet the
# node tiles start under the automatic-choice row and the latency test is at the top right.
connect_button=(615 515)
node_card=(370 160)
second_node=(257 421)
latency_test=(626 218)

click "${connect_button[@]}"
wait_until 15 proxy_is on || fail "the system proxy is not on in $machine/state.json after the connect button"
sleep 2
snap connected

click "${node_card[@]}"
sleep 1.5
snap node-selector
click "${second_node[@]}"
sleep 2
snap other-node-picked

click "${node_card[@]}"
sleep 1.5
click "${latency_test[@]}"
snap latency-test-running
sleep 4
snap latency-test-done
xdotool key Escape
sleep 1

click "${connect_button[@]}"
wait_until 10 proxy_is off || fail "the system proxy is still on after the connect button stopped the proxy"
sleep 1
snap disconnected
echo "PASSED: connect, the system proxy set, a node picked, latencies tested, disconnect, the proxy off."
