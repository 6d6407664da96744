#!/usr/bin/env bash
# Builds and runs every test: the normal build, then the ASan + UBSan build.
# A failing test fails the run. Only the tests named in scripts/flaky-tests.txt
# get a second and third try, and each retry is printed, so that a flaky test
# shows in every log until it is fixed.
# First it installs the Debian packages they need (as root) or names them.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install_packages.sh build test bench
jobs=$(nproc 2>/dev/null || echo 4)
flaky_list=scripts/flaky-tests.txt
tries=3

# The list's test names: every line but blank ones and '#' comments.
flaky=()
while IFS= read -r line; do
  line="${line#"${line%%[![:space:]]*}"}"
  line="${line%"${line##*[![:space:]]}"}"
  [[ -z "$line" || "$line" == \#* ]] && continue
  flaky+=("$line")
done <"$flaky_list"

is_flaky() {
  local name
  for name in "${flaky[@]}"; do [[ "$name" == "$1" ]] && return 0; done
  return 1
}

# The tests that failed in the preset's last run.
last_failed() {
  ctest --preset "$1" --rerun-failed -N | sed -n 's/^ *Test *#[0-9]*: //p'
}

retried=()
for preset in default sanitize; do
  echo "== $preset build"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  echo "== $preset tests"
  try=1
  only_failed=()
  until ctest --preset "$preset" -j "$jobs" "${only_failed[@]}"; do
    mapfile -t failed < <(last_failed "$preset")
    if [ "${#failed[@]}" -eq 0 ]; then
      echo "== $preset: ctest failed without naming a failed test" >&2
      exit 1
    fi
    for name in "${failed[@]}"; do
      if ! is_flaky "$name"; then
        echo "== $preset: $name failed; it is not in $flaky_list, so no retry" >&2
        exit 1
      fi
    done
    if [ "$try" -ge "$tries" ]; then
      echo "== $preset: still failing after $tries tries: ${failed[*]}" >&2
      exit 1
    fi
    try=$((try + 1))
    only_failed=(--rerun-failed)
    for name in "${failed[@]}"; do
      echo "== $preset: RETRY $try of $tries for $name (listed in $flaky_list)"
      retried+=("$preset: $name")
    done
  done
done

if [ "${#retried[@]}" -gt 0 ]; then
  echo "== tests that needed a retry:"
  printf '   %s\n' "${retried[@]}"
fi
echo "== every test passed"
