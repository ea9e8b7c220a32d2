#!/usr/bin/env bash
# End to end for the application executable in a real window, as `make run` starts it (stand-in backend,
# core and macOS tools) on a virtual display with a tray host:
#   1. the window and the tray icon appear; the program is signed in with the demo account;
#   2. a right click on the tray icon opens the tray menu with its entries;
#   3. the menu's launch-at-login entry writes the session's autostart entry (through the runner's
#      channel), and its start entry connects: the stand-in Mac's record shows the system proxy set;
#      the program's resident memory is measured then;
#   4. the close key hides the window; a second start of the program shows it again and ends at once;
#   5. SIGTERM to the program runs its exit sequence: the record shows the proxy off, status 0.
#
# Usage: scripts/e2e-runner.sh [screenshot folder]   (default build-run/e2e-runner)
# Settings (environment): RUN_BUILD_DIR, RUN_PORT, BUILD_TYPE, JOBS as for `make run`; E2E_LIMIT.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
shots="$(realpath -m "${1:-${RUN_BUILD_DIR:-$root/build-run}/e2e-runner}")"
source "$root/scripts/e2e-lib.sh"

visible() { e2e_find_window >/dev/null; }
hidden() { ! visible; }

e2e_display
e2e_start
e2e_wait_window
program="$(e2e_program_pid)"
[ -n "$program" ] || fail "no program process"
sleep 4
snap window-and-tray-icon
# The tray host sits at the screen's top right with the program's icon at its right end.
tray_icon=(1268 12)
[ "$(e2e_pixel "${tray_icon[@]}")" != "$(e2e_pixel 1180 12)" ] || fail "no tray icon in the tray host"

e2e_fill_sign_in
e2e_continue
e2e_wait_profile
sleep 2
snap signed-in

# The tray menu, by a real right click on the icon. Its entries, top to bottom: Show, Start, Speed
# statistics, Rule, Global, Direct, Proxy, Auto launch, Copying environment variables, Exit.
menu_item() { # the entry's row in the menu
  xdotool mousemove "${tray_icon[@]}" click 3
  sleep 0.6
  xdotool mousemove 1200 "$1" click 1
  sleep 0.6
}
xdotool mousemove "${tray_icon[@]}" click 3
sleep 0.8
snap tray-menu
[ "$(e2e_pixel 1200 150)" != "#000000" ] || fail "no tray menu under the icon after a right click"
xdotool key Escape
sleep 0.3

autostart="$home/config/autostart/Velyn.desktop"
menu_item 212 # Auto launch
wait_until 5 test -f "$autostart" || fail "no autostart entry at $autostart after the launch-at-login entry"
grep -qx "Exec=$build/runner/Velyn" "$autostart" || fail "the autostart entry does not start $build/runner/Velyn"

menu_item 50 # Start
wait_until 15 e2e_proxy_is on || fail "the system proxy is not on in $machine/state.json after Start"
sleep 3
snap connected
rss_kb="$(sed -n 's/^VmRSS:[[:space:]]*\([0-9]*\) kB/\1/p' "/proc/$program/status")"
echo "resident memory, signed in and connected: $((rss_kb / 1024)) MB ($rss_kb kB)"

# The close key hides the window; the process keeps running.
xdotool mousemove --window "$window" 300 300
xdotool key --window "$window" ctrl+w
wait_until 5 hidden || fail "the window is still visible after the close key"
kill -0 "$program" || fail "the program ended when its window was closed"
snap hidden

# A second start hands over to the first, which shows its window again.
second_status=0
e2e_program_env timeout 20 "$build/runner/Velyn" >"$work/second.log" 2>&1 || second_status=$?
[ "$second_status" -eq 0 ] || fail "the second start ended with status $second_status"
wait_until 5 visible || fail "the window did not come back after a second start"
snap shown-again

# The operating system's quit request: the exit sequence, then status 0.
kill -TERM "$program"
wait_until 10 bash -c "! kill -0 $program 2>/dev/null" || fail "the program did not end after SIGTERM"
wait_until 10 grep -q "The program ended with status" "$log" || fail "the run script did not see the end"
grep -q "The program ended with status 0" "$log" || fail "$(grep "The program ended" "$log")"
e2e_proxy_is off || fail "the system proxy is still on after the exit sequence"
wait "$run" 2>/dev/null || true
run=""
echo "PASSED: window, tray menu, launch at login, connect, hide, second start and quit request."
