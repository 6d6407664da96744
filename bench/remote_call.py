#!/usr/bin/env python3
"""The door serving a telnet caller over loopback TCP, as a BBS runs it.

Measures, with the real glyphrack and a caller on a loopback connection
(COM1 is the door's end of it, through the machine's modem, speaking telnet):
  - keystroke to echo at the caller, through the whole door (target: median
    under 2 ms);
  - the whole wall screen delivered, paced at the line's 38400 bps (target:
    within 5% of its bytes at that rate) and unpaced (target: under 50 ms);
  - CPU of the door waiting at the prompt with the caller connected and idle
    (target: under 1% of one core).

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
LINE_BPS = 38400
BITS_PER_CHARACTER = 10  # start, 8 data, stop
FIELD_END = b"\x1b[1D" * 73  # the line editor's field drawn, cursor back at its start
KEYS = 200


def write_node_files(folder):
    drop = bytearray(1704)
    name = b"Bench Caller"
    drop[0] = len(name)
    drop[1:1 + len(name)] = name
    drop[1306] = 1  # COM1
    drop[1317:1319] = struct.pack("<h", 30)  # minutes left
    drop[1319] = 1  # ANSI
    drop[1383] = 0  # remote
    drop[1384] = 0  # the UART driver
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
    def __init__(self, paced):
        self.folder = tempfile.mkdtemp(prefix="glybench")
        write_node_files(self.folder)
        listener = socket.socket()
        listener.bind(("127.0.0.1", 0))
        listener.listen(1)
        self.caller = socket.create_connection(listener.getsockname())
        self.caller.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        door_end, _ = listener.accept()
        listener.close()
        # The descriptor keeps its number in the door.
        fd = door_end.fileno()
        env = {"PCEXPRESS": self.folder, "VPC_COM1": f"fd:{fd}", "VPC_SCREEN": "none",
               "VPC_UART_PACING": "on" if paced else "off"}
        self.door = subprocess.Popen([DOOR, "-N1"], env=env, cwd=self.folder, pass_fds=(fd,),
                                     stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL)
        door_end.close()
        self.state = [0]
        self.seen = b""

    def read(self, timeout):
        ready, _, _ = select.select([self.caller], [], [], timeout)
        if not ready:
            return b""
        data = self.caller.recv(65536)
        if not data:
            raise EOFError("the door hung up")
        text = strip_telnet(data, self.state)
        self.seen += text
        return text

    def read_until(self, marker, timeout=10.0):
        """Reads until marker has been seen; the time the last byte came."""
        until = time.monotonic() + timeout
        last = time.monotonic()
        while marker not in self.seen:
            if time.monotonic() > until:
                raise TimeoutError(marker)
            if self.read(0.05):
                last = time.monotonic()
        return last

    def end(self):
        self.caller.close()
        self.door.wait(10)


def wall_delivery(paced):
    call = Call(paced)
    # The first byte of the door's output starts the clock.
    while not call.seen:
        call.read(10.0)
    first = time.monotonic()
    last = call.read_until(FIELD_END)
    size = len(call.seen)
    call.end()
    return size, last - first


def keystroke_echo():
    call = Call(paced=False)
    call.read_until(FIELD_END)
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


def idle_cpu():
    call = Call(paced=False)
    call.read_until(FIELD_END)
    time.sleep(0.5)

    def cpu_ns():
        with open(f"/proc/{call.door.pid}/schedstat") as f:
            return int(f.read().split()[0])

    c0, t0 = cpu_ns(), time.monotonic()
    time.sleep(IDLE_SECONDS)
    c1, t1 = cpu_ns(), time.monotonic()
    call.end()
    return 100.0 * (c1 - c0) / 1e9 / (t1 - t0)


def main():
    if not os.access(DOOR, os.X_OK):
        sys.exit(f"no {DOOR}: build the glyphrack target first")
    times = keystroke_echo()
    print(f"keystroke to echo over loopback telnet: median {statistics.median(times):.3f} ms, "
          f"90% {sorted(times)[int(len(times) * 0.9)]:.3f} ms, slowest {max(times):.3f} ms over {len(times)} keys "
          f"(target: median < 2 ms)")
    size, seconds = wall_delivery(paced=True)
    ideal = size * BITS_PER_CHARACTER / LINE_BPS
    print(f"wall screen at {LINE_BPS} bps paced: {size} bytes in {seconds * 1000:.1f} ms, "
          f"{100 * (seconds - ideal) / ideal:+.1f}% of the line's time {ideal * 1000:.1f} ms "
          f"(target: within 5%)")
    size, seconds = wall_delivery(paced=False)
    print(f"wall screen unpaced: {size} bytes in {seconds * 1000:.1f} ms (target: < 50 ms)")
    print(f"door idle at the prompt with a caller connected: CPU {idle_cpu():.3f}% of one core "
          f"over {IDLE_SECONDS:.0f} s (target: < 1%)")


if __name__ == "__main__":
    main()
