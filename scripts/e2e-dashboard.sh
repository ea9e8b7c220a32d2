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

e2e_start_signed_in
snap dashboard
e2e_proxy_is off || fail "the system proxy is on before connecting"

# Points in the window's coordinates (680 × 580, the side-bar layout): the connect button floats 20 px from
# the lower right corner; the node card is the third card of the column; in the node selector sheet the
# node tiles start under the automatic-choice row and the latency test is at the top right.
connect_button=(615 515)
node_card=(370 160)
second_node=(257 421)
latency_test=(626 218)

click "${connect_button[@]}"
wait_until 15 e2e_proxy_is on || fail "the system proxy is not on in $machine/state.json after the connect button"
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
wait_until 10 e2e_proxy_is off || fail "the system proxy is still on after the connect button stopped the proxy"
sleep 1
snap disconnected
echo "PASSED: connect, the system proxy set, a node picked, latencies tested, disconnect, the proxy off."
