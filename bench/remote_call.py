#!/usr/bin/env python3
"""The door serving a telnet caller over loopback TCP, as a BBS runs it.

With the real glyphrack and a caller on a loopback connection (COM1 is the
door's end of it, through the machine's modem, speaking telnet), each figure
beside its floor, measured in the same run by the same caller against
bench_line_floor, a plain program on the same kind of connection:
  - keystroke to echo at the caller on an unpaced line, for every UART type
    and for the FOSSIL: median and p99 beside a plain echo server's (goals:
    median within 1.5x, p99 within 3x of it; the FOSSIL's p99 within 1.5x of
    the UART driver's);
  - the wall screen to its last byte at the caller: unpaced from exec beside
    a plain program sending the same bytes from its exec, and from the
    door's start (its log's "start:" line, after the machine's start-up);
    paced at the line's 38400 bps from the door's start beside the line's
    time of the bytes it carried (goal: within 1%);
  - CPU and host wake-ups (voluntary and involuntary context switches) of
    the visit from exec to the whole wall at the caller, paced beside
    unpaced (goals on the 16550A: at most 2x the CPU, at most one wake-up
    more per 16 bytes sent; a UART without a FIFO beside it);
  - CPU of the door waiting at the prompt with the caller connected and
    idle, beside the plain program blocked on its connection.
Medians of repeated runs.

    bench/remote_call.py [BUILD_DIR] [IDLE_SECONDS]
"""
import os
import select
import socket
import statistics
import struct
import subprocess
import sys
import tempfile
import time

BUILD = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "build")
IDLE_SECONDS = float(sys.argv[2]) if len(sys.argv) > 2 else 5.0
DOOR = os.path.abspath(os.path.join(BUILD, "wall", "glyphrack"))
FLOOR = os.path.abspath(os.path.join(BUILD, "bench", "bench_line_floor"))
LINE_BPS = 38400
BITS_PER_CHARACTER = 10  # start, 8 data, stop
FIELD_END = b"\x1b[1D" * 73  # the line editor's field drawn, cursor back at its start
KEYS = 300
WALL_RUNS = 5
UART_TYPES = ["8250b", "16450", "16550", "16550a"]
DRIVER_UART = 0  # the drop file's driver byte
DRIVER_FOSSIL = 3
BYTES_PER_WAKE_GOAL = 16


def write_node_files(folder, fossil):
    drop = bytearray(1704)
    name = b"Bench Caller"
    drop[0] = len(name)
    drop[1:1 + len(name)] = name
    drop[1306] = 1  # COM1
    drop[1317:1319] = struct.pack("<h", 30)  # minutes left
    drop[1319] = 1  # ANSI
    drop[1383] = 0  # remote
    drop[1384] = DRIVER_FOSSIL if fossil else DRIVER_UART
    with open(os.path.join(folder, "PCEDOOR.DA1"), "wb") as f:
        f.write(drop)
    with open(os.path.join(folder, "EXPRESS.CF1"), "wb") as f:
        f.write(bytes(15211))


def strip_telnet(data, state):
    out = bytearray()
    for b in data:
        if state[0] == 0:
            if b == 255:
                state[0] = 1
            else:
                out.append(b)
        elif state[0] == 1:
            if b == 255:  # a doubled IAC is the data byte FFh
                out.append(b)
            state[0] = 2 if 251 <= b <= 254 else 0
        else:
            state[0] = 0
    return bytes(out)


class Call:
    """A caller connected to the door, or with floor set, to the floor program."""

    def __init__(self, paced=False, uart="16550a", fossil=False, floor=None):
        self.folder = tempfile.mkdtemp(prefix="glybench")
        listener = socket.socket()
        listener.bind(("127.0.0.1", 0))
        listener.listen(1)
        self.caller = socket.create_connection(listener.getsockname())
        self.caller.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        far_end, _ = listener.accept()
        listener.close()
        far_end.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        # The descriptor keeps its number in the child.
        fd = far_end.fileno()
        self.telnet = floor is None
        self.state = [0]
        self.seen = b""
        self.first_text = None
        if floor is None:
            write_node_files(self.folder, fossil)
            # The log on standard error: its "start:" line marks the door's
            # start, after the machine's own start-up, before the wall.
            env = {"PCEXPRESS": self.folder, "VPC_COM1": f"fd:{fd}", "VPC_SCREEN": "none",
                   "VPC_UART": uart, "VPC_FOSSIL": "on" if fossil else "off",
                   "VPC_UART_PACING": "on" if paced else "off"}
            argv = [DOOR, "-N1"]
        else:
            env = {}
            argv = [FLOOR] + [a.replace("FD", str(fd)) for a in floor]
        self.log = b""
        self.door_started = None
        self.started = time.monotonic()
        self.process = subprocess.Popen(argv, env=env, cwd=self.folder, pass_fds=(fd,),
                                        stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                        stderr=subprocess.PIPE)
        far_end.close()

    def read(self, timeout):
        watched = [self.caller] + ([self.process.stderr] if self.process.stderr else [])
        ready, _, _ = select.select(watched, [], [], timeout)
        if self.process.stderr in ready:
            chunk = os.read(self.process.stderr.fileno(), 65536)
            self.log += chunk
            if self.door_started is None and b": start: " in self.log:
                self.door_started = time.monotonic()
            if not chunk:
                self.process.stderr.close()
                self.process.stderr = None
        if self.caller not in ready:
            return b""
        data = self.caller.recv(65536)
        if not data:
            raise EOFError("the far end hung up")
        text = strip_telnet(data, self.state) if self.telnet else data
        if text and self.first_text is None:
            self.first_text = time.monotonic()
        self.seen += text
        return text

    def read_until(self, marker, timeout=10.0):
        """Reads until marker has been seen; the time the last byte came."""
        until = time.monotonic() + timeout
        last = time.monotonic()
        while marker not in self.seen:
            if time.monotonic() > until:
                raise TimeoutError(marker)
            if self.read(until - time.monotonic()):
                last = time.monotonic()
        return last

    def cpu_ns(self):
        with open(f"/proc/{self.process.pid}/schedstat") as f:
            return int(f.read().split()[0])

    def wake_ups(self):
        """Voluntary and involuntary context switches so far."""
        total = 0
        with open(f"/proc/{self.process.pid}/status") as f:
            for line in f:
                if line.startswith(("voluntary_ctxt_switches", "nonvoluntary_ctxt_switches")):
                    total += int(line.split()[1])
        return total

    def end(self):
        self.caller.close()
        self.process.wait(10)


def percentile(values, p):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(len(ordered) * p))]


def echo_times(call, ready_marker):
    """Keystroke to echo, in ms: one key, its echo awaited, then taken back."""
    if ready_marker:
        call.read_until(ready_marker)
    times = []
    for _ in range(KEYS):
        call.seen = b""
        start = time.perf_counter()
        call.caller.sendall(b"x")
        while b"x" not in call.seen:
            call.read(1.0)
        times.append((time.perf_counter() - start) * 1000)
        call.caller.sendall(b"\b")  # take it back, so the field never fills
        quiet_until = time.monotonic() + 0.005
        while time.monotonic() < quiet_until:
            call.read(0.001)
    call.end()
    return times


def echo_figures():
    print("keystroke to echo over loopback, unpaced line (ms; floor: a plain echo server)")
    floor = echo_times(Call(floor=["echo", "FD"]), None)
    f_median, f_p99 = statistics.median(floor), percentile(floor, 0.99)
    print(f"  floor            median {f_median:.3f}  p99 {f_p99:.3f}")
    p99s = {}
    cases = [(uart, False) for uart in UART_TYPES] + [("16550a", True)]
    for uart, fossil in cases:
        times = echo_times(Call(uart=uart, fossil=fossil), FIELD_END)
        median, p99 = statistics.median(times), percentile(times, 0.99)
        name = "FOSSIL" if fossil else f"UART {uart}"
        p99s[name] = p99
        print(f"  {name:<16} median {median:.3f} ({median / f_median:.2f}x)  "
              f"p99 {p99:.3f} ({p99 / f_p99:.2f}x)  slowest {max(times):.3f}  "
              f"(goals: median <= 1.5x, p99 <= 3x)")
    uart_p99 = p99s["UART 16550a"]
    print(f"  FOSSIL p99 {p99s['FOSSIL']:.3f} beside the UART driver's {uart_p99:.3f} "
          f"({p99s['FOSSIL'] / uart_p99:.2f}x; goal <= 1.5x)")


def wall_visit(paced, uart="16550a", fossil=False):
    """One visit until the whole wall is at the caller: the times of its last
    byte from exec and from the door's start, the bytes the line carried, and
    the door's CPU and wake-ups by then."""
    call = Call(paced=paced, uart=uart, fossil=fossil)
    last = call.read_until(FIELD_END)
    cpu, wakes = call.cpu_ns(), call.wake_ups()
    call.end()
    # Telnet sends a CR as CR NUL: the NUL is the codec's, not the line's.
    line_bytes = len(call.seen) - call.seen.count(b"\r\x00")
    return {"from_exec": last - call.started, "from_start": last - call.door_started,
            "line_bytes": line_bytes, "cpu_ms": cpu / 1e6, "wakes": wakes, "text": call.seen}


def median_of(runs, key):
    return statistics.median(r[key] for r in runs)


def floor_send(text):
    """The floor of an unpaced wall: a plain program sending the same bytes
    from its exec."""
    path = os.path.join(tempfile.mkdtemp(prefix="glybench"), "wall.bin")
    with open(path, "wb") as f:
        f.write(text)
    times = []
    for _ in range(WALL_RUNS):
        call = Call(floor=["send", "FD", path])
        last = call.read_until(text[-len(FIELD_END):])
        times.append(last - call.started)
        call.end()
    return statistics.median(times)


def wall_figures():
    char_s = BITS_PER_CHARACTER / LINE_BPS
    unpaced = [wall_visit(False) for _ in range(WALL_RUNS)]
    paced = [wall_visit(True) for _ in range(WALL_RUNS)]
    paced_fifo_less = [wall_visit(True, "16450") for _ in range(WALL_RUNS)]
    paced_fossil = [wall_visit(True, fossil=True) for _ in range(WALL_RUNS)]
    size = unpaced[0]["line_bytes"]
    floor_ms = floor_send(unpaced[0]["text"]) * 1000
    line_ms = size * char_s * 1000
    print(f"the wall screen ({size} bytes on the line) to its last byte at the caller "
          f"(medians of {WALL_RUNS} visits; the door's start is its log's \"start:\" line)")
    print(f"  unpaced from exec            {median_of(unpaced, 'from_exec') * 1000:.1f} ms "
          f"(floor: a plain program sending the same bytes from its exec {floor_ms:.1f} ms)")
    print(f"  unpaced from the door's start {median_of(unpaced, 'from_start') * 1000:.1f} ms")
    for name, runs in (("16550A", paced), ("16450", paced_fifo_less), ("FOSSIL", paced_fossil)):
        wire = median_of(runs, "from_start") * 1000
        print(f"  paced {name:<6} from the door's start {wire:.1f} ms beside the line's time "
              f"{line_ms:.1f} ms at {LINE_BPS} bps ({100 * (wire - line_ms) / line_ms:+.2f}%; "
              f"goal within 1%)")
    u_cpu, u_wakes = median_of(unpaced, "cpu_ms"), median_of(unpaced, "wakes")
    print("  CPU and host wake-ups of the visit, from exec to the whole wall at the caller:")
    print(f"    unpaced       CPU {u_cpu:.1f} ms, {u_wakes:.0f} wake-ups")
    for name, runs in (("paced 16550A", paced), ("paced 16450 ", paced_fifo_less),
                       ("paced FOSSIL", paced_fossil)):
        cpu, wakes = median_of(runs, "cpu_ms"), median_of(runs, "wakes")
        extra = max(wakes - u_wakes, 1)
        print(f"    {name} CPU {cpu:.1f} ms ({cpu / u_cpu:.2f}x unpaced), {wakes:.0f} wake-ups "
              f"({size / extra:.1f} bytes per wake-up more than unpaced)")
    print(f"    (goals on the 16550A: CPU <= 2x unpaced, >= {BYTES_PER_WAKE_GOAL} bytes per "
          f"wake-up more than unpaced)")


def idle_cpu(call, ready_marker):
    if ready_marker:
        call.read_until(ready_marker)
    time.sleep(0.5)
    c0, t0 = call.cpu_ns(), time.monotonic()
    time.sleep(IDLE_SECONDS)
    c1, t1 = call.cpu_ns(), time.monotonic()
    call.end()
    return 100.0 * (c1 - c0) / 1e9 / (t1 - t0)


def main():
    for program in (DOOR, FLOOR):
        if not os.access(program, os.X_OK):
            sys.exit(f"no {program}: build the default preset first")
    echo_figures()
    wall_figures()
    door = idle_cpu(Call(), FIELD_END)
    floor = idle_cpu(Call(floor=["echo", "FD"]), None)
    print(f"door idle at the prompt with a caller connected: CPU {door:.3f}% of one core over "
          f"{IDLE_SECONDS:.0f} s (floor: a plain program blocked on its connection {floor:.3f}%)")


if __name__ == "__main__":
    main()
