#!/usr/bin/env bash
# Builds the whole fuzz preset (clang, ASan + UBSan: the libFuzzer targets
# and every library and test with them, so that what clang alone warns
# about fails here) and runs each fuzz target for a while: FUZZ_SECONDS each
# (default 20). Crashes and leaks fail the run.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${FUZZ_SECONDS:-20}
jobs=$(nproc 2>/dev/null || echo 4)
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$jobs"
shopt -s nullglob
status=0
for target in build-fuzz/fuzz/fuzz_*; do
  [ -x "$target" ] || continue
  name=$(basename "$target")
  corpus="build-fuzz/corpus/$name"
  mkdir -p "$corpus"
  echo "== $name (${seconds}s)"
  if ! "$target" -max_total_time="$seconds" -max_len=4096 -print_final_stats=0 "$corpus" \
      >"build-fuzz/$name.log" 2>&1; then
    echo "$name failed; see build-fuzz/$name.log"
    tail -40 "build-fuzz/$name.log"
    status=1
  fi
done
exit $status
