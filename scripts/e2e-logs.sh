#!/usr/bin/env bash
# End to end for the connections, requests and logs pages in a real window, as `make run` starts the
# program (stand-in backend, core and macOS tools) on a virtual display, driven through its accessibility
# tree: sign in and connect; hold three connections open through the core's mixed port; the connections
# page lists the three, closes one (two left, its socket closed), then all (none left, every socket closed);
# five requests through the proxy are listed on the requests page; the core's log is switched on, and its
# lines name the account's session token, e-mail and subscription address (as the stand-in backend gives
# them); the logs page exports its lines through the save dialog into a file that holds those lines and
# the program's own, with none of the three values in it. A screenshot of every step.
#
# Usage: scripts/e2e-logs.sh [screenshot folder]   (default build-run/e2e-logs)
# Settings (environment): RUN_BUILD_DIR, RUN_PORT, BUILD_TYPE, JOBS as for `make run`; E2E_LIMIT.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
shots="$(realpath -m "${1:-${RUN_BUILD_DIR:-$root/build-run}/e2e-logs}")"
source "$root/scripts/e2e-lib.sh"
port="${RUN_PORT:-18480}"

e2e_start_signed_in
press "push button" "$connect_idle"
wait_until 15 e2e_proxy_is on || fail "the proxy did not start"
mixed_port="$(python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["proxies"]["Wi-Fi"]["web"]["port"])' "$machine/state.json")"

# Three tunnels through the core's mixed port to the stand-in backend, held open until the core closes them;
# the holder says how many the other side has closed.
python3 - "$mixed_port" "$port" >"$work/tunnels.log" 2>&1 <<'PY' &
import select, socket, sys, time
proxy, target = int(sys.argv[1]), sys.argv[2]
held = []
for _ in range(3):
    s = socket.create_connection(("127.0.0.1", proxy))
    s.sendall(f"CONNECT 127.0.0.1:{target} HTTP/1.1\r\nHost: 127.0.0.1:{target}\r\n\r\n".encode())
    s.recv(128)
    held.append(s)
print("held", flush=True)
closed = 0
end = time.monotonic() + 120
while held and time.monotonic() < end:
    readable, _, _ = select.select(held, [], [], 0.2)
    for s in readable:
        if not s.recv(4096):
            held.remove(s)
            closed += 1
            print(f"closed {closed}", flush=True)
PY
tunnels=$!
trap 'ended=$?; kill $tunnels 2>/dev/null || true; e2e_stop "$ended"' EXIT
wait_until 10 grep -q held "$work/tunnels.log" || fail "no tunnel through the mixed port $mixed_port"
sockets_closed() { grep -q "^closed $1\$" "$work/tunnels.log"; }
tunnel_rows() { atspi names "list item" | grep -c "127.0.0.1:$port" || true; }
rows_are() { [ "$(tunnel_rows)" -eq "$1" ]; }

press "page tab" "$settings_tab"
press "push button" "连接|Connections"
see panel "连接|Connections"
wait_until 10 rows_are 3 || fail "the connections page lists $(tunnel_rows) of the three held connections"
e2e_dump_tree connections
snap connections

rows="$(atspi names "list item")"
first="$(grep -m1 "127.0.0.1:$port" <<<"$rows")"
atspi act "list item" "$(regex_quote "$first")" close || fail "the row \"$first\" has no close action"
wait_until 10 rows_are 2 || fail "the connections page lists $(tunnel_rows) connections after one was closed, expected 2"
wait_until 10 sockets_closed 1 || fail "the closed connection's socket is still open"
sockets_closed 2 && fail "closing one connection closed more than one socket"
snap one-closed

press "push button" "关闭全部连接|Close all connections"
wait_until 10 rows_are 0 || fail "the connections page lists $(tunnel_rows) connections after closing all"
wait_until 10 sockets_closed 3 || fail "not every held socket was closed: $(tail -n1 "$work/tunnels.log")"
snap all-closed
press "push button" "返回|Back"

# The requests already listed (the tunnels'), then five more through the proxy.
request_rows() { atspi names "list item" | grep -c "127.0.0.1:$port" || true; }
press "push button" "请求|Requests"
see panel "请求|Requests"
sleep 1
listed_before="$(request_rows)"
press "push button" "返回|Back"
for _ in $(seq 5); do
  curl -s -o /dev/null -x "http://127.0.0.1:$mixed_port" "http://127.0.0.1:$port/api/client/app-version" || true
done
press "push button" "请求|Requests"
see panel "请求|Requests"
requests_listed() { [ "$(request_rows)" -ge "$((listed_before + 5))" ]; }
wait_until 10 requests_listed ||
  fail "the requests page lists $(request_rows) requests, $listed_before before the five requests were sent"
e2e_dump_tree requests
snap requests
press "push button" "返回|Back"

# The account's secrets as the stand-in backend gives them: the session token of a sign-in and the
# subscription address of the account's client information.
email="demo@velyn.example"
backend_json() { python3 -c 'import json, sys; print(eval(sys.argv[1], {"j": json.load(sys.stdin)}))' "$1"; }
token="$(curl -sS --max-time 10 -H 'Content-Type: application/json' \
  -d "{\"email\": \"$email\", \"password\": \"velyn-demo\"}" "http://127.0.0.1:$port/api/client/login" |
  backend_json 'j["token"]')" || fail "the stand-in backend gave no session token"
subscription="$(curl -sS --max-time 10 -H "Authorization: Bearer $token" "http://127.0.0.1:$port/api/client/me" |
  backend_json 'j["sub"]["url"]')" || fail "the stand-in backend gave no subscription address"
# The core's log names them, as a core's log names the addresses and accounts it works with; each line
# has a marker that no redaction touches.
core_scenario "$(python3 - "$token" "$email" "$subscription" "$port" <<'PY'
import json, sys
token, email, subscription, port = sys.argv[1:5]
print(json.dumps({"logLines": [
    f"[Provider] seeded line 1: pulled {subscription} (200)",
    f"[HTTP] seeded line 2: GET http://127.0.0.1:{port}/api/client/me?token={token}",
    f"[HTTP] seeded line 3: Authorization: Bearer {token}",
    f"[Account] seeded line 4: session of {email} (\"{email}\")",
]}))
PY
)"
press "push button" "应用程序|Application"
e2e_dump_tree application-settings
press "check box" "日志捕获|Logcat"
wait_until 10 grep -q '"method": *"startLog"' "$core_record" || fail "switching the core's log on sent no startLog"
snap logcat-on
press "push button" "返回|Back"

press "push button" "诊断日志|Diagnostic logs|Logs"
see panel ".*(日志|Logs).*"
snap logs
press "push button" "导出日志|Export logs"
see "push button" "Save|保存" 10
snap save-dialog
press "push button" "Save|保存"
exported_log() { find "$home" -maxdepth 2 -name 'Velyn_*.log' | grep -q .; }
wait_until 10 exported_log || fail "no exported log under $home ($(grep '导出日志\|cannot save' "$log" | tail -n1))"
snap exported
exported="$(find "$home" -maxdepth 2 -name 'Velyn_*.log' | head -n1)"
[ -s "$exported" ] || fail "the exported log $exported is empty"
grep -q '\[APP\]' "$exported" || fail "the exported log holds none of the program's lines"
for n in 1 2 3 4; do
  grep -q "seeded line $n:" "$exported" || fail "the exported log lacks the core's line \"seeded line $n\""
done
for secret in "$token" "$email" "$subscription" "${subscription##*/}"; do
  ! grep -qF -- "$secret" "$exported" || fail "the exported log holds \"$secret\": $(grep -F -- "$secret" "$exported" | head -n1)"
done
if grep -Eq '(token|password|secret)=[^<&[:space:]]' "$exported"; then
  fail "the exported log holds a secret in the clear"
fi
echo "exported: $exported ($(wc -l <"$exported") lines)"
echo "PASSED: the connections page listed the three held connections, then two with one socket closed, then none with all three closed; the requests page listed the five requests; the logs were exported through the save dialog with the core's lines and the program's, and without the session token, the e-mail or the subscription address."
