#!/usr/bin/env bash
# What the door costs while it waits in its line editor and nobody types:
# its CPU share and its wake-ups a second (voluntary context switches, from
# /proc/PID/status; CPU from /proc/PID/schedstat), medians of repeated
# windows of SECONDS each (well inside the 120 s before the inactivity
# warning), for
#  - the door run locally (headless, no caller);
#  - the door serving a telnet caller who is connected and idle (loopback
#    TCP, the socket passed open, as a BBS passes it);
# beside the floor, measured the same way in the same run: a process that
# waits in poll(2) on a socket with nothing to do.
# Goal: at most 2 wake-ups a second and under 0.01 % of one core.
#
#   bench/idle_cpu.sh [BUILD_DIR] [SECONDS] [RUNS]
set -euo pipefail
build=$(realpath "${1:-"$(dirname "$0")/../build"}")
seconds=${2:-10}
runs=${3:-5}
door="$build/wall/glyphrack"
[ -x "$door" ] || { echo "no $door: build the glyphrack target first" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

PYTHONPATH="$(cd "$(dirname "$0")" && pwd)" python3 - "$door" "$seconds" "$runs" "$work" <<'EOF'
import os, select, socket, statistics, subprocess, sys, time
from bench_node import clean_env, connected_caller, cpu_and_wakeups, write_node_files

DOOR, SECONDS, RUNS, WORK = sys.argv[1], float(sys.argv[2]), int(sys.argv[3]), sys.argv[4]
FIELD_END = b"\x1b[1D" * 73  # the caller's line editor field drawn
SETTLE_SECONDS = 1.0  # past the start, the wall shown


def sample(pid):
    cpu_ns, switches = cpu_and_wakeups(pid)
    return cpu_ns, switches, time.monotonic()


def measure(pid):
    """CPU share in % of one core and wake-ups a second over one window."""
    c0, w0, t0 = sample(pid)
    time.sleep(SECONDS)
    c1, w1, t1 = sample(pid)
    return 100 * (c1 - c0) / 1e9 / (t1 - t0), (w1 - w0) / (t1 - t0)


def local_door():
    folder = os.path.join(WORK, "local")
    os.makedirs(folder, exist_ok=True)
    child = subprocess.Popen([DOOR], env=clean_env(VPC_SCREEN="none"), cwd=folder,
                             stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                             stderr=subprocess.DEVNULL)
    time.sleep(SETTLE_SECONDS)
    try:
        return measure(child.pid)
    finally:
        child.kill()
        child.wait()


def telnet_door():
    folder = os.path.join(WORK, "node")
    os.makedirs(folder, exist_ok=True)
    write_node_files(folder)
    caller, door_end = connected_caller()
    fd = door_end.fileno()
    env = clean_env(PCEXPRESS=folder, VPC_COM1=f"fd:{fd}", VPC_SCREEN="none")
    child = subprocess.Popen([DOOR, "-N1"], env=env, cwd=folder, pass_fds=(fd,),
                             stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                             stderr=subprocess.DEVNULL)
    door_end.close()
    seen, until = b"", time.monotonic() + 10
    while FIELD_END not in seen and time.monotonic() < until:
        if select.select([caller], [], [], 0.5)[0]:
            seen += caller.recv(65536)
    if FIELD_END not in seen:
        sys.exit("the telnet caller never got the line editor")
    time.sleep(SETTLE_SECONDS)
    try:
        return measure(child.pid)
    finally:
        caller.close()
        child.kill()
        child.wait()


def floor():
    a, b = socket.socketpair()
    child = subprocess.Popen(
        [sys.executable, "-c",
         "import select; p = select.poll(); p.register(3, select.POLLIN); p.poll()"],
        pass_fds=(b.fileno(),), stdin=subprocess.DEVNULL)
    time.sleep(SETTLE_SECONDS)
    try:
        return measure(child.pid)
    finally:
        child.kill()
        child.wait()
        a.close()
        b.close()


def medians(fn):
    results = [fn() for _ in range(RUNS)]
    return statistics.median(r[0] for r in results), statistics.median(r[1] for r in results)


base_cpu, base_wake = medians(floor)
print(f"medians of {RUNS} windows of {SECONDS:.0f} s; floor (a process blocked in poll): "
      f"CPU {base_cpu:.5f}% of one core, {base_wake:.2f} wake-ups/s")
for name, fn in (("the door locally, in its line editor", local_door),
                 ("the door with an idle telnet caller, in its line editor", telnet_door)):
    cpu, wake = medians(fn)
    print(f"{name}: CPU {cpu:.5f}% of one core (goal < 0.01%), {wake:.2f} wake-ups/s (goal <= 2)")
EOF
