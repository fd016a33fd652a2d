#!/usr/bin/env bash
# Runs the Jet fuzz target for a bounded time from a corpus seeded with the sample databases and
# the Jet writer's output. Fails on any crash, leak or hang (libFuzzer's exit status).
#   run-fuzz.sh FUZZER SAMPLES WORKDIR [SECONDS] [MKRESOURCES] [LIBFUZZER-OPTION...]
# Options after the fifth argument go to libFuzzer as they are (-jobs=4 -workers=4, say).
set -euo pipefail
fuzzer=$1 samples=$2 work=$3 seconds=${4:-60} mkresources=${5:-}
shift $(($# < 5 ? $# : 5))
here=$(cd "$(dirname "$0")" && pwd)
rm -rf "$work" && mkdir -p "$work/corpus" "$work/seeds" "$work/artifacts"

# A trailer after a database's whole pages steers the target (see JetFuzz.cpp): the query's
# number, the chunk plan, then the password's length and the password.
trailer() { # QUERY PLAN PASSWORD
  printf "\\$(printf %03o "$1")\\$(printf %03o "$2")\\$(printf %03o "${#3}")%s" "$3"
}

if [ -d "$samples" ]; then
  for sample in "$samples"/*.mdb; do
    [ -e "$sample" ] && cp "$sample" "$work/seeds/"
  done
  if [ -e "$samples/V2000_with-password.mdb" ]; then
    { cat "$samples/V2000_with-password.mdb"; trailer 7 0 password; } >"$work/seeds/pw-sample.mdb"
  fi
fi
# Small databases made by the Jet writer, when it is built: the background step's table with
# values kept in the row, on one page and chained over two, a Null, and one with a password.
if [ -n "$mkresources" ] && [ -x "$mkresources" ]; then
  head -c 300 /dev/urandom >"$work/v300"
  head -c 3000 /dev/urandom >"$work/v3000"
  head -c 6000 /dev/urandom >"$work/v6000"
  printf 'fuzzpass' >"$work/password"
  "$mkresources" "$work/writer.rc" BG800:1:"$work/v300" BG1024:1:"$work/v6000" \
    BG640:2:"$work/v3000" BGNULL:1:null >/dev/null
  cp "$work/writer.rc" "$work/seeds/writer.rc"
  "$mkresources" "$work/writer-pw.rc" --password-file "$work/password" \
    BG800:1:"$work/v3000" >/dev/null
  { cat "$work/writer-pw.rc"; trailer 0 0 fuzzpass; } >"$work/seeds/writer-pw.rc"
  # The same table under other queries and chunk plans: a LIKE, a refused meta statement, and
  # free query text.
  { cat "$work/writer.rc"; trailer 2 1 ""; } >"$work/seeds/writer-like.rc"
  { cat "$work/writer.rc"; trailer 13 0 ""; } >"$work/seeds/writer-meta.rc"
  { cat "$work/writer.rc"; trailer 255 2 ""; printf "select * from Images where ParamName>'a'"; } \
    >"$work/seeds/writer-text.rc"
fi
# libmdb's own error-path leaks are suppressed by name, which needs full allocation stacks.
export LSAN_OPTIONS="suppressions=$here/libmdb-leaks.supp:fast_unwind_on_malloc=0"
# Inputs stay small: the writer's databases are 14 pages; larger samples are read cut short.
exec "$fuzzer" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 -max_len=135168 \
  -dict="$here/jet.dict" -print_final_stats=1 -close_fd_mask=1 \
  -artifact_prefix="$work/artifacts/" "$@" "$work/corpus" "$work/seeds"
