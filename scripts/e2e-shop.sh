#!/usr/bin/env bash
# End to end for the purchase and invitation pages in a real window, as `make run` starts the program
# (stand-in backend, core and macOS tools) on a virtual display: sign in; the subscription card's renew link
# opens the purchase page; pay for the preselected plan (no browser here, so the page says it cannot open
# one and waits); the stand-in backend reports the order paid after a few checks and the page closes with
# the subscription refreshed; then a withdrawal from the invitation tab. A screenshot of every step.
#
# Usage: scripts/e2e-shop.sh [screenshot folder]   (default build-run/e2e-shop)
# Settings (environment): RUN_BUILD_DIR, RUN_PORT, BUILD_TYPE, JOBS as for `make run`; E2E_LIMIT.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
shots="$(realpath -m "${1:-${RUN_BUILD_DIR:-$root/build-run}/e2e-shop}")"
source "$root/scripts/e2e-lib.sh"

saw() { grep -q -- "^backend: $1" "$log"; }
subscriptions() { grep -c '^backend: GET /sub/' "$log" || true; }

e2e_start_signed_in

# Points in the window's coordinates (680 × 580, the side-bar layout).
renew=(350 450)        # the subscription card of the dashboard's information strip
pay=(525 543)
invitation_tab=(32 150)
withdraw=(607 418)
account_field=(340 348)
submit=(453 414)

click "${renew[@]}"
sleep 2
snap purchase-page
before="$(subscriptions)"
click "${pay[@]}"
sleep 1.5
snap waiting-for-payment
saw "POST /api/client/order" || fail "no order was created"
# The order number holds a slash: it must travel as one percent-encoded path segment.
wait_until 20 saw "GET /api/client/order/V2026%2F0001" || fail "the order was not checked under its encoded number"
wait_until 30 bash -c "[ \"\$(grep -c '^backend: GET /sub/' '$log')\" -gt $before ]" ||
  fail "the subscription was not refreshed after the order was paid"
sleep 2
snap paid-and-closed

click "${invitation_tab[@]}"
sleep 2
snap invitation
click "${withdraw[@]}"
sleep 1.5
click "${account_field[@]}"
xdotool type --delay 15 "TXyz-demo-address"
snap withdrawal-dialog
click "${submit[@]}"
wait_until 10 saw "POST /api/client/invite/withdraw" || fail "no withdrawal request reached the backend"
sleep 1
snap withdrawal-submitted
echo "PASSED: a plan bought and paid with the subscription refreshed, and a withdrawal requested."
