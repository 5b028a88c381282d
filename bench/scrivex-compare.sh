#!/bin/sh
# Two or more builds of scrivex on the same documents, their runs taken in
# turn so that each sees the same load of the machine: per build and run,
# the fastest wall time of N rounds (a sync before each run), and, where
# valgrind is installed and --ir is given, the instructions of one run
# (which no load changes).
#
#   bench/scrivex-compare.sh [--rounds N] [--ir] DOCS SCRIVEX...
#
# DOCS holds doc.txt and doc-itrans.txt (scrivex_bench --documents DOCS).
# The runs: phonetic, --utf8 and itrans, each to a file in DOCS and to
# /dev/null. Prints one line per run and build.
set -eu

rounds=9
ir=no
while [ $# -gt 0 ]; do
  case $1 in
    --rounds) rounds=$2; shift 2 ;;
    --ir) ir=yes; shift ;;
    *) break ;;
  esac
done
[ $# -ge 2 ] || { echo "usage: $0 [--rounds N] [--ir] DOCS SCRIVEX..." >&2; exit 2; }
docs=$1
shift
out=$docs/compare.out
times=$(mktemp)
trap 'rm -f "$times" "$out"' EXIT

now() { date +%s.%N; }

for run in phonetic utf8 itrans; do
  case $run in
    phonetic) args="$docs/doc.txt" ;;
    utf8) args="--utf8 $docs/doc.txt" ;;
    itrans) args="--scheme itrans $docs/doc-itrans.txt" ;;
  esac
  input=${args##* }
  size=$(wc -c < "$input")
  for target in file null; do
    [ $target = file ] && dest=$out || dest=/dev/null
    : > "$times"
    i=0
    while [ $i -lt "$rounds" ]; do
      for scrivex in "$@"; do
        sync
        start=$(now)
        # shellcheck disable=SC2086
        "$scrivex" $args "$dest"
        end=$(now)
        echo "$scrivex $start $end" >> "$times"
        [ $target = file ] && rm -f "$out"
      done
      i=$((i + 1))
    done
    for scrivex in "$@"; do
      awk -v s="$scrivex" -v size="$size" -v run="$run" -v target="$target" '
        $1 == s { t = $3 - $2; if (best == "" || t < best) best = t }
        END { printf "%-9s %-5s %6.1f MB/s (%.3f s)  %s\n", run, target, size / 1e6 / best, best, s }
      ' "$times"
    done
  done
  if [ $ir = yes ] && command -v valgrind > /dev/null; then
    for scrivex in "$@"; do
      # shellcheck disable=SC2086
      count=$(valgrind --tool=cachegrind --cache-sim=no --cachegrind-out-file=/dev/null \
                "$scrivex" $args /dev/null 2>&1 | sed -n 's/.*I *refs: *//p')
      printf '%-9s instructions %s  %s\n' "$run" "$count" "$scrivex"
    done
  fi
done
