#!/usr/bin/env bash
# End to end for the dashboard in a real window, as `make run` starts the program (stand-in backend, core
# and macOS tools) on a virtual display, driven through its accessibility tree: sign in; the connect button
# starts the proxy and the stand-in Mac's record shows the system proxy set; the node card opens the node
# selector, whose latency test reaches the core exactly once for every node (the core's record of what it
# ran) and leaves each tile showing a new latency; another node is picked, the node card names it and the
# core's record shows the core working with it; the button stops the proxy and the record shows it off. A
# screenshot of every step.
#
# Usage: scripts/e2e-dashboard.sh [screenshot folder]   (default build-run/e2e-dashboard)
# Settings (environment): RUN_BUILD_DIR, RUN_PORT, BUILD_TYPE, JOBS as for `make run`; E2E_LIMIT. To see the
# checks fail on a broken run: E2E_CORE_SCENARIO='{"lostNodes": ["NODE"]}' (a node's test never reaches
# the core), E2E_CORE_FAULTS="changeProxy errorCode" (the core refuses every node change).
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

# Each tile's text before the test. The stand-in core then answers new latencies far below its own (which
# are 40 ms and more): a tile shows a latency on a scale that grows with it, so no tile measured anew can
# keep its text.
node_tiles() { atspi names "list item" | grep -v '自动选择最快节点\|Auto'; }
mapfile -t tiles_before < <(node_tiles)
new_delays="$(python3 -c 'import json, sys; print(json.dumps({"delays": {n: 10 + i % 20 for i, n in enumerate(sys.argv[1:])}}))' "${nodes[@]}")"
core_scenario "$new_delays"
tests_before="$(core_state 's["tested"]')"
# The latency tests each node received since the test began, from the core's own record: "NODE: COUNT"
# for every node whose count is not the one asked (1: exactly one; +: at least one).
tests_other_than() {
  /usr/bin/python3 - "$1" "$tests_before" "$(core_state 's["tested"]')" "${nodes[@]}" <<'PY'
import json, sys
wanted, before, after = sys.argv[1], json.loads(sys.argv[2]) or {}, json.loads(sys.argv[3]) or {}
counts = {n: after.get(n, 0) - before.get(n, 0) for n in sys.argv[4:]}
print("; ".join(f"{n}: {c}" for n, c in counts.items() if (c != 1 if wanted == "1" else c < 1)))
PY
}
every_node_tested() { [ -z "$(tests_other_than +)" ]; }
# Every tile shows a latency, and not the text it had: "BEFORE -> AFTER" for each that does not.
tiles_not_retested() {
  /usr/bin/python3 - "${#nodes[@]}" "${nodes[@]}" "${tiles_before[@]}" -- "$(node_tiles)" <<'PY'
import re, sys
count = int(sys.argv[1])
nodes = sys.argv[2:2 + count]
before = sys.argv[2 + count:sys.argv.index("--")]
after = sys.argv[-1].splitlines()
def tile(tiles, node):
    return next((t for t in tiles if re.fullmatch(re.escape(node) + r" (\d+ms|待测速|检测中|检测失败)", t)), None)
print("; ".join(f'"{tile(before, n)}" -> "{tile(after, n)}"' for n in nodes
                if not re.search(r" \d+ms$", tile(after, n) or "") or tile(after, n) == tile(before, n)))
PY
}
tiles_retested() { [ -z "$(tiles_not_retested)" ]; }
press "push button" "节点测速|Test latency"
wait_until 10 every_node_tested ||
  fail "the latency test did not reach the core for every node (tests per node: $(tests_other_than +))"
wait_until 10 tiles_retested || fail "not every tile shows a new latency after the test: $(tiles_not_retested)"
# Every answer is in: none came twice.
[ -z "$(tests_other_than 1)" ] ||
  fail "the latency test did not reach the core exactly once for every node (tests per node: $(tests_other_than 1))"
snap latency-test-done

# The node not in use; the node card names the one in use.
current="$(atspi names "push button" | grep -E "$node_card" | head -n1)"
picked=""
for node in "${nodes[@]}"; do
  case "$current" in *"$node"*) ;; *) picked="$node" ;; esac
done
[ -n "$picked" ] || fail "no node other than the one in use (\"$current\")"
# The node choices the core works with (group to node), from its own record: after the pick, a group works
# with the picked node that did not before.
selected_in_core() { core_state 's["applied"]["selected"]'; }
selected_before="$(selected_in_core)"
picked_in_core() {
  /usr/bin/python3 - "$selected_before" "$(selected_in_core)" "$picked" <<'PY'
import json, sys
before, after = json.loads(sys.argv[1]) or {}, json.loads(sys.argv[2]) or {}
sys.exit(0 if any(node == sys.argv[3] and before.get(group) != node for group, node in after.items()) else 1)
PY
}
press "list item" "$(regex_quote "$picked")( .*)?"
# What the program claims (the node card names the picked node), then what the core runs.
see "push button" ".*$(regex_quote "$picked").*" 10
wait_until 10 picked_in_core ||
  fail "the node card names \"$picked\", but the stand-in core does not work with it: $(selected_in_core) (before the pick: $selected_before)"
snap other-node-picked

press "push button" "$connect_active"
wait_until 10 e2e_proxy_is off || fail "the system proxy is still on after the connect button stopped the proxy"
see "push button" "$connect_idle"
snap disconnected
echo "PASSED: connect sets the system proxy; the latency test reached the core exactly once for each of ${#nodes[@]} nodes and every tile shows its new latency; the picked node \"$picked\" is named by the node card and the core works with it; disconnect clears the system proxy."
