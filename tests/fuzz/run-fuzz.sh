#!/usr/bin/env bash
# Runs the Jet fuzz target for a bounded time from a corpus seeded with the sample databases.
# Fails on any crash, leak or hang (libFuzzer's exit status).
set -euo pipefail
fuzzer=$1 samples=$2 work=$3 seconds=${4:-60}
rm -rf "$work" && mkdir -p "$work/corpus" "$work/seeds" "$work/artifacts"
if [ -d "$samples" ]; then
  cp "$samples"/*.mdb "$work/seeds/" 2>/dev/null || true
fi
# Databases made by the Jet writer, when it is built: the background step's table, with values
# kept in the row, on one page and chained over several, and one with a password.
mkresources=${5:-}
if [ -n "$mkresources" ] && [ -x "$mkresources" ]; then
  head -c 300 /dev/urandom >"$work/v300"
  head -c 3000 /dev/urandom >"$work/v3000"
  head -c 20000 /dev/urandom >"$work/v20000"
  printf 'fuzzpass' >"$work/password"
  "$mkresources" "$work/seeds/writer.rc" BG800:1:"$work/v300" BG1024:1:"$work/v20000" \
    BG640:2:"$work/v3000" BGNULL:1:null >/dev/null
  "$mkresources" "$work/seeds/writer-pw.rc" --password-file "$work/password" \
    BG800:1:"$work/v3000" >/dev/null
fi
# libmdb's own error-path leaks are suppressed by name, which needs full allocation stacks.
export LSAN_OPTIONS="suppressions=$(dirname "$0")/libmdb-leaks.supp:fast_unwind_on_malloc=0"
exec "$fuzzer" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 -max_len=1300000 \
  -print_final_stats=1 -close_fd_mask=1 -artifact_prefix="$work/artifacts/" "$work/corpus" "$work/seeds"
