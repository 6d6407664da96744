#!/usr/bin/env python3
"""The build a sysop makes, from configure to a call.

A plain Release configure of the source tree in a scratch folder, where the
test libraries, Google Benchmark and pkg-config (for libvterm) cannot be
found; the four programs built and `cmake --install`ed into a scratch
prefix; then the installed programs run: the door headless on a key script,
minibbs starting the installed door for a telnet caller (found beside minibbs,
then on PATH, or named by a relative --door), and the manual pages in place.

    install_test.py --source DIR --scratch DIR [--compiler CXX] [--jobs N]
"""
import argparse
import os
import re
import shutil
import socket
import subprocess
import sys
import time

PROGRAMS = ("glyphrack", "minibbs", "pcefile", "nodewatch")
# Packages a plain build must not need: finding them is made impossible.
UNWANTED_PACKAGES = ("GTest", "benchmark", "PkgConfig")
# The wall's last frame line, 76 '=' (the wall's bottom border).
LAST_FRAME = b"=" * 76
# A telnet client's answer to minibbs's offers: IAC DO ECHO, IAC DO SGA.
TELNET_ANSWER = b"\xff\xfd\x01\xff\xfd\x03"
IAC, SB, SE = 0xFF, 0xFA, 0xF0
OPTION_COMMANDS = range(0xFB, 0xFF)  # WILL, WONT, DO, DONT
# Bounds on a step that should take a second or two; a fault, not load,
# is what reaches them.
STEP_SECONDS = 30
BUILD_SECONDS = 900

failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAIL: " + what, flush=True)
    return condition


def run(args, **kwargs):
    print("+ " + " ".join(str(a) for a in args), flush=True)
    return subprocess.run(args, **kwargs)


def plain_environment(extra):
    """An environment with no VPC_ settings and a PATH of the system's own."""
    env = {k: v for k, v in os.environ.items() if not k.startswith("VPC_")}
    env["PATH"] = "/usr/bin:/bin"
    env.update(extra)
    return env


def build_and_install(source, scratch, compiler, jobs):
    build, prefix = os.path.join(scratch, "build"), os.path.join(scratch, "prefix")
    configure = ["cmake", "--no-warn-unused-cli", "-S", source, "--preset", "release", "-B", build,
                 "-DCMAKE_INSTALL_PREFIX=" + prefix]
    if compiler:
        configure.append("-DCMAKE_CXX_COMPILER=" + compiler)
    configure += ["-DCMAKE_DISABLE_FIND_PACKAGE_%s=ON" % p for p in UNWANTED_PACKAGES]
    if not check(run(configure, timeout=BUILD_SECONDS).returncode == 0, "the plain configure"):
        return None
    built = run(["cmake", "--build", build, "-j", str(jobs), "--target", *PROGRAMS],
                timeout=BUILD_SECONDS)
    if not check(built.returncode == 0, "the Release build of the programs"):
        return None
    installed = run(["cmake", "--install", build], timeout=STEP_SECONDS)
    if not check(installed.returncode == 0, "cmake --install"):
        return None
    return build, prefix


def check_installed_files(build, prefix):
    expected = {os.path.join(prefix, "bin", p) for p in PROGRAMS}
    expected |= {os.path.join(prefix, "share", "man", "man1", p + ".1") for p in PROGRAMS}
    with open(os.path.join(build, "install_manifest.txt")) as f:
        manifest = set(f.read().split())
    check(manifest == expected, "installed exactly the programs and their pages: %s" %
          sorted(manifest ^ expected))
    for p in PROGRAMS:
        check(os.access(os.path.join(prefix, "bin", p), os.X_OK), p + " installed runnable")
        page = os.path.join(prefix, "share", "man", "man1", p + ".1")
        if not check(os.path.isfile(page), p + ".1 installed"):
            continue
        with open(page) as f:
            text = f.read()
        check(re.match(r'\.TH %s 1 "[^"]*" "gLYPHrACK [0-9]+(\.[0-9]+)+"' % p.upper(), text),
              p + ".1 names the page and the version")
        check("@" + "PROJECT_VERSION@" not in text, p + ".1 has the version filled in")
        if shutil.which("groff"):
            # -ww: every warning; -z: no output, so only the warnings show.
            rendered = run(["groff", "-man", "-ww", "-z", page], capture_output=True, text=True,
                           timeout=STEP_SECONDS)
            check(rendered.returncode == 0 and rendered.stderr == "",
                  p + ".1 renders without a warning: " + rendered.stderr)


def run_door_headless(prefix, scratch):
    folder = os.path.join(scratch, "door")
    os.makedirs(folder)
    line = "an installed door's line"
    env = plain_environment({"VPC_SCREEN": "dump:" + os.path.join(folder, "screen"),
                             "VPC_KEYS": line + "{Enter}"})
    door = run([os.path.join(prefix, "bin", "glyphrack")], cwd=folder, env=env,
               stdin=subprocess.DEVNULL, capture_output=True, timeout=STEP_SECONDS)
    check(door.returncode == 0, "the installed door ends with error level 0, not %d: %s" %
          (door.returncode, door.stderr))
    screen = os.path.join(folder, "screen")
    if check(os.path.isfile(screen), "the door wrote its last screen"):
        with open(screen, encoding="utf-8") as f:
            check(line in f.read(), "the door's last screen shows the line typed")
    newest = newest_wall_line(folder)
    check(newest == [line], "the wall's newest line is the one typed: %s" % newest)


def newest_wall_line(folder):
    """The wall's newest line as a list of one, or [] when there is no wall."""
    try:
        with open(os.path.join(folder, "GLYPHRAC.DAT"), encoding="cp437") as f:
            return f.read().splitlines()[-1:]
    except FileNotFoundError:
        return []


class Caller:
    """A telnet caller: what it reads, with the telnet commands taken out."""

    def __init__(self, port):
        self.sock = socket.create_connection(("127.0.0.1", port), timeout=STEP_SECONDS)
        self.seen = bytearray()
        self.state = None  # None text, "iac", "option", "sb", "sb-iac"

    def feed(self, data):
        for b in data:
            if self.state is None:
                if b == IAC:
                    self.state = "iac"
                else:
                    self.seen.append(b)
            elif self.state == "iac":
                if b == IAC:
                    self.seen.append(b)
                    self.state = None
                elif b in OPTION_COMMANDS:
                    self.state = "option"
                elif b == SB:
                    self.state = "sb"
                else:
                    self.state = None
            elif self.state == "option":
                self.state = None
            elif self.state == "sb":
                self.state = "sb-iac" if b == IAC else "sb"
            else:
                self.state = None if b == SE else "sb"

    def wait_for(self, text):
        deadline = time.monotonic() + STEP_SECONDS
        while text not in self.seen:
            left = deadline - time.monotonic()
            if left <= 0:
                return False
            self.sock.settimeout(left)
            try:
                data = self.sock.recv(4096)
            except socket.timeout:
                return False
            if not data:
                return False
            self.feed(data)
        return True

    def send(self, data):
        self.sock.sendall(data)
        return True

    def close(self):
        self.sock.close()


def call_through_minibbs(minibbs, scratch, name, path, cwd="/", door_args=()):
    """One caller's visit through this minibbs, started in cwd (by default
    elsewhere, so that nothing is found in the current directory)."""
    board = os.path.join(scratch, "board-" + name)
    os.makedirs(board)
    env = plain_environment({"PATH": path})
    bbs = subprocess.Popen([minibbs, "--listen", "127.0.0.1:0", "--dir", board, "--nodes", "1",
                            *door_args], cwd=cwd, env=env, stdin=subprocess.DEVNULL,
                           stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    try:
        first = bbs.stdout.readline().decode(errors="replace")
        m = re.search(r"listening on 127\.0\.0\.1:([0-9]+)", first)
        if not check(m, name + ": minibbs listens: " + first):
            return
        caller = Caller(int(m.group(1)))
        line = "called through " + name
        steps = [
            (lambda: caller.wait_for(b"Your name"), "the name prompt"),
            (lambda: caller.send(TELNET_ANSWER + b"Install Caller\r\n"), "a name"),
            (lambda: caller.wait_for(LAST_FRAME) and caller.wait_for(b">"), "the wall"),
            (lambda: caller.send(line.encode() + b"\r"), "the line"),
            (lambda: caller.wait_for(b"Back at minibbs: the door ended with error level 0, "
                                     b"30 minutes left."), "back at minibbs"),
            (lambda: caller.send(b"n\r"), "no second visit"),
            (lambda: caller.wait_for(b"Goodbye."), "goodbye"),
        ]
        for step, what in steps:
            if not check(step(), "%s: %s\n%s" % (name, what, caller.seen.decode("cp437"))):
                break
        caller.close()
        check(newest_wall_line(board) == [line], name + ": the caller's line is on the wall")
    finally:
        bbs.terminate()
        out, err = bbs.communicate(timeout=STEP_SECONDS)
        print(out.decode(errors="replace") + err.decode(errors="replace"), flush=True)


def check_minibbs_finds_the_door(prefix, scratch):
    installed = os.path.join(prefix, "bin", "minibbs")
    # Beside it: PATH holds no door.
    call_through_minibbs(installed, scratch, "beside", "/usr/bin:/bin")
    # On PATH: a copy of minibbs with no door beside it.
    alone = os.path.join(scratch, "alone")
    os.makedirs(alone)
    shutil.copy(installed, alone)
    call_through_minibbs(os.path.join(alone, "minibbs"), scratch, "path",
                         os.path.join(prefix, "bin") + ":/usr/bin:/bin")
    # Named by a path relative to where minibbs starts, not to the BBS directory.
    call_through_minibbs(os.path.join(alone, "minibbs"), scratch, "relative", "/usr/bin:/bin",
                         cwd=prefix, door_args=("--door", "bin/glyphrack"))
    # Nowhere: a clear refusal before listening.
    lost = run([os.path.join(alone, "minibbs"), "--listen", "127.0.0.1:0"], cwd="/",
               env=plain_environment({}), capture_output=True, text=True, timeout=STEP_SECONDS)
    check(lost.returncode == 2 and "no glyphrack beside minibbs or on PATH" in lost.stderr,
          "minibbs without a door says so: %d %s" % (lost.returncode, lost.stderr))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--source", required=True)
    parser.add_argument("--scratch", required=True)
    parser.add_argument("--compiler")
    parser.add_argument("--jobs", type=int, default=2)
    args = parser.parse_args()
    shutil.rmtree(args.scratch, ignore_errors=True)
    os.makedirs(args.scratch)
    done = build_and_install(args.source, args.scratch, args.compiler, args.jobs)
    if done:
        build, prefix = done
        check_installed_files(build, prefix)
        run_door_headless(prefix, args.scratch)
        check_minibbs_finds_the_door(prefix, args.scratch)
    print("%d failure(s)" % len(failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
