"""What the whole-process benchmarks share: a node's BBS files for a caller
of the door, the telnet commands taken out of what the door sends, a clean
environment, and a process's CPU time and wake-ups from /proc."""
import os
import struct

DRIVER_UART = 0  # the drop file's driver byte
DRIVER_FOSSIL = 3


def write_node_files(folder, fossil=False):
    """The BBS's drop file (30 minutes left, ANSI, COM1) and configuration."""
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
    """The data bytes of a telnet stream; state is a one-item list kept
    between calls (0 data, 1 after IAC, 2 an option byte due)."""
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


def clean_env(**settings):
    """The host's environment without any machine setting, plus settings."""
    env = {k: v for k, v in os.environ.items() if not k.startswith("VPC_") and k != "PCEXPRESS"}
    env.update(settings)
    return env


def cpu_and_wakeups(pid):
    """CPU nanoseconds and voluntary context switches (wake-ups from a wait)."""
    with open(f"/proc/{pid}/schedstat") as f:
        cpu_ns = int(f.read().split()[0])
    with open(f"/proc/{pid}/status") as f:
        switches = next(int(l.split()[1]) for l in f if l.startswith("voluntary_ctxt_switches"))
    return cpu_ns, switches


def connected_caller():
    """A caller connected over loopback: (the caller's socket, the door's
    end, whose descriptor the door is handed as VPC_COM1=fd:N)."""
    import socket
    listener = socket.socket()
    listener.bind(("127.0.0.1", 0))
    listener.listen(1)
    caller = socket.create_connection(listener.getsockname())
    door_end, _ = listener.accept()
    listener.close()
    return caller, door_end
