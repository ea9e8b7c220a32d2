#!/usr/bin/env bash
# End to end for a core that dies under a running proxy, in a real window as `make run` starts the program
# (stand-in backend, core and macOS tools) on a virtual display, driven through its accessibility tree:
# sign in and connect; the core killed once by its process id comes back within 3 s with the system proxy
# left on and the node card naming the same node; killed three times more within the minute, it is given up:
# the stand-in Mac's record shows the system proxy off and the DNS servers as they were, the connect button
# is named for the failure, and the program connects again. A screenshot of every step.
#
# Usage: scripts/e2e-core-crash.sh [screenshot folder]   (default build-run/e2e-core-crash)
# Settings (environment): RUN_BUILD_DIR, RUN_PORT, BUILD_TYPE, JOBS as for `make run`; E2E_LIMIT.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
shots="$(realpath -m "${1:-${RUN_BUILD_DIR:-$root/build-run}/e2e-core-crash}")"
source "$root/scripts/e2e-lib.sh"

# The newest core process of this run (the stand-in, copied beside the program as VelynCore). The run has a
# network of its own but not a process table of its own: only a child of this run's program counts.
core_pid() { pgrep -n -P "$program" -f "^$build/runner/VelynCore( |$)" || true; }
# A core other than the given one runs.
another_core() {
  local now
  now="$(core_pid)"
  [ -n "$now" ] && [ "$now" != "$1" ]
}
# How often the program has asked the stand-in Mac to switch the web proxy off.
proxy_off_walks() { grep -c '"-setwebproxystate", *"Wi-Fi", *"off"' "$machine/calls.jsonl" 2>/dev/null || true; }
# The stand-in Mac's DNS servers for its one service, as JSON.
dns_servers() {
  python3 -c 'import json, sys; print(json.dumps(json.load(open(sys.argv[1]))["dns"]["Wi-Fi"]))' \
    "$machine/state.json"
}
# The node card's name (it names the node in use, with its latency or state after it).
node_card=".*(自动|Auto|点击选择节点|Tap to select node).*"
node_card_name() { atspi names "push button" | grep -E -x -m1 "$node_card" || true; }
# The node choices of the stand-in core's record, as sorted JSON: core_selections in-use|set-up. "in-use": those
# the core works with now (its last setupConfig's selected-map, with every changeProxy since laid over it);
# "set-up": those the last setupConfig alone gave, the ones a new core started with.
core_selections() {
  /usr/bin/python3 - "$core_record" "$1" <<'PY'
import json, sys
chosen, given = {}, {}
for line in open(sys.argv[1]).read().splitlines():
    try:
        command = json.loads(line)
        data = command.get("data")
        data = json.loads(data or "{}") if isinstance(data, str) else (data or {})
    except ValueError:
        continue
    if command.get("method") == "setupConfig":
        given = dict(data.get("selected-map", {}))
        chosen = dict(given)
    elif command.get("method") == "changeProxy":
        chosen[data.get("group-name")] = data.get("proxy-name")
print(json.dumps(chosen if sys.argv[2] == "in-use" else given, sort_keys=True, ensure_ascii=False))
PY
}
# The node the core works with that the node card names (none until both agree on one).
node_in_use() {
  local card node
  card="$(node_card_name)"
  while read -r node; do
    case "$card" in *"$node"*) echo "$node"; return 0 ;; esac
  done < <(core_selections in-use | python3 -c 'import json, sys; print("\n".join(set(json.load(sys.stdin).values())))')
  return 1
}
# The connect button's name once the core is given up.
connect_failed="连接异常|Error"
# The connect button's names while the proxy runs (the failure aside).
connect_running="已连接|Connected|正在连接|Connecting|测试连接|Testing"

e2e_start_signed_in
dns_before="$(dns_servers)"
press "push button" "$connect_idle"
wait_until 15 e2e_proxy_is on || fail "the system proxy is not on in $machine/state.json after the connect button"
see "push button" "$connect_running" 15
see "push button" "$node_card" 15
e2e_dump_tree connected
snap connected

# The node in use as the card names it and as the core works with it (once quick connect's pick has reached
# both), just before the kill.
wait_until 10 node_in_use >/dev/null || fail "the node card \"$(node_card_name)\" names no node the core works with ($(core_selections in-use))"
node="$(node_in_use)"
selections="$(core_selections in-use)"
setups="$(core_commands setupConfig)"

# Once: back within 3 s, the system proxy never switched off, the same node in use.
killed="$(core_pid)"
[ -n "$killed" ] || fail "no core process found"
offs="$(proxy_off_walks)"
kill -KILL "$killed"
wait_until 3 another_core "$killed" || fail "no new core within 3 s of killing $killed"
sleep 1
e2e_proxy_is on || fail "the system proxy is not on after the core came back"
[ "$(proxy_off_walks)" = "$offs" ] || fail "the system proxy was switched off while the core came back"
grep -q "the core ended while the proxy ran: starting it again" "$log" || fail "the log does not tell of the restart"
see "push button" "$connect_running" 5
case "$(node_card_name)" in *"$node"*) ;; *) fail "the node card names \"$(node_card_name)\" after the restart, not \"$node\"" ;; esac
[ "$(core_commands setupConfig)" -gt "$setups" ] || fail "the new core was not set up"
[ "$(core_selections set-up)" = "$selections" ] ||
  fail "the new core was set up with the nodes $(core_selections set-up), not $selections"
snap back-after-one-kill

# Three times more within the minute: two more restarts, then the core is given up.
for kill in 2 3; do
  killed="$(core_pid)"
  [ -n "$killed" ] || fail "no core process found before kill $kill"
  kill -KILL "$killed"
  wait_until 5 another_core "$killed" || fail "no new core after kill $kill"
  sleep 1
done
killed="$(core_pid)"
[ -n "$killed" ] || fail "no core process found before kill 4"
kill -KILL "$killed"
wait_until 5 e2e_proxy_is off || fail "the system proxy is still on after the fourth kill"
[ "$(dns_servers)" = "$dns_before" ] || fail "the DNS servers are $(dns_servers), not $dns_before"
grep -q "the core keeps ending: it is not started again" "$log" || fail "the log does not tell of the end"
kill -0 "$(e2e_program_pid)" 2>/dev/null || fail "the program ended"

# The failure is told in a dialog, which Escape closes; the button stays named for the failure; the program
# connects again and stops.
see dialog "连接问题|Connection Issue" 5
e2e_dump_tree given-up
snap given-up-with-dialog
xdotool key Escape
unseen dialog "连接问题|Connection Issue" 3
see "push button" "$connect_failed" 5
snap given-up
press "push button" "$connect_failed"
wait_until 15 e2e_proxy_is on || fail "the system proxy is not on after connecting again"
see "push button" "$connect_running" 15
snap connected-again
press "push button" "$connect_running"
wait_until 10 e2e_proxy_is off || fail "the system proxy is still on after stopping"
see "push button" "$connect_idle"
echo "PASSED: the core killed once came back within 3 s with the system proxy on, the node card naming \"$node\" and the core set up with the same nodes $selections; four kills within the minute switched the system proxy off, left the DNS servers at $dns_before, told the failure in a dialog and named the connect button for it; the program connected again and stopped."
