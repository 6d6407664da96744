#!/usr/bin/env bash
# How little a program waiting for a key costs: runs vpcdemo headless,
# waiting for a key that never comes, for a while (default 10 s), and
# reports its CPU use and how often it woke up. Targets: under 0.5% of one
# core, about 20 wake-ups a second at most.
#
#   bench/idle_cpu.sh [BUILD_DIR] [SECONDS]
set -euo pipefail
build=${1:-"$(dirname "$0")/../build"}
seconds=${2:-10}
demo="$build/tools/vpcdemo/vpcdemo"
[ -x "$demo" ] || { echo "no $demo: build the vpcdemo target first" >&2; exit 1; }

VPC_SCREEN=none "$demo" </dev/null >/dev/null 2>&1 &
pid=$!
trap 'kill "$pid" 2>/dev/null || true' EXIT
sleep 1  # past start-up

# /proc/PID/schedstat: nanoseconds on the CPU, nanoseconds waiting to run,
# time slices run. A wake-up from poll is a voluntary context switch.
cpu_ns() { awk '{print $1}' "/proc/$pid/schedstat"; }
wakeups() { awk '/^voluntary_ctxt_switches/ {print $2}' "/proc/$pid/status"; }

c0=$(cpu_ns); w0=$(wakeups); s0=$(date +%s.%N)
sleep "$seconds"
c1=$(cpu_ns); w1=$(wakeups); s1=$(date +%s.%N)

awk -v c="$((c1 - c0))" -v w="$((w1 - w0))" -v s0="$s0" -v s1="$s1" '
  BEGIN {
    elapsed = s1 - s0
    printf "idle for %.1f s: CPU %.3f%% of one core (target < 0.5%%), %.1f wake-ups/s (target <= 20)\n",
           elapsed, 100 * c / 1e9 / elapsed, w / elapsed
  }'
