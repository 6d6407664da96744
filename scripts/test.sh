#!/usr/bin/env bash
# Builds and runs every test: the normal build, then the ASan + UBSan build.
# First it installs the Debian packages they need (as root) or names them.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install_packages.sh build test bench
jobs=$(nproc 2>/dev/null || echo 4)
for preset in default sanitize; do
  echo "== $preset build"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  echo "== $preset tests"
  # Several tests run real processes, sockets and terminals against the clock;
  # one that fails under a fully loaded machine gets a second and third try.
  ctest --preset "$preset" -j "$jobs" --repeat until-pass:3
done
