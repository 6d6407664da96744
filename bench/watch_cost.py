#!/usr/bin/env python3
"""What serving the local console on a watch socket (VPC_WATCH) costs a door.

  - An idle door (glyphrack run locally, headless, waiting in its line
    editor): CPU and wake-ups a
    second without the setting (the floor), with it and nobody attached
    (target: equal), and with one watcher attached and reading (target:
    within 2x of the floor).
  - The wall delivered to a telnet caller paced at 38400 bps (the real
    glyphrack, as bench/remote_call.py runs it): its time on the wire with
    a watcher attached from the start, against the same without the
    setting (target: within 1%); and with a watcher that never reads.

Each figure is the median of REPEATS runs (interleaved, so that a change
in the machine's load falls on all of them alike), the floor beside it. The
wall's time on the wire can vary from run to run by more than 1% (by where
the door's waits fall against the machine's timer): it is run WALL_REPEATS
times each way, and the fastest run of each is given beside the medians.

    bench/watch_cost.py [BUILD_DIR] [IDLE_SECONDS] [REPEATS] [WALL_REPEATS]
"""
import os
import select
import shutil
import socket
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import remote_call  # noqa: E402  (the caller's side of a paced wall)
from bench_node import connected_caller, cpu_and_wakeups, strip_telnet, write_node_files  # noqa: E402

BUILD = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "build")
IDLE_SECONDS = float(sys.argv[2]) if len(sys.argv) > 2 else 5.0
REPEATS = int(sys.argv[3]) if len(sys.argv) > 3 else 7
WALL_REPEATS = int(sys.argv[4]) if len(sys.argv) > 4 else 21
DEMO = os.path.abspath(os.path.join(BUILD, "tools", "vpcdemo", "vpcdemo"))
DOOR = os.path.abspath(os.path.join(BUILD, "wall", "glyphrack"))
SETTLE_SECONDS = 0.5  # past start-up before an idle door is measured


def wait_for_socket(path, limit=10.0):
    until = time.monotonic() + limit
    while not os.path.exists(path):
        if time.monotonic() > until:
            raise TimeoutError(path)
        time.sleep(0.0005)


class Watcher:
    """Reads whatever the door sends and throws it away."""

    def __init__(self, path):
        wait_for_socket(path)
        self.sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.sock.connect(path)
        self.bytes = 0

    def drain(self):
        try:
            data = self.sock.recv(65536, socket.MSG_DONTWAIT)
        except BlockingIOError:
            return
        self.bytes += len(data)

    def close(self):
        self.sock.close()


def idle_run(mode):
    """mode: 'plain', 'unwatched' or 'watched'. CPU % of a core, wake-ups/s."""
    folder = tempfile.mkdtemp(prefix="glywatch")
    path = os.path.join(folder, "node1")
    env = {"VPC_SCREEN": "none"}
    if mode != "plain":
        env["VPC_WATCH"] = path
    door = subprocess.Popen([DOOR], env=env, cwd=folder, stdin=subprocess.DEVNULL,
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    watcher = Watcher(path) if mode == "watched" else None
    time.sleep(SETTLE_SECONDS)
    if watcher:
        watcher.drain()
    c0, w0 = cpu_and_wakeups(door.pid)
    t0 = time.monotonic()
    until = t0 + IDLE_SECONDS
    while time.monotonic() < until:
        if watcher:
            select.select([watcher.sock], [], [], until - time.monotonic())
            watcher.drain()
        else:
            time.sleep(until - time.monotonic())
    c1, w1 = cpu_and_wakeups(door.pid)
    t1 = time.monotonic()
    door.kill()
    door.wait()
    if watcher:
        watcher.close()
    shutil.rmtree(folder, ignore_errors=True)
    elapsed = t1 - t0
    return 100.0 * (c1 - c0) / 1e9 / elapsed, (w1 - w0) / elapsed


def wall_on_the_wire(watched, reading=True):
    """Seconds from the wall's first byte at the caller to its prompt; the
    watcher, when there is one, reads all it is sent or nothing at all."""
    folder = tempfile.mkdtemp(prefix="glywatch")
    write_node_files(folder, fossil=False)  # the UART driver
    path = os.path.join(folder, "node1")
    caller, door_end = connected_caller()
    caller.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
    fd = door_end.fileno()
    env = {"PCEXPRESS": folder, "VPC_COM1": f"fd:{fd}", "VPC_SCREEN": "none",
           "VPC_UART_PACING": "on"}
    if watched:
        env["VPC_WATCH"] = path
    door = subprocess.Popen([DOOR, "-N1"], env=env, cwd=folder, pass_fds=(fd,),
                            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL)
    door_end.close()
    # The socket is made before the program starts; a watcher that connects
    # then is taken in at the program's first wait.
    watcher = Watcher(path) if watched else None
    state, seen = [0], b""
    first = last = None
    until = time.monotonic() + 30
    while remote_call.FIELD_END not in seen:
        if time.monotonic() > until:
            raise TimeoutError("the wall's prompt")
        reads = [caller] + ([watcher.sock] if watcher and reading else [])
        ready, _, _ = select.select(reads, [], [], 0.05)
        if watcher and watcher.sock in ready:
            watcher.drain()
        if caller in ready:
            data = caller.recv(65536)
            if not data:
                raise EOFError("the door hung up")
            now = time.monotonic()
            first = first or now
            last = now
            seen += strip_telnet(data, state)
    watched_bytes = watcher.bytes if watcher else 0
    caller.close()
    door.wait(10)
    if watcher:
        watcher.close()
    return last - first, len(seen), watched_bytes


def median(values):
    return statistics.median(values)


def against(value, floor, form):
    """The value as a multiple of its floor; a door that idles without
    waking at all has a floor of 0, where only the difference tells."""
    if floor > 0:
        return f"{value / floor:.2f}x the floor {form % floor}"
    return f"the floor {form % floor}, {form % (value - floor)} more"


def main():
    for program in (DEMO, DOOR):
        if not os.access(program, os.X_OK):
            sys.exit(f"no {program}: build it first")
    runs = {"plain": [], "unwatched": [], "watched": []}
    for _ in range(REPEATS):
        for mode in runs:
            runs[mode].append(idle_run(mode))
    floor_cpu = median([r[0] for r in runs["plain"]])
    floor_wake = median([r[1] for r in runs["plain"]])
    print(f"idle door, {REPEATS} runs of {IDLE_SECONDS:.0f} s each, medians:")
    print(f"  without VPC_WATCH (floor): CPU {floor_cpu:.4f}% of one core, {floor_wake:.2f} wake-ups/s")
    for mode, target in (("unwatched", "equal"), ("watched", "within 2x")):
        cpu = median([r[0] for r in runs[mode]])
        wake = median([r[1] for r in runs[mode]])
        print(f"  {mode:9s}: CPU {cpu:.4f}% ({against(cpu, floor_cpu, '%.4f%%')}), "
              f"{wake:.2f} wake-ups/s ({against(wake, floor_wake, '%.2f')}) (target: {target})")

    plain, watched, stalled = [], [], []
    size = watched_bytes = 0
    for _ in range(WALL_REPEATS):
        seconds, size, _ = wall_on_the_wire(False)
        plain.append(seconds)
        seconds, size, watched_bytes = wall_on_the_wire(True)
        watched.append(seconds)
        seconds, size, _ = wall_on_the_wire(True, reading=False)
        stalled.append(seconds)
    line_time = size * remote_call.BITS_PER_CHARACTER / remote_call.LINE_BPS
    print(f"the wall paced at {remote_call.LINE_BPS} bps ({size} bytes, {line_time * 1000:.1f} ms of "
          f"line time), {WALL_REPEATS} runs each way:")
    for what, runs, target in (("a watcher attached", watched, " (target: within 1%)"),
                               ("a watcher that never reads", stalled, "")):
        for pick_name, pick in (("median", median), ("fastest", min)):
            floor, value = pick(plain), pick(runs)
            print(f"  {pick_name:7s} with {what}: {value * 1000:.1f} ms on the wire, "
                  f"{100 * (value - floor) / floor:+.2f}% of the floor {floor * 1000:.1f} ms "
                  f"without VPC_WATCH{target}")
    print(f"  the reading watcher got {watched_bytes} bytes of the screen")


if __name__ == "__main__":
    main()
