#!/usr/bin/env bash
# End to end in a real window: the account's subscription is a document of nested YAML aliases (an anchor
# holding nine aliases to the one before, nine levels deep: billions of nodes once expanded). Signing in,
# the core refuses it as it reads it; the sign-in form shows the catalogue's text that the subscription
# could not be read, no profile is stored, and the form can be used again. The core's own words are in the
# program's log. A screenshot of every step.
#
# It prints what it measured: the seconds from pressing Continue to the message being shown, and the CPU
# seconds the program's main thread used meanwhile (a figure, not a condition of passing).
#
# Usage: scripts/e2e-unreadable-subscription.sh [screenshot folder]
#   (default build-run/e2e-unreadable-subscription)
# Settings (environment): RUN_BUILD_DIR, RUN_PORT, BUILD_TYPE, JOBS as for `make run`; E2E_LIMIT.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
shots="$(realpath -m "${1:-${RUN_BUILD_DIR:-$root/build-run}/e2e-unreadable-subscription}")"
source "$root/scripts/e2e-lib.sh"

# The subscription: a usable profile with the nested aliases after it.
subscription="$work/nested-aliases.yaml"
{
  printf 'mixed-port: 7890\nproxies:\n  - {name: n1, type: ss, server: 127.0.0.1, port: 8388, cipher: aes-128-gcm, password: x}\n'
  printf 'proxy-groups:\n  - {name: Proxy, type: select, proxies: [n1]}\nrules:\n  - MATCH,Proxy\n'
  printf 'a0: &a0 "lol"\n'
  for level in 1 2 3 4 5 6 7 8 9; do
    printf 'a%d: &a%d [*a%d' "$level" "$level" "$((level - 1))"
    for _ in 2 3 4 5 6 7 8 9; do printf ', *a%d' "$((level - 1))"; done
    printf ']\n'
  done
} >"$subscription"
export RUN_SUBSCRIPTION="$subscription"

# The catalogue's text in the language the program starts in (Chinese) and in English.
unreadable=".*(订阅内容无法读取，未被使用|The subscription could not be read, so it was not used).*"

# CPU ticks (user and system) of the program's main thread.
main_thread_ticks() { awk '{print $14 + $15}' "/proc/$program/task/$program/stat"; }

e2e_display
e2e_start
e2e_wait_window
see "push button" "$sign_in_button" 20
e2e_fill_sign_in
snap filled

ticks_before="$(main_thread_ticks)"
started="$(date +%s%N)"
e2e_continue
see any "$unreadable" 60
shown="$(date +%s%N)"
ticks_after="$(main_thread_ticks)"
snap unreadable
grep -q "^backend: GET /sub/" "$log" || fail "the backend saw no subscription download"
grep -q "excessive aliasing" "$log" || fail "the core's words are not in the program's log"
profiles="$home/data/Velyn/profiles"
! compgen -G "$profiles/*.yaml" >/dev/null || fail "a profile was stored: $(ls "$profiles")"
# The form is still there to sign in again.
see "push button" "$sign_in_button" 10

hertz="$(getconf CLK_TCK)"
# The time includes the press's own pause (0.4 s) and the accessibility look that found the message.
echo "measured: the message was shown $(awk -v ns="$((shown - started))" 'BEGIN { printf "%.2f", ns / 1e9 }') s" \
  "after Continue; the main thread used $(awk -v t="$((ticks_after - ticks_before))" -v hz="$hertz" \
    'BEGIN { printf "%.2f", t / hz }') s of CPU meanwhile"
echo "PASSED: a subscription of nested aliases was refused with the catalogue's text, no profile was stored," \
  "and the core's words are in the log."
