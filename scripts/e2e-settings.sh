#!/usr/bin/env bash
# End to end for the settings in a real window, as `make run` starts the program (stand-in backend, core and
# macOS tools) on a virtual display: sign in; add a route rule (it reaches the configuration the program
# writes for the core); change the mixed port in the core settings and the outbound mode on the dashboard,
# then connect: the stand-in Mac's record shows the system proxy on the new port and the configuration the
# new mode; switch the language to English and back. A screenshot of every step.
#
# Usage: scripts/e2e-settings.sh [screenshot folder]   (default build-run/e2e-settings)
# Settings (environment): RUN_BUILD_DIR, RUN_PORT, BUILD_TYPE, JOBS as for `make run`; E2E_LIMIT.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
shots="$(realpath -m "${1:-${RUN_BUILD_DIR:-$root/build-run}/e2e-settings}")"
source "$root/scripts/e2e-lib.sh"

config="" # the configuration the program writes for the core
in_config() { grep -q -- "$1" "$config"; }

e2e_start_signed_in
config="$home/data/Velyn/config.yaml"

# Points in the window's coordinates (680 × 580, the side-bar layout).
settings_tab=(32 215)
dashboard_tab=(32 95)
route_rules_tile=(370 200)
add_rule=(639 214)
rule_field=(340 449)
direct_button=(340 533)
general_config_tile=(370 510)
port_row=(340 383)
port_field=(340 289)
port_submit=(462 353)
back=(27 28)
global_mode=(470 270)
connect_button=(615 515)
language_tile=(370 296) # with the settings scrolled to their end
english=(85 477)
chinese=(100 529)

click "${settings_tab[@]}"
sleep 1
snap settings

click "${route_rules_tile[@]}"
sleep 1
click "${add_rule[@]}"
sleep 1
click "${rule_field[@]}"
xdotool type --delay 15 "example.org"
snap route-rule-typed
click "${direct_button[@]}"
sleep 1
snap route-rule-added
wait_until 10 in_config "DOMAIN-SUFFIX,example.org,DIRECT" || fail "the route rule is not in $config"
xdotool key Escape
sleep 1

click "${general_config_tile[@]}"
sleep 1.5
click "${port_row[@]}"
sleep 1.5
xdotool mousemove --window "$window" "${port_field[@]}" click --repeat 3 1
xdotool key ctrl+a
xdotool type --delay 15 "7891"
snap port-dialog
click "${port_submit[@]}"
sleep 1.5
snap port-changed
click "${back[@]}"
sleep 1

click "${dashboard_tab[@]}"
sleep 1.5
click "${global_mode[@]}"
sleep 1
click "${connect_button[@]}"
wait_until 15 e2e_web_proxy_port_is 7891 || fail "the system proxy is not on port 7891 after connecting"
wait_until 5 in_config '^mode: "global"' || fail "the configuration is not in global mode"
in_config '^mixed-port: 7891' || fail "the configuration's mixed port is not 7891"
sleep 2
snap connected-global-7891

click "${settings_tab[@]}"
sleep 1
xdotool mousemove --window "$window" 370 400
for _ in $(seq 20); do xdotool click 5; done
sleep 1
click "${language_tile[@]}"
sleep 1
click "${english[@]}"
sleep 2
snap english
click "${language_tile[@]}"
sleep 1
click "${chinese[@]}"
sleep 2
snap chinese-again
echo "PASSED: a route rule, the mixed port and the outbound mode reach the core's configuration and the system proxy; English and back."
