#!/usr/bin/env bash
# End to end for the dashboard in a real window, as `make run` starts the program (stand-in backend, core
# and macOS tools) on a virtual display, driven through its accessibility tree: sign in; the connect button
# starts the proxy and the stand-in Mac's record shows the system proxy set; the node card opens the node
# selector, whose latency test reaches the core and leaves a latency on every node tile; another node is
# picked, the node card names it and the core is told to change to it; the button stops the proxy and the
# record shows it off. A screenshot of every step.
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

press "push button" "$connect_idle"
wait_until 15 e2e_proxy_is on || fail "the system proxy is not on in $machine/state.json after the connect button"
snap connected
e2e_dump_tree dashboard

# The node card names the node in use; quick connect has picked one by now.
node_card=".*(自动|Auto|点击选择节点|Tap to select node).*"
see "push button" "$node_card" 15
press "push button" "$node_card"
see dialog "选择节点|Select node"
e2e_dump_tree node-selector
snap node-selector
mapfile -t nodes < <(atspi names "list item" | grep -v '自动选择最快节点\|Auto' | sed -E 's/ ([0-9]+ms|待测速|检测中|检测失败)$//')
[ "${#nodes[@]}" -ge 2 ] || fail "the node selector lists ${#nodes[@]} nodes, expected the subscription's two"

tiles_measured() { [ "$(atspi names "list item" | grep -c '[0-9]ms$')" -ge "${#nodes[@]}" ]; }
tests_before="$(core_commands asyncTestDelay)"
press "push button" "节点测速|Test latency"
wait_until 10 tiles_measured ||
  fail "the node tiles show no latency after the test: $(atspi names 'list item' | tr '\n' ';')"
tests_after="$(core_commands asyncTestDelay)"
[ "$tests_after" -ge "$((tests_before + ${#nodes[@]}))" ] ||
  fail "the latency test sent $((tests_after - tests_before)) delay tests to the core for ${#nodes[@]} nodes"
snap latency-test-done

# The node not in use; the node card names the one in use.
current="$(atspi names "push button" | grep -E "$node_card" | head -n1)"
picked=""
for node in "${nodes[@]}"; do
  case "$current" in *"$node"*) ;; *) picked="$node" ;; esac
done
[ -n "$picked" ] || fail "no node other than the one in use (\"$current\")"
changes_before="$(core_commands changeProxy proxy-name "$picked")"
picked_reached_core() { [ "$(core_commands changeProxy proxy-name "$picked")" -gt "$changes_before" ]; }
press "list item" "$picked( .*)?"
see "push button" ".*$picked.*" 10
wait_until 10 picked_reached_core || fail "the stand-in core's record shows no changeProxy to \"$picked\""
snap other-node-picked

press "push button" "$connect_active"
wait_until 10 e2e_proxy_is off || fail "the system proxy is still on after the connect button stopped the proxy"
see "push button" "$connect_idle"
snap disconnected
echo "PASSED: connect sets the system proxy; the latency test reaches the core for every node and each tile shows a latency; the picked node \"$picked\" is named by the node card and sent to the core with changeProxy; disconnect clears the system proxy."
