#!/usr/bin/env bash
# Runs the Jet fuzz target for a bounded time from a corpus seeded with the sample databases.
# Fails on any crash, leak or hang (libFuzzer's exit status).
set -euo pipefail
fuzzer=$1 samples=$2 work=$3 seconds=${4:-60}
rm -rf "$work" && mkdir -p "$work/corpus" "$work/seeds" "$work/artifacts"
if [ -d "$samples" ]; then
  cp "$samples"/*.mdb "$work/seeds/" 2>/dev/null || true
fi
# Files made by the Jet writer, when it has been built.
for extra in "${@:5}"; do [ -f "$extra" ] && cp "$extra" "$work/seeds/"; done
exec "$fuzzer" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 -max_len=1300000 \
  -print_final_stats=1 -close_fd_mask=1 -artifact_prefix="$work/artifacts/" "$work/corpus" "$work/seeds"
