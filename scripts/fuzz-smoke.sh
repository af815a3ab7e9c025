#!/usr/bin/env bash
# Runs every fuzz target built in $1 for a bounded number of inputs, starting from
# its seed corpus (tests/fuzz/corpus/<target>), so that CI catches regressions.
# For a sustained run: build/fuzz/tests/fuzz/<target> -max_total_time=600 <corpus dir>
set -euo pipefail
build=$1
root=$(cd "$(dirname "$0")/.." && pwd)
runs=${QM_FUZZ_RUNS:-20000}
seconds=${QM_FUZZ_SECONDS:-60}  # per target, whichever limit comes first
status=0
for target in "$build"/tests/fuzz/fuzz_*; do
  [ -x "$target" ] || continue
  name=$(basename "$target")
  seeds="$root/tests/fuzz/corpus/$name"
  work=$(mktemp -d)
  [ -d "$seeds" ] && cp -r "$seeds"/. "$work"/ 2>/dev/null || true
  limit=$seconds
  # Decoders whose inputs may each expand to megabytes: fewer inputs in CI.
  case "$name" in fuzz_bzip2|fuzz_ppmd) limit=$(( seconds < 20 ? seconds : 20 )) ;; esac
  echo "fuzz: $name (up to $runs runs or $limit s)"
  if ! "$target" -runs="$runs" -max_total_time="$limit" -max_len=65536 -rss_limit_mb=2048 "$work" >"$work.log" 2>&1; then
    tail -40 "$work.log"
    status=1
  fi
  rm -rf "$work" "$work.log"
done
exit $status
