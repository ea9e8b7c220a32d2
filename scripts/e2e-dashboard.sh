#!/usr/bin/env bash
# End to end for the dashboard in a real window, as `make run` starts the program (stand-in backend, core
# and macOS tools) on a virtual display, driven through its accessibility tree: sign in; the connect button
# starts the proxy and the stand-in Mac's record shows the system proxy set; the node card opens the node
# selector, whose latency test reaches the core once for every node (the core's record) and leaves each
# tile showing its node's new latency; another node is picked, the node card names it and the core's
# record shows the core working with it; the button stops the proxy and the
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

# The node card names the node in use; quick connect has picked one by now.
node_card=".*(自动|Auto|点击选择节点|Tap to select node).*"
see "push button" "$node_card" 15
press "push button" "$node_card"
see dialog "选择节点|Select node"
e2e_dump_tree node-selector
snap node-selector
mapfile -t nodes < <(atspi names "list item" | grep -v '自动选择最快节点\|Auto' | sed -E 's/ ([0-9]+ms|待测速|检测中|检测失败)$//')
[ "${#nodes[@]}" -ge 2 ] || fail "the node selector lists ${#nodes[@]} nodes, expected the subscription's two"

# Each tile's text before the test; the stand-in core then measures every node anew with a latency no
# tile can show yet (401 ms, 402 ms, ...), so a tile that keeps its text was not tested.
mapfile -t tiles_before < <(atspi names "list item" | grep -v '自动选择最快节点\|Auto')
new_delays="$(python3 -c 'import json, sys; print(json.dumps({"delays": {n: 401 + i for i, n in enumerate(sys.argv[1:])}}))' "${nodes[@]}")"
core_scenario "$new_delays"
tests_before="$(core_state 's["tested"]')"
tiles_retested() {
  local i
  for i in "${!nodes[@]}"; do
    atspi names "list item" | grep -qxF "${nodes[$i]} $((401 + i))ms" || return 1
  done
}
press "push button" "节点测速|Test latency"
wait_until 10 tiles_retested ||
  fail "not every tile shows its node's new latency after the test: before $(printf '%s;' "${tiles_before[@]}") after $(atspi names 'list item' | tr '\n' ';')"
# The core's own record: every node received exactly one latency test.
untested="$(python3 - "$tests_before" "$(core_state 's["tested"]')" "${nodes[@]}" <<'PY'
import json, sys
before, after = json.loads(sys.argv[1]) or {}, json.loads(sys.argv[2]) or {}
print("; ".join(f"{n}: {after.get(n, 0) - before.get(n, 0)}" for n in sys.argv[3:]
                if after.get(n, 0) - before.get(n, 0) != 1))
PY
)"
[ -z "$untested" ] || fail "the latency test did not reach the core once for every node (tests per node: $untested)"
snap latency-test-done

# The node not in use; the node card names the one in use.
current="$(atspi names "push button" | grep -E "$node_card" | head -n1)"
picked=""
for node in "${nodes[@]}"; do
  case "$current" in *"$node"*) ;; *) picked="$node" ;; esac
done
[ -n "$picked" ] || fail "no node other than the one in use (\"$current\")"
picked_in_core() {
  core_state 's["applied"]["selected"]' |
    python3 -c 'import json, sys; sys.exit(0 if sys.argv[1] in (json.load(sys.stdin) or {}).values() else 1)' "$picked"
}
picked_in_core && fail "the stand-in core already works with \"$picked\" before it is picked"
press "list item" "$picked( .*)?"
see "push button" ".*$picked.*" 10
wait_until 10 picked_in_core ||
  fail "the stand-in core does not work with \"$picked\" after it was picked: $(core_state 's["applied"]["selected"]')"
snap other-node-picked

press "push button" "$connect_active"
wait_until 10 e2e_proxy_is off || fail "the system proxy is still on after the connect button stopped the proxy"
see "push button" "$connect_idle"
snap disconnected
echo "PASSED: connect sets the system proxy; the latency test reached the core once for every node and each tile shows its new latency; the picked node \"$picked\" is named by the node card and the core works with it; disconnect clears the system proxy."
