#!/usr/bin/env bash
# Checks `make run` the way a script starts it: no terminal, /dev/null as standard input, no display.
# It passes when the stand-in backend answers the program's version check (no "Connection refused" in the
# log), SIGINT to the program ends the run with status 0, and the stand-in backend is gone after it.
#
# Settings (environment): RUN_BUILD_DIR, RUN_PORT (default 18480), BUILD_TYPE, JOBS as for `make run`;
# CHECK_LIMIT, the seconds the build and start may take (default 900).
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(realpath -m "${RUN_BUILD_DIR:-$root/build-run}")"
limit="${CHECK_LIMIT:-900}"
log="$(mktemp /tmp/velyn-run-check.XXXXXX.log)"

fail() {
  echo "FAILED: $*" >&2
  echo "The run's log: $log" >&2
  exit 1
}

# In a session of its own, so that its processes can be told apart from any other run on this machine.
(
  cd "$root"
  unset DISPLAY WAYLAND_DISPLAY
  export QT_QPA_PLATFORM=offscreen RUN_BUILD_DIR="$build"
  exec setsid make run
) </dev/null >"$log" 2>&1 &
run=$!
on_exit() {
  # A failed check leaves nothing running: SIGTERM reaches the script, which ends the program and backend.
  if kill -0 "$run" 2>/dev/null; then
    script="$(ps -o pid=,args= -s "$run" 2>/dev/null | awk '$3 ~ /run-stand-ins\.sh$/ { print $1; exit }')"
    [ -z "$script" ] || kill -TERM "$script" 2>/dev/null || true
    wait "$run" 2>/dev/null || true
  fi
}
trap on_exit EXIT

# The process in the run's session whose command line starts with the given path.
pid_of() {
  ps -o pid=,args= -s "$run" 2>/dev/null | awk -v path="$1" '$2 == path { print $1; exit }'
}

deadline=$((SECONDS + limit))
until grep -q "^backend: GET /api/client/app-version" "$log"; do
  kill -0 "$run" 2>/dev/null || fail "the run ended before the program asked for the version"
  grep -q "checkAppVersionConfig failed" "$log" && fail "the version check failed: $(grep -m1 'checkAppVersionConfig failed' "$log")"
  [ "$SECONDS" -lt "$deadline" ] || fail "no version check reached the backend within $limit s"
  sleep 0.5
done
program="$(pid_of "$build/runner/Velyn")"
backend="$(pid_of "$build/tools/fake-backend/velyn-fake-backend")"
[ -n "$program" ] || fail "the program is not running"
[ -n "$backend" ] || fail "the stand-in backend is not running"

kill -INT "$program"
status=0
for _ in $(seq 120); do
  kill -0 "$run" 2>/dev/null || break
  sleep 0.5
done
kill -0 "$run" 2>/dev/null && fail "the run did not end within 60 s of SIGINT to the program"
wait "$run" || status=$?

grep -q "Connection refused" "$log" && fail "a backend call was refused: $(grep -m1 'Connection refused' "$log")"
grep -q "checkAppVersionConfig failed" "$log" && fail "the version check failed"
[ "$status" -eq 0 ] || fail "make run ended with status $status"
grep -q "^The program ended with status 0\.$" "$log" || fail "the program did not end with status 0"
kill -0 "$backend" 2>/dev/null && fail "the stand-in backend (pid $backend) is still running"
echo "passed: the backend answered the version check, the program ended with status 0, the backend is gone"
echo "The run's log: $log"
