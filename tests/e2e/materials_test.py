#!/usr/bin/env python3
"""End-to-end test of a material in the real program.

Writes a material of three maps (bricks_albedo.png, bricks_normal.png,
bricks_roughness.png) and starts the program with the normal map alone on
its command line: the whole set opens, the title names its maps and the
view is lit. Saving the normal map (turned towards the light) relights the
view; saving the roughness map (polished) brings a highlight, reloading that
map alone: the albedo and normal files are not opened again, which the test
sees through inotify. Every wait is bounded; missing tools or display make
it fail, never skip.
"""
import argparse
import ctypes
import ctypes.util
import os
import re
import struct

from files_test import Grabber, raw_title, save_by_rename_over, windows_titled_tool
from program_test import (SIZE, TITLE, Failure, close_and_expect_success, end_program, log, pixel, prepare_desktop,
                          run, run_test, screenshot, start_program, wait_for, write_rgb_png)

ALBEDO = (128, 128, 128)
# Normals stored green up as (x, y, z) * 127.5 + 127.5. The light starts at
# the upper left, 35 degrees up: the first leans away from it, the second
# faces halfway between it and the viewer, where a polished surface shines.
AWAY = (204, 128, 230)
TOWARDS = (85, 170, 240)
ROUGH, POLISHED = (230, 230, 230), (26, 26, 26)

IN_OPEN = 0x20
IN_NONBLOCK = 0o4000


class OpenWatch:
    """Tells whether any of some files was opened since the last look, through
    inotify (the files themselves, not their folder)."""

    def __init__(self, paths):
        self.libc = ctypes.CDLL(ctypes.util.find_library("c"), use_errno=True)
        self.fd = self.libc.inotify_init1(IN_NONBLOCK)
        if self.fd < 0:
            raise Failure(f"inotify_init1 failed: errno {ctypes.get_errno()}")
        self.names = {}
        for path in paths:
            wd = self.libc.inotify_add_watch(self.fd, path.encode(), IN_OPEN)
            if wd < 0:
                raise Failure(f"cannot watch {path}: errno {ctypes.get_errno()}")
            self.names[wd] = os.path.basename(path)

    def opened(self):
        """The names of the files opened since the last call."""
        names = set()
        while True:
            try:
                data = os.read(self.fd, 4096)
            except BlockingIOError:
                return names
            offset = 0
            while offset + 16 <= len(data):
                wd, mask, _, length = struct.unpack_from("iIII", data, offset)
                if mask & IN_OPEN:
                    names.add(self.names.get(wd, str(wd)))
                offset += 16 + length

    def close(self):
        os.close(self.fd)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--runner", required=True)
    parser.add_argument("--output", required=True)
    args = parser.parse_args()

    prepare_desktop(args.output)
    folder = os.path.join(args.output, "material")
    os.makedirs(folder, exist_ok=True)
    for name in os.listdir(folder):
        os.remove(os.path.join(folder, name))

    def flat(name, colour):
        path = os.path.join(folder, name)
        write_rgb_png(path, SIZE, SIZE, lambda x, y: colour)
        return path

    def save(name, colour):
        """Saves a map the way editors often do: a new file renamed over it."""
        source = flat("new-" + name, colour)
        save_by_rename_over(os.path.join(folder, name), source)

    albedo = flat("bricks_albedo.png", ALBEDO)
    normal = flat("bricks_normal.png", AWAY)
    flat("bricks_roughness.png", ROUGH)

    grabber = Grabber()
    program = start_program(args.runner, args.program, args.output, normal)
    watch = None
    try:
        # X refuses to read a window that is not on screen yet.
        window = wait_for("the main window on screen", lambda: [
            w for w in windows_titled_tool()
            if "IsViewable" in run(["xwininfo", "-id", w], check=False).stdout.decode()], timeout=60)[0]
        named = re.compile(re.escape(f"{TITLE} - bricks (albedo, normal, roughness) ({SIZE} x {SIZE})") +
                           r" - seam x \d+\.\d, y \d+\.\d, repeat \d+\.\d$")
        wait_for("the title naming the maps", lambda: bool(named.match(raw_title(window))))
        log(f"started with the normal map: {raw_title(window)!r}")

        def brightness():
            """The red of a texel in the middle tile (every map is flat)."""
            shot = grabber.grab(window)
            if not shot:
                return None
            width, height, _ = shot
            return pixel(shot, width // 2 + SIZE // 2, height // 2 + SIZE // 2)[0]

        def expect(what, test):
            try:
                value = wait_for(what, lambda: (lambda v: v if v is not None and test(v) else None)(brightness()),
                                 timeout=15)
            except Failure as e:
                path = os.path.join(args.output, re.sub(r"\W+", "-", what) + "-frame.png")
                screenshot(window, path)
                raise Failure(f"{e}; the title is {raw_title(window)!r} (see {os.path.basename(path)})")
            log(f"{what}: red {value}")
            return value

        # Lit from the upper left, a surface leaning right is darker than
        # the albedo.
        away = expect("the lit view", lambda v: v < ALBEDO[0] - 20)

        save("bricks_normal.png", TOWARDS)
        towards = expect("relit after the normal map's save", lambda v: v > away + 40)

        watch = OpenWatch([albedo, normal])
        save("bricks_roughness.png", POLISHED)
        expect("a highlight after the roughness map's save", lambda v: v > towards + 40)
        opened = watch.opened()
        if opened:
            raise Failure(f"the roughness map's save opened other maps again: {sorted(opened)}")
        if not named.match(raw_title(window)):
            raise Failure(f"the title after the saves: {raw_title(window)!r}")
        log("the roughness map reloaded on its own")

        close_and_expect_success(program, window)
    finally:
        if watch:
            watch.close()
        end_program(program)


if __name__ == "__main__":
    run_test(main)
