#!/usr/bin/env bash
# What a cold build of every target costs: configures a fresh build folder, builds everything with ccache
# off, and prints the build steps, the compiler CPU seconds (user + system of the whole build, every
# compiler, moc and linker process included), the wall time and the heaviest units by their own CPU time.
# Usage: build-cost.sh [-s source tree] [-j jobs] [-b build folder] [-t build type] [-- extra cmake options]
# Compare two trees on one machine by running both at once with the same -j: contention from other work
# stretches the wall time far more than the CPU seconds.
set -euo pipefail

source_dir="$(cd "$(dirname "$0")/.." && pwd)"
jobs=4
build_dir=""
build_type=RelWithDebInfo
while [ $# -gt 0 ]; do
  case "$1" in
    -s) source_dir="$(cd "$2" && pwd)"; shift 2 ;;
    -j) jobs="$2"; shift 2 ;;
    -b) build_dir="$2"; shift 2 ;;
    -t) build_type="$2"; shift 2 ;;
    --) shift; break ;;
    -h|--help) sed -n '2,7p' "$0"; exit 0 ;;
    *) echo "unknown option: $1" >&2; exit 2 ;;
  esac
done
build_dir="${build_dir:-$source_dir/build-cost}"
rm -rf "$build_dir"
mkdir -p "$build_dir"
build_dir="$(cd "$build_dir" && pwd)"

# Every compile goes through a launcher that runs the compiler itself (no cache) and notes the unit's own
# CPU time. The project looks for ccache by name, so the launcher stands in for it on the PATH.
launcher_dir="$build_dir/.cost-launcher"
unit_times="$build_dir/unit-cpu.txt"
mkdir -p "$launcher_dir"
cat >"$launcher_dir/ccache" <<EOF
#!/usr/bin/env bash
out=unknown
prev=""
for arg in "\$@"; do
  if [ "\$prev" = "-o" ]; then out="\$arg"; fi
  prev="\$arg"
done
exec /usr/bin/time -a -o "$unit_times" -f "%U %S \$out" "\$@"
EOF
chmod +x "$launcher_dir/ccache"
: >"$unit_times"

export CCACHE_DISABLE=1
export PATH="$launcher_dir:$PATH"

cmake -S "$source_dir" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE="$build_type" "$@" >"$build_dir/configure.log"

started=$(date +%s.%N)
/usr/bin/time -o "$build_dir/build-time.txt" -f "%U %S %e" \
  cmake --build "$build_dir" -j "$jobs" >"$build_dir/build.log" 2>&1 || {
  echo "build failed; see $build_dir/build.log" >&2
  tail -n 30 "$build_dir/build.log" >&2
  exit 1
}
ended=$(date +%s.%N)
read -r user sys _ <"$build_dir/build-time.txt"
# Ninja numbers its steps "[done/total]"; the last line holds the total.
steps="$(grep -oE '^\[[0-9]+/[0-9]+\]' "$build_dir/build.log" | tail -n 1 | sed -E 's/.*\/([0-9]+)\]/\1/')"

echo "source:         $source_dir"
echo "build folder:   $build_dir (-j $jobs, $build_type)"
echo "build steps:    $steps"
printf 'compiler CPU:   %.0f s (user %.0f s + system %.0f s)\n' "$(echo "$user + $sys" | bc)" "$user" "$sys"
printf 'wall time:      %.0f s\n' "$(echo "$ended - $started" | bc)"
units=$(wc -l <"$unit_times")
printf 'compiled units: %d, their CPU %.0f s\n' "$units" \
  "$(awk '{ s += $1 + $2 } END { print s + 0 }' "$unit_times")"
echo "heaviest units (CPU s, user + system):"
awk -v root="$build_dir/" '{ f = $3; sub(root, "", f); printf "%8.1f  %s\n", $1 + $2, f }' "$unit_times" \
  | sort -rn | head -n 10
