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

press "push button" ".*(续费|Renew).*"
see "push button" "去支付|Pay.*" 10
snap purchase-page
e2e_dump_tree purchase-page
before="$(subscriptions)"
press "push button" "去支付|Pay.*"
snap waiting-for-payment
wait_until 5 saw "POST /api/client/order" || fail "no order was created"
# The order number holds a slash: it must travel as one percent-encoded path segment.
wait_until 20 saw "GET /api/client/order/V2026%2F0001" || fail "the order was not checked under its encoded number"
refreshed() { [ "$(subscriptions)" -gt "$before" ]; }
wait_until 30 refreshed || fail "the subscription was not refreshed after the order was paid"
unseen "push button" "去支付|Pay.*" 10
snap paid-and-closed

press "page tab" "邀请.*|Invit.*"
see "push button" ".*(提现|Withdraw).*" 10
e2e_dump_tree invitation
snap invitation
press "push button" ".*(提现|Withdraw).*"
type_into text "收款账号" "TXyz-demo-address"
e2e_dump_tree withdrawal-dialog
snap withdrawal-dialog
press "push button" "提交|确认.*|Submit|Confirm"
wait_until 10 saw "POST /api/client/invite/withdraw" || fail "no withdrawal request reached the backend"
snap withdrawal-submitted
echo "PASSED: the purchase page created an order, checked it under its encoded number and closed once it was paid, with the subscription refreshed; a withdrawal reached the backend."
