#!/usr/bin/env bash
# End to end for a subscription refresh under a screen reader, in a real window, as `make run` starts the
# program (stand-in backend, core and macOS tools) on a virtual display: sign in; the stand-in backend is
# told to drip the subscription a byte at a time; the header's refresh starts; while it runs, and for a
# while after it ends, the tabs are switched again and again and the node selector is opened and closed,
# with a tree reader walking the whole accessibility tree all the time (every object's texts, states,
# relations, actions, parent and children, as a screen reader following a changing window does). The
# program must stay up all along, the reader must keep finding it, and the refresh must end as it does
# without a reader: the subscription downloaded to its end and "订阅已刷新" shown. A screenshot of every step.
#
# Usage: scripts/e2e-refresh-tabs.sh [screenshot folder]   (default build-run/e2e-refresh-tabs)
# Settings (environment): RUN_BUILD_DIR, RUN_PORT, BUILD_TYPE, JOBS as for `make run`; E2E_LIMIT;
# E2E_DRIP_MS (the backend's pause between two bytes of the subscription, default 15).
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
shots="$(realpath -m "${1:-${RUN_BUILD_DIR:-$root/build-run}/e2e-refresh-tabs}")"
source "$root/scripts/e2e-lib.sh"

# The backend's control lines come through a pipe this script holds open for writing from the start (an
# open for both ends never waits), so the backend's read end opens at once and never meets its end.
control="$work/backend-control"
mkfifo "$control"
exec 7<>"$control"
export RUN_BACKEND_CONTROL="$control"
backend() { printf '%s\n' "$1" >&7; }

e2e_start_signed_in
snap signed-in

alive() { kill -0 "$program" 2>/dev/null || fail "the program died (see $log for its last lines)"; }
subscription_requests() { grep -c "^backend: GET /sub/" "$log" || true; }
refreshed_notice="订阅已刷新"
refreshed_notices() { grep -c "\[notifier\] $refreshed_notice\$" "$log" || true; }

# About 8 s for the default subscription of some 500 bytes: the refresh runs through many tab switches.
drip="${E2E_DRIP_MS:-15}"
backend "{\"cmd\": \"scenario\", \"path\": \"/sub/sub-demo\", \"dripMs\": $drip, \"times\": 1}"

# The reader walks the tree from before the refresh until the refresh has ended.
reader_log="$work/reader.log"
reader_stop="$work/reader.stop"
atspi read "$((180 * scale))" "$reader_stop" >"$reader_log" 2>&1 &
reader=$!

mapfile -t tabs < <(atspi names "page tab")
[ "${#tabs[@]}" -ge 2 ] || fail "the navigation shows ${#tabs[@]} tabs: ${tabs[*]:-none}"
requests_before="$(subscription_requests)"
notices_before="$(refreshed_notices)"
press "push button" "刷新|Refresh"
refresh_started() { [ "$(subscription_requests)" -gt "$requests_before" ]; }
wait_until 10 refresh_started || fail "the refresh sent no request for the subscription"
snap refresh-running

# Every tab in turn, quickly, many times; now and then the node selector on the home tab, closed again.
node_card=".*(自动|Auto|点击选择节点|Tap to select node|Tokyo|Singapore).*"
switches=0
for round in $(seq 12); do
  for tab in "${tabs[@]}"; do
    alive
    atspi press "page tab" "$(regex_quote "$tab")" 5 >/dev/null 2>&1 || alive
    switches=$((switches + 1))
    sleep 0.15
  done
  if [ $((round % 4)) -eq 0 ]; then
    atspi press "page tab" "$home_tab" 5 >/dev/null 2>&1 || alive
    if atspi press "push button" "$node_card" 5 >/dev/null 2>&1; then
      atspi wait dialog "选择节点|Select node" 5 >/dev/null 2>&1 || true
      atspi act dialog "选择节点|Select node" close >/dev/null 2>&1 || alive
    fi
  fi
done
alive
snap tabs-switched

# The refresh ends as it does without a reader: the drip reaches its end and the refresh says so (its
# notice may have come and gone during the switches; the program's log keeps it).
refreshed() { [ "$(refreshed_notices)" -gt "$notices_before" ]; }
wait_until 30 refreshed || fail "the refresh did not end with \"$refreshed_notice\""
see "push button" "刷新|Refresh"
alive
snap refreshed
touch "$reader_stop"
wait "$reader" || fail "the tree reader lost the program: $(cat "$reader_log")"
alive
echo "PASSED: $switches tab switches during a dripped subscription refresh, with the tree read $(tail -n1 "$reader_log") times meanwhile; the program stayed up and the refresh ended with its notice."
