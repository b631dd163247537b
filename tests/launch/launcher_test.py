#!/usr/bin/env python3
"""The tessellon command, which starts the program itself with glibc's malloc tunable for huge pages.

The real launcher is copied beside a stand-in program (a Python script that reports what it was
given: its arguments, environment, process id and whether its large malloc block was marked for
huge pages), in the build's layout and in the installed one. Checked: the tunable added, the user's
own tunables kept and the user's own choice of it never overridden; arguments handed on byte for
byte in the same process (no second process, no loop); a missing, unstartable or self-pointing
program failing with a message and a non-zero status; and the real program answering through it.
"""
import argparse
import json
import os
import shutil
import stat
import subprocess
import sys

TUNABLE = "glibc.malloc.hugetlb"

# What the stand-in reports, on its standard output as one JSON line. Its large block is malloc'd by
# Python's own allocator, glibc's malloc, as the GL driver's texture storage is.
STAND_IN = r'''#!/usr/bin/env python3
import json, os, sys
block = bytearray(64 << 20)
marked = False
with open("/proc/self/smaps") as f:
    size = 0
    for line in f:
        fields = line.split()
        if "-" in fields[0] and len(fields[0]) > 16:
            start, end = (int(x, 16) for x in fields[0].split("-"))
            size = end - start
        elif fields[0] == "VmFlags:" and size >= len(block):
            marked = marked or "hg" in fields[1:]
print(json.dumps({"argv": sys.argv[1:], "tunables": os.environ.get("GLIBC_TUNABLES"),
                  "marker": os.environ.get("TT_LAUNCH_MARKER"), "pid": os.getpid(), "marked": marked}))
sys.exit(int(os.environ.get("TT_LAUNCH_STATUS", "0")))
'''


class Failure(Exception):
    pass


def expect(condition, message):
    if not condition:
        raise Failure(message)


def thp_mode():
    try:
        with open("/sys/kernel/mm/transparent_hugepage/enabled") as f:
            text = f.read()
        return text[text.index("[") + 1:text.index("]")]
    except (OSError, ValueError):
        return ""


def layout(root, launcher, installed, program_text=STAND_IN):
    """The launcher at root/bin/tessellon and a stand-in program where a build or an install puts it."""
    shutil.rmtree(root, ignore_errors=True)
    os.makedirs(os.path.join(root, "bin"))
    own = os.path.join(root, "bin", "tessellon")
    shutil.copy2(launcher, own)
    folder = os.path.join(root, "libexec", "tessellon") if installed else os.path.join(root, "bin")
    os.makedirs(folder, exist_ok=True)
    program = os.path.join(folder, "tessellon-bin")
    if program_text is not None:
        with open(program, "w") as f:
            f.write(program_text)
        os.chmod(program, 0o755)
    return own, program


def start(command, args=(), tunables=None, extra=None):
    env = {k: v for k, v in os.environ.items() if k != "GLIBC_TUNABLES"}
    if tunables is not None:
        env["GLIBC_TUNABLES"] = tunables
    env.update(extra or {})
    process = subprocess.Popen([command, *args], stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=env)
    out, err = process.communicate(timeout=30)
    return process, out.decode(errors="replace"), err.decode(errors="replace")


def report(process, out, err):
    expect(process.returncode == 0, f"stand-in ended {process.returncode}: {err}")
    return json.loads(out.strip().splitlines()[-1])


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--launcher", required=True)
    parser.add_argument("--program", required=True)
    parser.add_argument("--output", required=True)
    args = parser.parse_args()
    os.makedirs(args.output, exist_ok=True)
    mode = thp_mode()

    # The user's tunables and what the program must start with: the tunable added after the user's
    # own, a trailing colon not doubled, the user's own setting of it (any value) left alone, and a
    # longer name that merely begins the same way not taken for it.
    cases = [
        ("unset", None, f"{TUNABLE}=1"),
        ("empty", "", f"{TUNABLE}=1"),
        ("others", "glibc.malloc.arena_max=2:glibc.malloc.tcache_count=0",
         f"glibc.malloc.arena_max=2:glibc.malloc.tcache_count=0:{TUNABLE}=1"),
        ("trailing colon", "glibc.malloc.arena_max=2:", f"glibc.malloc.arena_max=2:{TUNABLE}=1"),
        ("user's off", f"{TUNABLE}=0", f"{TUNABLE}=0"),
        ("user's among others", f"glibc.malloc.arena_max=2:{TUNABLE}=2", f"glibc.malloc.arena_max=2:{TUNABLE}=2"),
        ("longer name", f"{TUNABLE}x=1", f"{TUNABLE}x=1:{TUNABLE}=1"),
    ]
    for installed in (False, True):
        where = "installed" if installed else "build"
        launcher, _ = layout(os.path.join(args.output, where), args.launcher, installed)
        for name, given, wanted in cases:
            got = report(*start(launcher, tunables=given))
            expect(got["tunables"] == wanted, f"{where}, {name}: GLIBC_TUNABLES {got['tunables']!r}, not {wanted!r}")

        # Arguments byte for byte, the rest of the environment kept, the program in this very
        # process (exec, no child left behind), and its exit status passed back.
        arguments = ["--render", "out file.png", "", "-", "ünïcode", "--size=64x64"]
        process, out, err = start(launcher, arguments, extra={"TT_LAUNCH_MARKER": "kept"})
        got = report(process, out, err)
        expect(got["argv"] == arguments, f"{where}: arguments {got['argv']!r}")
        expect(got["marker"] == "kept", f"{where}: environment lost")
        expect(got["pid"] == process.pid, f"{where}: the program ran as {got['pid']}, not in the launcher's place")
        process, _, _ = start(launcher, extra={"TT_LAUNCH_STATUS": "3"})
        expect(process.returncode == 3, f"{where}: status {process.returncode}, not the program's 3")

        # Malloc's large block marked for huge pages in the started program; the same program started
        # directly is not. Where the kernel gives huge pages to all or none, glibc marks nothing
        # and the program runs the same.
        _, program = layout(os.path.join(args.output, where), args.launcher, installed)
        through = report(*start(launcher))
        direct = report(*start(program))
        if mode == "madvise":
            expect(through["marked"] and not direct["marked"],
                   f"{where}: huge pages marked through the launcher {through['marked']}, directly {direct['marked']}")
            expect(not report(*start(launcher, tunables=f"{TUNABLE}=0"))["marked"],
                   f"{where}: the user's {TUNABLE}=0 still marked huge pages")
        else:
            print(f"transparent huge pages are {mode!r}: glibc marks no block, none expected")

    # Failures: a clear message and a non-zero status, at once.
    root = os.path.join(args.output, "failures")
    launcher, program = layout(root, args.launcher, False, program_text=None)
    process, _, err = start(launcher, ["--version"])
    expect(process.returncode != 0 and "missing" in err and program in err, f"missing program: {process.returncode} {err}")
    os.symlink(launcher, program)
    process, _, err = start(launcher, ["--version"])
    expect(process.returncode != 0 and "launcher itself" in err, f"program linked to the launcher: {process.returncode} {err}")
    os.remove(program)
    with open(program, "w") as f:
        f.write(STAND_IN)
    os.chmod(program, stat.S_IRUSR | stat.S_IWUSR)
    process, _, err = start(launcher, ["--version"])
    expect(process.returncode != 0 and "cannot start" in err and program in err, f"unstartable program: {process.returncode} {err}")

    # The real program through the real launcher, as `make run` and the desktop entry start it.
    process, out, err = start(args.launcher, ["--version"])
    expect(process.returncode == 0 and out.strip() == "Texture Tessellon 1.0", f"--version: {process.returncode} {out!r} {err}")
    process, _, err = start(args.launcher, ["--no-such-option"])
    direct, _, direct_err = start(args.program, ["--no-such-option"])
    expect(process.returncode == direct.returncode != 0 and err == direct_err,
           f"a wrong option: {process.returncode} {err!r} through the launcher, {direct.returncode} {direct_err!r} directly")
    shutil.rmtree(args.output, ignore_errors=True)
    print("PASSED")


if __name__ == "__main__":
    try:
        main()
    except (Failure, subprocess.TimeoutExpired, KeyError, ValueError, OSError) as e:
        print(f"FAILED: {e!r}", file=sys.stderr)
        sys.exit(1)
