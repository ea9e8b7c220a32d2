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
build="$(realpath -m "${RUN_BUILD_DIR:-$root/build-run}")"
shots="$(realpath -m "${2:-$build/e2e-$language}")"
limit="${E2E_LIMIT:-900}"

"$root/scripts/install-deps.sh" "$root/scripts/packages.txt" "$root/scripts/e2e-packages.txt"

work="$(mktemp -d /tmp/velyn-e2e.XXXXXX)"
log="$work/run.log"
mkdir -p "$shots"
rm -f "$shots"/*.png

xvfb="" tray="" run=""
stop() {
  # The run script turns SIGTERM into the program's exit sequence and ends the backend after it.
  if [ -n "$run" ]; then
    kill -TERM "$run" 2>/dev/null || true
    for _ in $(seq 100); do kill -0 "$run" 2>/dev/null || break; sleep 0.1; done
    kill -KILL -- "-$run" 2>/dev/null || true
    wait "$run" 2>/dev/null || true
  fi
  [ -z "$tray" ] || kill "$tray" 2>/dev/null || true
  [ -z "$xvfb" ] || kill "$xvfb" 2>/dev/null || true
  wait 2>/dev/null || true
}
trap stop EXIT
fail() {
  echo "FAILED: $*" >&2
  echo "The run's log: $log; screenshots: $shots" >&2
  exit 1
}

# A display of its own: Xvfb picks a free number and says it on the descriptor it is given.
exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1280x900x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb=$!
exec 3>&-
for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || fail "Xvfb did not start"
export DISPLAY=":$(head -n1 "$work/display")"
trayer --edge top --align right --widthtype pixel --width 120 --heighttype pixel --height 24 \
  >"$work/trayer.log" 2>&1 &
tray=$!

shot=0
snap() {
  shot=$((shot + 1))
  local file
  file="$(printf '%s/%02d-%s.png' "$shots" "$shot" "$1")"
  import -window root "$file"
  echo "screenshot: $file"
}

home="$work/home"
(
  cd "$root"
  export RUN_HOME="$home"
  exec setsid ./scripts/run-stand-ins.sh
) </dev/null >"$log" 2>&1 &
run=$!

# The main window is the visible top-level window named "Velyn" (Qt's helper windows are 1 to 3 px).
window=""
for _ in $(seq "$((limit * 10))"); do
  kill -0 "$run" 2>/dev/null || fail "the run ended before the window appeared"
  for id in $(xdotool search --onlyvisible --name '^Velyn$' 2>/dev/null); do
    width="$(xdotool getwindowgeometry --shell "$id" | sed -n 's/^WIDTH=//p')"
    if [ "${width:-0}" -gt 100 ]; then window="$id"; break; fi
  done
  [ -n "$window" ] && break
  sleep 0.1
done
[ -n "$window" ] || fail "no program window within ${limit} s"
snap splash

# The splash leaves at most 3 s after it appears.
sleep 4
snap welcome

# Points in the window's coordinates. The form's column starts at the same place in both languages; the
# English hero text is one line longer, which moves the form down by 11 px, so each point lies inside its
# control in both.
click() { xdotool mousemove --window "$window" "$1" "$2" click 1; sleep 0.4; }
if [ "$language" = en ]; then
  click 521 39   # the language pill
  snap language-menu
  click 554 122  # "English"
  snap welcome-english
fi
click 337 352
xdotool type --delay 15 "demo@velyn.example"
click 337 438
xdotool type --delay 15 "velyn-demo"
snap filled
click 337 555  # Continue
snap signing-in

profiles="$home/data/Velyn/profiles"
for _ in $(seq 200); do
  compgen -G "$profiles/*.yaml" >/dev/null && break
  sleep 0.1
done
compgen -G "$profiles/*.yaml" >/dev/null || fail "no profile stored in $profiles within 20 s"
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
pixel="$(import -window root -crop "1x1+$((x + 32))+$((y + 400))" -depth 8 txt:- | grep -o '#[0-9A-F]\{6\}' | head -n1)"
case "$pixel" in
  '#1A1F29' | '#FAFBFD') ;;
  *) fail "the window's left edge is $pixel, not the home shell's side bar" ;;
esac
echo "PASSED ($language): the home shell is shown and $(basename "$(ls "$profiles"/*.yaml)") is the one profile."
