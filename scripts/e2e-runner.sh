#!/usr/bin/env bash
# End to end for the application executable in a real window, as `make run` starts it (stand-in backend,
# core and macOS tools) on a virtual display with a tray host on the run's session bus:
#   1. the window and the tray icon appear (the program registers its item with the host); the program is
#      signed in with the demo account;
#   2. the tray menu lists its entries, read by label from the host's side;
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
wait_until 15 grep -q . "$tray_items" || fail "the program registered no tray icon with the tray host"
# The splash gives way to the welcome page.
see "push button" "$sign_in_button" 20
snap window

e2e_fill_sign_in
e2e_continue
e2e_wait_profile
sleep 2
snap signed-in

# The tray menu as the tray host reads it, by label: after sign-in it holds the entries of a signed-in
# program, Start among them.
# (grep reads the whole list: one that stops at the first match would end the reader early and fail the pipe.)
menu_has() { tray_menu labels | grep -xE "$1" >/dev/null; }
wait_until 10 menu_has "启动|Start" || fail "the tray menu has no Start entry: $(tray_menu labels | tr '\n' '|')"
for entry in "显示|Show" "自启动|Auto launch" "退出|Exit"; do
  menu_has "$entry" || fail "the tray menu has no \"$entry\" entry: $(tray_menu labels | tr '\n' '|')"
done
tray_menu labels >"$shots/tray-menu.txt"

autostart="$home/config/autostart/Velyn.desktop"
tray_menu click "自启动|Auto launch"
wait_until 5 test -f "$autostart" || fail "no autostart entry at $autostart after the launch-at-login entry"
grep -qx "Exec=$build/runner/Velyn" "$autostart" || fail "the autostart entry does not start $build/runner/Velyn"

tray_menu click "启动|Start"
wait_until 15 e2e_proxy_is on || fail "the system proxy is not on in $machine/state.json after Start"
sleep 3
snap connected
rss_kb="$(sed -n 's/^VmRSS:[[:space:]]*\([0-9]*\) kB/\1/p' "/proc/$program/status")"
echo "resident memory, signed in and connected: $((rss_kb / 1024)) MB ($rss_kb kB)"

# The close key hides the window; the process keeps running.
xdotool windowfocus --sync "$window"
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
