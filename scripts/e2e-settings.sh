#!/usr/bin/env bash
# End to end for the settings in a real window, as `make run` starts the program (stand-in backend, core and
# macOS tools) on a virtual display: sign in; add a route rule (it reaches the configuration the program
# writes for the core); change the mixed port in the core settings and the outbound mode on the dashboard,
# then connect: the stand-in Mac's record shows the system proxy on the new port, the configuration and the
# stand-in core's record of what it runs show the new port, mode and rule, and a request through the new
# port is answered by the core's proxy; switch the language to English and back. A screenshot of every step.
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

press "page tab" "$settings_tab"
snap settings

press "push button" "路由规则|Route rules"
press "push button" "添加规则|Add rule"
type_into text "域名或 IP|Domain or IP" "example.org"
snap route-rule-typed
press "push button" "直连|Direct"
wait_until 10 in_config "DOMAIN-SUFFIX,example.org,DIRECT" || fail "the route rule is not in $config"
see any ".*example.org.*" 5
snap route-rule-added
atspi act dialog ".*" close || fail "the route rules page does not close"

press "push button" "通用配置|General.*"
press "push button" "(端口|Port) .*"
e2e_dump_tree port-dialog
snap port-dialog
type_into text "混合端口|Mixed port" "7891"
press "push button" "提交|Submit"
see "push button" "(端口|Port) 7891" 5
snap port-changed
press "push button" "返回|Back"

press "page tab" "$home_tab"
press "radio button" "全局模式|Global.*"
press "push button" "$connect_idle"
wait_until 15 e2e_web_proxy_port_is 7891 || fail "the system proxy is not on port 7891 after connecting"
wait_until 5 in_config '^mode: "global"' || fail "the configuration is not in global mode"
in_config '^mixed-port: 7891' || fail "the configuration's mixed port is not 7891"
# What the core runs, not only what the program wrote: the stand-in core's record of what it applied.
wait_until 10 core_state_is 's["applied"]["mixed-port"]' 7891 ||
  fail "the stand-in core runs the mixed port $(core_state 's["applied"]["mixed-port"]'), not 7891"
wait_until 5 core_state_is 's["applied"]["mode"]' global ||
  fail "the stand-in core runs the mode $(core_state 's["applied"]["mode"]'), not global"
core_state_is '"DOMAIN-SUFFIX,example.org,DIRECT" in s["applied"]["rules"]' true ||
  fail "the route rule is not among the rules the stand-in core runs: $(core_state 's["applied"]["rules"][:5]')"
# A request through the new mixed port is answered by the stand-in core's proxy: in the run's network of
# loopback alone, only it answers this address (as the internet would).
answer="$(curl -sS --max-time 10 -x http://127.0.0.1:7891 http://ip-api.com/json 2>&1)" ||
  fail "no answer through the mixed port 7891: $answer"
case "$answer" in *203.0.113.7*) ;; *) fail "the answer through the mixed port 7891 is not the core's: $answer" ;; esac
snap connected-global-7891
e2e_dump_tree dashboard-global

press "page tab" "$settings_tab"
press "push button" "语言|Language"
e2e_dump_tree language-picker
press "radio button" "英语|English"
see "page tab" "Settings" 5
snap english
press "push button" "Language"
e2e_dump_tree language-picker-en
press "radio button" "Chinese|中文"
see "page tab" "设置" 5
snap chinese-again
echo "PASSED: a route rule reached the core's configuration, the rules the core runs and the rules page; the mixed port 7891 reached the port row, the configuration, the core (a request through it answered) and the system proxy; global mode reached the configuration and the core; the tabs read in English, then in Chinese again."
