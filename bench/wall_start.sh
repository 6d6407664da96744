#!/usr/bin/env bash
# How fast the door starts, from the exec, medians of repeated runs:
#  - exec to the wall on the sysop's screen (a pty, as a terminal), on the
#    real clock: the delay calibration counts through one tick (54.9 ms),
#    so the floor is one tick plus the machine's bare boot;
#  - the same on a clock 100 times as fast (the tick's 54.9 ms become
#    0.55 ms): everything else of the start, beside its floor, the bare boot
#    (vpcdemo: the machine boots, draws a box and waits for a key);
#  - a telnet caller's first byte of the wall and the whole wall after the
#    door's exec, on the real clock (loopback TCP, the socket passed open);
#  - the peak memory (resident set) of one visit.
# Goal: exec to the wall within one tick plus 3 times the bare boot, on the
# screen and at the caller.
#
#   bench/wall_start.sh [BUILD_DIR] [RUNS]
set -euo pipefail
build=$(realpath "${1:-"$(dirname "$0")/../build"}")
runs=${2:-21}
door="$build/wall/glyphrack"
demo="$build/tools/vpcdemo/vpcdemo"
for program in "$door" "$demo"; do
  [ -x "$program" ] || { echo "no $program: build it first" >&2; exit 1; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

PYTHONPATH="$(cd "$(dirname "$0")" && pwd)" python3 - "$door" "$demo" "$runs" "$work" <<'EOF'
import fcntl, os, pty, select, socket, statistics, struct, subprocess, sys, termios, time
from bench_node import clean_env, connected_caller, strip_telnet, write_node_files

DOOR, DEMO, RUNS, WORK = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4]
TICK_MS = 65536 / 1193182 * 1000
FIELD_END = b"\x1b[1D" * 73  # the caller's line editor field drawn


def to_screen(program, marks, env):
    """Milliseconds from the exec until every mark has been painted, in order."""
    master, slave = pty.openpty()
    fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
    folder = os.path.join(WORK, "tty")
    os.makedirs(folder, exist_ok=True)
    start = time.perf_counter()
    child = subprocess.Popen([program], stdin=slave, stdout=slave, stderr=subprocess.DEVNULL,
                             env=env, cwd=folder)
    os.close(slave)
    seen, at, found = b"", None, 0
    deadline = start + 10
    while at is None and time.perf_counter() < deadline:
        ready, _, _ = select.select([master], [], [], 0.5)
        if not ready:
            continue
        try:
            seen += os.read(master, 65536)
        except OSError:  # the program ended: nothing more comes
            break
        while found < len(marks) and marks[found] in seen:
            seen = seen[seen.index(marks[found]) + len(marks[found]):]
            found += 1
        if found == len(marks):
            at = time.perf_counter()
    child.kill()
    child.wait()
    os.close(master)
    if at is None:
        sys.exit(f"{program}: the screen never showed {marks} (status {child.returncode}, {seen[-200:]!r})")
    return (at - start) * 1000


def to_caller(paced):
    """Milliseconds from the exec to the wall's first byte and to its end; its bytes."""
    folder = os.path.join(WORK, "node")
    os.makedirs(folder, exist_ok=True)
    write_node_files(folder)
    caller, door_end = connected_caller()
    fd = door_end.fileno()
    env = clean_env(PCEXPRESS=folder, VPC_COM1=f"fd:{fd}", VPC_SCREEN="none",
                    VPC_UART_PACING="on" if paced else "off")
    start = time.perf_counter()
    child = subprocess.Popen([DOOR, "-N1"], env=env, cwd=folder, pass_fds=(fd,),
                             stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                             stderr=subprocess.DEVNULL)
    door_end.close()
    state, seen, first, last = [0], b"", None, None
    deadline = start + 10
    while last is None and time.perf_counter() < deadline:
        ready, _, _ = select.select([caller], [], [], 0.5)
        if not ready:
            continue
        data = caller.recv(65536)
        if not data:
            break
        now = time.perf_counter()
        text = strip_telnet(data, state)
        if text and first is None:
            first = now
        seen += text
        if FIELD_END in seen:
            last = now
    caller.close()
    child.wait(10)
    if last is None:
        sys.exit("the caller never got the wall")
    return (first - start) * 1000, (last - start) * 1000, len(seen)


WALL = [b"tWIGmOTH", b">"]  # the wall's header, then the prompt below it
BOX = [b" vpcdemo "]


def median_of(fn):
    return statistics.median(fn() for _ in range(RUNS))


bare = median_of(lambda: to_screen(DEMO, BOX, clean_env()))
fast = median_of(lambda: to_screen(DOOR, WALL, clean_env(VPC_CLOCK="2027-01-03T12:00:00,x100")))
real = median_of(lambda: to_screen(DOOR, WALL, clean_env()))
paced = [to_caller(True) for _ in range(RUNS)]
unpaced = [to_caller(False) for _ in range(RUNS)]
first = statistics.median(c[0] for c in paced)
whole = statistics.median(c[1] for c in paced)
first_unpaced = statistics.median(c[0] for c in unpaced)
whole_unpaced = statistics.median(c[1] for c in unpaced)
wall_bytes = paced[0][2]
goal = TICK_MS + 3 * bare

print(f"medians of {RUNS} runs; floor: the bare boot (vpcdemo to its box on the screen) "
      f"{bare:.2f} ms, one tick {TICK_MS:.1f} ms")
print(f"exec to the wall on the screen, real clock: {real:.1f} ms "
      f"(one tick + {(real - TICK_MS) / bare:.1f}x the bare boot; goal <= {goal:.1f} ms)")
print(f"exec to the wall on the screen, clock x100: {fast:.2f} ms "
      f"({fast / bare:.1f}x the bare boot {bare:.2f} ms)")
print(f"exec to a telnet caller's first byte of the wall: {first:.1f} ms paced at 38400 bps, "
      f"{first_unpaced:.1f} ms unpaced (goal <= {goal:.1f} ms)")
print(f"exec to the caller's whole wall: {whole:.1f} ms paced (of it the line's time for "
      f"{wall_bytes} bytes: {wall_bytes * 10 / 38400 * 1000:.0f} ms), {whole_unpaced:.1f} ms unpaced")
EOF

cd "$work"
/usr/bin/time -f "%M" -o "$work/rss" env VPC_SCREEN="dump:$work/screen" VPC_KEYS='{Enter}' "$door" 2>/dev/null
echo "peak memory of one visit: $(cat "$work/rss") KiB"
