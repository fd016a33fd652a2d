#!/usr/bin/env bash
# Reads a 32,767,999-byte value three ways in one run and prints the ratios:
#   rcdump (the data layer, 999 bytes then 1000-byte chunks) against plain 1000-byte reads of
#   the same bytes from a file (goal: at most 2.0), and against `mdb-export -b raw` of the
#   table (goal: at most 0.5); and rcdump's peak memory above its baseline, the same program
#   reading a 2,500-byte value from the same database (goal: at most 8 MB).
# usage: rcdump_ratio.sh RCDUMP MKRESOURCES [RUNS]
set -euo pipefail
rcdump=$1 mkresources=$2 runs=${3:-5}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

head -c 32767999 /dev/urandom >big.bin
head -c 2500 /dev/urandom >small.bin
printf 'benchpass' >password
"$mkresources" res.rc --password-file password BG1024:1:big.bin BG800:1:small.bin
big_query="Select * FROM Images WHERE ParamName='BG1024' and ParamType=1"
small_query="Select * FROM Images WHERE ParamName='BG800' and ParamType=1"

run_rcdump() { "$rcdump" res.rc "$1" ParamValue <password >out.bin; }
run_plain() { dd if=big.bin of=out.bin bs=1000 status=none; }
run_export() { mdb-export -b raw res.rc Images >out.bin; }

# Median wall time in seconds over $runs runs; the first run warms the page cache.
median_seconds() {
  local times=() start end
  "$@"
  for ((i = 0; i < runs; i++)); do
    start=$(date +%s%N)
    "$@"
    end=$(date +%s%N)
    times+=($((end - start)))
  done
  printf '%s\n' "${times[@]}" | sort -n | awk '{a[NR]=$1} END {printf "%.4f", a[int((NR+1)/2)]/1e9}'
}

peak_kb() { /usr/bin/time -f %M "$@" 2>&1 >/dev/null <password | tail -1; }

run_rcdump "$big_query"
cmp -s out.bin big.bin || { echo "rcdump did not give the value's bytes" >&2; exit 1; }

rcdump_s=$(median_seconds run_rcdump "$big_query")
plain_s=$(median_seconds run_plain)
export_s=$(median_seconds run_export)
big_kb=$(peak_kb "$rcdump" res.rc "$big_query" ParamValue)
base_kb=$(peak_kb "$rcdump" res.rc "$small_query" ParamValue)

awk -v r="$rcdump_s" -v p="$plain_s" -v e="$export_s" -v big="$big_kb" -v base="$base_kb" 'BEGIN {
  printf "rcdump                  %8.4f s\n", r
  printf "dd bs=1000              %8.4f s\n", p
  printf "mdb-export -b raw       %8.4f s\n", e
  printf "rcdump / plain reads    %8.2f   (goal <= 2.0)\n", r / p
  printf "rcdump / mdb-export     %8.2f   (goal <= 0.5)\n", r / e
  printf "rcdump peak memory      %8.1f MB, baseline %.1f MB, above baseline %.1f MB (goal <= 8)\n",
         big / 1024, base / 1024, (big - base) / 1024
}'
