#!/usr/bin/env bash
# End to end in a real window: the program as `make run` starts it (stand-in backend, stand-in core,
# stand-ins for the macOS tools) on a virtual display with a tray host, driven by synthetic clicks and
# keys from the splash through the welcome page and sign-in with the demo account to the home shell.
#
# Usage: scripts/e2e-sign-in.sh [zh|en] [screenshot folder]
#   zh (default) keeps the language the program starts in; en picks English in the welcome page's
#   language menu first. Screenshots of every step go to the folder (default build-run/e2e-<language>).
#
# It passes when the home shell is reached and the subscription is stored as the program's one profile.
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

e2e_display
e2e_start
e2e_wait_window
snap splash

# The splash leaves at most 3 s after it appears.
sleep 4
snap welcome

if [ "$language" = en ]; then
  click 521 39   # the language pill
  snap language-menu
  click 554 122  # "English"
  snap welcome-english
fi
e2e_fill_sign_in
snap filled
e2e_continue
snap signing-in

e2e_wait_profile
profiles="$home/data/Velyn/profiles"
sleep 2
snap home

count="$(find "$profiles" -name '*.yaml' | wc -l)"
[ "$count" -eq 1 ] || fail "$count profiles stored, expected the one subscription profile"
grep -q "^backend: POST /api/client/login" "$log" || fail "the backend saw no sign-in request"
grep -q "^backend: GET /sub/" "$log" || fail "the backend saw no subscription download"
# The home shell's side bar (the window is wider than 500 px) is the only thing in its bar colour at the
# window's left edge: 0x1A1F29 in the dark theme, 0xFAFBFD in the light one.
origin="$(xdotool getwindowgeometry --shell "$window")"
x="$(sed -n 's/^X=//p' <<<"$origin")"
y="$(sed -n 's/^Y=//p' <<<"$origin")"
pixel="$(e2e_pixel "$((x + 32))" "$((y + 400))")"
case "$pixel" in
  '#1A1F29' | '#FAFBFD') ;;
  *) fail "the window's left edge is $pixel, not the home shell's side bar" ;;
esac
echo "PASSED ($language): the home shell is shown and $(basename "$(ls "$profiles"/*.yaml)") is the one profile."
