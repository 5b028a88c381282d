#!/bin/sh
# Builds every benchmark of the project in a Release tree and runs each one,
# printing its figures (the tables that BENCHMARKS.md keeps).
#
#   bench/run-all.sh [BUILD_DIR]        default: build-bench beside bench/
#
# Environment: SESSION_RUNS (default 15) repeats of the session benchmark;
# PRESENTER_ARGS extra Google Benchmark options for presenter_bench;
# SCRIVEX_BENCH_ARGS options for scrivex_bench (default: its own defaults).
# A benchmark whose requirements were not found at configure time (Google
# Benchmark, libvterm, m17n) is not built, and the script says so.
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-bench}
generator=
if command -v ninja >/dev/null 2>&1; then generator="-G Ninja"; fi

if [ ! -f "$build/CMakeCache.txt" ]; then
  # shellcheck disable=SC2086
  cmake -S "$root" -B "$build" $generator -DCMAKE_BUILD_TYPE=Release >/dev/null
else
  cmake -S "$root" -B "$build" >/dev/null
fi

# Every bench/<name>_bench.cpp, built where this configuration has its target.
wanted=$(for f in "$root"/bench/*_bench.cpp; do basename "$f" .cpp; done)
available=$(cmake --build "$build" --target help | sed -n 's/^\([a-z_]*_bench\)[: ].*/\1/p')
targets=
for t in $wanted; do
  if printf '%s\n' "$available" | grep -qx "$t"; then
    targets="$targets $t"
  else
    echo "run-all: $t is not configured here (its libraries were not found); skipped"
  fi
done
[ -n "$targets" ] || { echo "run-all: no benchmark to build" >&2; exit 1; }
# shellcheck disable=SC2086
cmake --build "$build" --target $targets

echo
echo "machine: $(nproc) cores, $(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n 1)," \
  "$(awk '/MemTotal/ {printf "%.0f GiB", $2 / 1048576}' /proc/meminfo)," \
  "load $(cut -d' ' -f1-3 /proc/loadavg)"
echo "build: $build ($(sed -n 's/^CMAKE_BUILD_TYPE:[A-Z]*=//p' "$build/CMakeCache.txt"))"

status=0
for t in $targets; do
  echo
  echo "=== $t"
  case $t in
    presenter_bench)
      # shellcheck disable=SC2086
      "$build/bench/presenter_bench" ${PRESENTER_ARGS:-} || status=1 ;;
    session_bench)
      "$build/bench/session_bench" --runs "${SESSION_RUNS:-15}" || status=1 ;;
    scrivex_bench)
      # shellcheck disable=SC2086
      "$build/bench/scrivex_bench" ${SCRIVEX_BENCH_ARGS:-} || status=1 ;;
    *)
      "$build/bench/$t" || status=1 ;;
  esac
done
exit $status
