#!/usr/bin/env bash
# Runs every test binary of a build folder whole, each in one process, several binaries at a time.
# ctest runs every test in a process of its own; only a whole run shows faults that appear when tests
# share a process (work of one test outliving it into the next, process-wide state left behind).
# Usage: run-test-binaries.sh <build folder> [jobs]
set -uo pipefail
build="${1:?build folder}"
jobs="${2:-$(nproc)}"
logs="$build/whole-runs"
rm -rf "$logs"
mkdir -p "$logs"
mapfile -t binaries < <(find "$build/tests" -maxdepth 2 -type f -name 'test_*' -perm -u+x | sort)
if [ ${#binaries[@]} -eq 0 ]; then
  echo "no test binaries under $build/tests" >&2
  exit 1
fi
export QT_QPA_PLATFORM=offscreen
run_one() {
  local binary="$1" logs="$2"
  local name log status
  name="$(basename "$binary")"
  log="$logs/$name.log"
  local started=$SECONDS
  # Through a pipe: tests that stand in for a full disk lower the process's file-size limit, which would
  # also cut off a log file the binary wrote itself.
  "$binary" --gtest_brief=1 2>&1 | cat >"$log"
  status=${PIPESTATUS[0]}
  if [ $status -eq 0 ] && grep -qE '^(==[0-9]+==ERROR|SUMMARY: (Address|UndefinedBehavior|Leak)Sanitizer)|runtime error:' "$log"; then
    status=99
  fi
  if [ $status -eq 0 ]; then
    echo "passed  $name ($((SECONDS - started)) s)"
  else
    echo "FAILED  $name (status $status, $((SECONDS - started)) s), log: $log"
  fi
  return $status
}
export -f run_one
printf '%s\n' "${binaries[@]}" | xargs -P "$jobs" -I{} bash -c 'run_one "$@"' _ {} "$logs"
status=$?
if [ $status -ne 0 ]; then
  for log in "$logs"/*.log; do
    if grep -qE '^\[  FAILED  \]|==[0-9]+==ERROR|runtime error:|Segmentation|Aborted' "$log"; then
      echo "==== $log"
      grep -nE -A40 '^\[  FAILED  \]|==[0-9]+==ERROR|runtime error:' "$log" | head -150
    fi
  done
  echo "whole test binaries: failures (logs in $logs)" >&2
  exit 1
fi
echo "whole test binaries: all passed"
