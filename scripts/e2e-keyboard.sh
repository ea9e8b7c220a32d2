#!/usr/bin/env bash
# End to end with the keyboard alone, in a real window as `make run` starts the program (stand-in backend,
# core and macOS tools) on a virtual display: every step is a key the user presses (xdotool, no
# accessibility action); the tree is only read, as a screen reader tells its user where the focus is.
# Sign in; connect (the stand-in Mac's record shows the system proxy set); open the node selector, move to
# another node with the arrow keys and pick it with Return (the stand-in core is told; the selector closes
# and the focus is back on the node card); opened again, the tree shows the node selected, and Escape
# closes it with the focus back on the node card; switch to global mode (the
# core runs it, the tree shows it checked); disconnect (the record shows the proxy off).
#
# Usage: scripts/e2e-keyboard.sh [screenshot folder]   (default build-run/e2e-keyboard)
# Settings (environment): RUN_BUILD_DIR, RUN_PORT, BUILD_TYPE, JOBS as for `make run`; E2E_LIMIT.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
shots="$(realpath -m "${1:-${RUN_BUILD_DIR:-$root/build-run}/e2e-keyboard}")"
source "$root/scripts/e2e-lib.sh"

# A key (or keys) to the window that has the keyboard focus, then a moment for the program to act.
key() { xdotool key --clearmodifiers "$@"; sleep "$(awk "BEGIN { print 0.3 * $scale }")"; }
# The object with the keyboard focus, as ROLE: "NAME"; the innermost when a list and its row both tell it.
focused() { atspi focused | tail -n1; }
focus_is() { focused | grep -Eqx "$1: \"($2)\""; }
# Presses Tab until an object of that role and name (a regular expression) has the focus.
tab_to() {
  local _
  for _ in $(seq 60); do
    focus_is "$1" "$2" && return 0
    key Tab
  done
  fail "Tab never reached a $1 named \"$2\"; the focus is on $(focused)"
}
# The states the tree gives an object of that role and name, as the dump prints them.
states_of() { atspi dump | grep -E "^ *$1: \"($2)\"" | head -n1 | sed -nE 's/.*\[([^]]*)\]$/\1/p'; }
has_state() { case ",$(states_of "$1" "$2")," in *",$3,"*) return 0 ;; *) return 1 ;; esac; }

e2e_display
e2e_start
e2e_wait_window
see "push button" "$sign_in_button" 20
xdotool windowactivate --sync "$window" 2>/dev/null || xdotool windowfocus --sync "$window"
snap welcome

# Sign in: the fields by Tab, the text typed, Continue by Return.
tab_to text "EMAIL|邮箱"
xdotool type --delay 20 "demo@velyn.example"
tab_to "password text" "PASSWORD|密码"
xdotool type --delay 20 "velyn-demo"
tab_to "push button" "$sign_in_button"
key Return
e2e_wait_profile
see "push button" "$connect_idle" 20
snap signed-in

# Connect.
tab_to "push button" "$connect_idle"
key Return
wait_until 15 e2e_proxy_is on || fail "the system proxy is not on after Return on the connect button"
snap connected

# The node selector: opened from the node card, a node picked by arrows and Return.
node_card=".*(自动|Auto|点击选择节点|Tap to select node).*"
see "push button" "$node_card" 15
tab_to "push button" "$node_card"
card="$(focused)"
key Return
see dialog "选择节点|Select node"
tab_to "list item" ".*"
start="$(focused)"
picked=""
for _ in $(seq 8); do
  key Down
  now="$(focused)"
  name="$(sed -E 's/^list item: "(.*)"$/\1/; s/ ([0-9]+ms|待测速|检测中|检测失败)$//' <<<"$now")"
  case "$name" in
    自动选择最快节点* | Auto*) continue ;;
  esac
  case "$card" in *"$name"*) continue ;; esac
  picked="$name"
  break
done
[ -n "$picked" ] || fail "the arrow keys reached no node other than the one in use (from $start, now $(focused))"
e2e_dump_tree node-selector-by-keys
changes_before="$(core_commands changeProxy proxy-name "$picked")"
picked_reached_core() { [ "$(core_commands changeProxy proxy-name "$picked")" -gt "$changes_before" ]; }
key Return
wait_until 10 picked_reached_core || fail "Return on \"$picked\" sent no changeProxy to the stand-in core"
wait_until 5 core_state_is "any(v == '$picked' for v in s['applied']['selected'].values())" true ||
  fail "the stand-in core does not run \"$picked\": $(core_state 's["applied"]["selected"]')"
snap node-picked

# The pick closes the selector and the focus is back on the node card, which names the picked node.
unseen dialog "选择节点|Select node" 10
wait_until 5 focus_is "push button" ".*$(regex_quote "$picked").*" ||
  fail "after the pick the focus is on $(focused), not on the node card naming \"$picked\""
# Opened again by Return: the picked node is the selected row; Escape closes it, back on the node card.
key Return
see dialog "选择节点|Select node"
wait_until 5 has_state "list item" "$(regex_quote "$picked")( .*)?" selected ||
  fail "the tree does not show \"$picked\" selected: $(states_of "list item" "$(regex_quote "$picked")( .*)?")"
e2e_dump_tree node-selector-again
key Escape
unseen dialog "选择节点|Select node" 10
wait_until 5 focus_is "push button" ".*$(regex_quote "$picked").*" ||
  fail "after Escape the focus is on $(focused), not on the node card naming \"$picked\""
snap selector-closed

# Global mode: the mode card's choices by arrows, picked with Space.
tab_to "radio button" "规则模式|Rule.*|全局模式|Global.*"
for _ in 1 2; do
  focus_is "radio button" "全局模式|Global.*" && break
  key Right
done
focus_is "radio button" "全局模式|Global.*" || fail "the arrow keys did not reach global mode; the focus is on $(focused)"
key space
wait_until 10 core_state_is 's["applied"]["mode"]' global ||
  fail "the stand-in core runs the mode $(core_state 's["applied"]["mode"]'), not global"
wait_until 5 has_state "radio button" "全局模式|Global.*" checked || fail "the tree does not show global mode checked"
e2e_dump_tree global-by-keys
snap global

# Disconnect.
tab_to "push button" "$connect_active"
key Return
wait_until 10 e2e_proxy_is off || fail "the system proxy is still on after Return on the connect button"
see "push button" "$connect_idle"
snap disconnected
echo "PASSED: with the keyboard alone: signed in, connected (system proxy on), \"$picked\" picked by arrows and Return (the core runs it, the tree shows it selected), Escape back on the node card, global mode by arrows and Space (the core runs it, the tree shows it checked), disconnected (system proxy off)."
