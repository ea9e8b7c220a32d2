#!/usr/bin/env bash
# End to end in a real window: the program as `make run` starts it (stand-in backend, stand-in core,
# stand-ins for the macOS tools) on a virtual display with a tray host, driven through its accessibility
# tree from the splash (its busy progress bar) through the welcome page, two failed sign-ins and sign-in
# with the demo account to the home shell.
#
# Usage: scripts/e2e-sign-in.sh [zh|en] [screenshot folder]
#   zh (default) keeps the language the program starts in; en picks English in the welcome page's
#   language menu first. Screenshots of every step go to the folder (default build-run/e2e-<language>).
#
# It passes when both sign-in failures show their text, the home shell is reached (its tabs and the connect
# button in the accessibility tree) and the subscription is stored as the program's one profile.
# The program gets a fresh home of its own for the run, so a stored session never skips the sign-in.
#
# Settings (environment): RUN_BUILD_DIR, RUN_PORT, BUILD_TYPE, JOBS as for `make run`; E2E_LIMIT, the
# seconds the build and start may take (default 900).
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
language="${1:-zh}"
case "$language" in zh | en) ;; *) echo "The language is zh or en, not \"$language\"." >&2; exit 2 ;; esac
shots="$(realpath -m "${2:-${RUN_BUILD_DIR:-$root/build-run}/e2e-$language}")"

source "$root/scripts/e2e-lib.sh"

# The splash stays until the start sequence is done, 3 s at most. The stand-in core answers the sequence's
# core start late, so that the splash stays its whole time; the desktop's accessibility registry is started
# before the program (by a first reader), and readers look for the splash from the moment the program's
# process is there, each a fresh one (a reader keeps the list of programs it first got).
core_scenario '{"faults": {"initClash": {"kind": "late", "ms": 5000}}}'
e2e_display
/usr/bin/python3 "$root/scripts/e2e-atspi.py" 1 count >/dev/null 2>&1 || true
e2e_start
for _ in $(seq "$((limit * 10))"); do
  program="$(e2e_program_pid)"
  [ -z "$program" ] || break
  kill -0 "$run" 2>/dev/null || fail "the run ended before the program started"
  sleep 0.1
done
[ -n "$program" ] || fail "the program did not start within ${limit} s"
# The splash as a screen reader finds it: a busy progress bar named by its caption.
splash_tree="$work/tree-splash.txt"
splash_shown() {
  atspi dump >"$splash_tree.new" 2>/dev/null || true
  grep -q '^ *progress bar: "正在准备安全通道".*\[[^]]*busy' "$splash_tree.new" && mv "$splash_tree.new" "$splash_tree"
}
splash_gone() { grep -q "Splash timeout\|SplashPage._navigate" "$log" || ! kill -0 "$program" 2>/dev/null; }
splash_watch() { until splash_shown || splash_gone; do sleep 0.1; done; }
splash_watch &
watcher=$!
trap 'ended=$?; kill "$watcher" 2>/dev/null || true; e2e_stop "$ended"' EXIT
e2e_wait_window
wait "$watcher" || true
[ -f "$splash_tree" ] ||
  fail "no busy progress bar named \"正在准备安全通道\" was read while the splash was shown: $(tail -n 20 "$splash_tree.new" 2>/dev/null)"
cp "$splash_tree" "$shots/tree-splash.txt"
snap splash

# The splash leaves at most 3 s after it appears.
see "push button" "$sign_in_button" 20
snap welcome

if [ "$language" = en ]; then
  press "push button" "语言|Language"
  snap language-menu
  # The menu is a popup, which Qt leaves out of the tree it publishes; it holds the keyboard while open,
  # so its rows are chosen by key: the second, "English".
  xdotool key Down
  sleep 0.2
  xdotool key Down Return
  see "push button" "Continue" 5
  snap welcome-english
fi

# Each failure the form shows, as a row of text a screen reader reads: nothing filled in, then the
# backend's answer to a wrong password.
e2e_continue
see any "Please fill in all fields|请填写所有字段" 5
snap empty-form-failure
type_into text "EMAIL|邮箱" "demo@velyn.example"
type_into "password text" "PASSWORD|密码" "not-the-password"
e2e_continue
see any ".*邮箱或密码错误.*" 15
grep -q "^backend: POST /api/client/login" "$log" || fail "the backend saw no sign-in request"
snap wrong-password-failure

e2e_fill_sign_in
snap filled
e2e_continue
snap signing-in

e2e_wait_profile
profiles="$home/data/Velyn/profiles"
see "page tab" "$home_tab" 20
see "page tab" "$settings_tab"
see "push button" "$connect_idle"
snap home

count="$(find "$profiles" -name '*.yaml' | wc -l)"
[ "$count" -eq 1 ] || fail "$count profiles stored, expected the one subscription profile"
[ "$(grep -c "^backend: POST /api/client/login" "$log")" -ge 2 ] || fail "the backend saw no second sign-in request"
grep -q "^backend: GET /sub/" "$log" || fail "the backend saw no subscription download"
echo "PASSED ($language): the empty-form and wrong-password failures were shown as text; signed in, the home shell shows its tabs and the connect button, and $(basename "$(ls "$profiles"/*.yaml)") is the one profile."
