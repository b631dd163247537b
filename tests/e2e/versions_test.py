#!/usr/bin/env python3
"""End-to-end test of the versions with the real program and real keys.

Starts the program on a seamless PNG, saves a second version whose last
eight columns break the wrap, and expects: the title keeps the old seam
score beside the new one ("(was 1.0)"); P shows the first version and P
again the second; D lights exactly the changed columns, red where only red
changed, black elsewhere; R goes back to the second version. Every wait is
bounded; missing tools or display make it fail, never skip.
"""
import argparse
import os
import re
import shutil

from files_test import Grabber, raw_title, save_by_rename_over, windows_titled_tool
from program_test import (SIZE, TITLE, Failure, close_and_expect_success, end_program, log, pixel, prepare_desktop,
                          press, run, run_test, screenshot, start_program, wait_for, write_rgb_png)

CHANGED_FROM = 56  # the first changed column of the second version


def first(x, y):
    """A ramp up and down across: every step 4, the wrap edge too."""
    return (4 * min(x, SIZE - x), 128, 64)


def second(x, y):
    """The first version with its last columns lifted: a seam at the wrap
    edge, and a difference of at least 68 in red there."""
    return (100 + 4 * (x - CHANGED_FROM), 128, 64) if x >= CHANGED_FROM else first(x, y)


def difference(x, y):
    """Four times the difference, clamped: full red on the changed columns."""
    return tuple(min(255, 4 * abs(a - b)) for a, b in zip(first(x, y), second(x, y)))


def shows(shot, texel):
    """The picture tiled 4 by 4 at scale 1 about the middle, texel for
    pixel, at sample texels of every tile (both sides of the change), and
    black around the block."""
    width, height, _ = shot
    left, top = int(width / 2 - 2 * SIZE), int(height / 2 - 2 * SIZE)
    for ty in range(4):
        for tx in range(4):
            for u in (0, 8, 31, 47, 55, 56, 60, 63):
                for v in (0, 33, 63):
                    if pixel(shot, left + tx * SIZE + u, top + ty * SIZE + v) != texel(u, v):
                        return False
    for x, y in [(left - 8, height // 2), (left + 4 * SIZE + 8, height // 2)]:
        if pixel(shot, x, y) != (0, 0, 0):
            return False
    return True


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--runner", required=True)
    parser.add_argument("--output", required=True)
    args = parser.parse_args()

    prepare_desktop(args.output)
    texture = os.path.join(args.output, "texture.png")
    first_png = os.path.join(args.output, "first.png")
    second_png = os.path.join(args.output, "second.png")
    write_rgb_png(first_png, SIZE, SIZE, first)
    write_rgb_png(second_png, SIZE, SIZE, second)
    shutil.copyfile(first_png, texture)

    grabber = Grabber()
    program = start_program(args.runner, args.program, args.output, texture)
    try:
        window = wait_for("the main window", windows_titled_tool)[0]
        named = f"{TITLE} - texture.png (64 x 64)"
        # X refuses to read a window that is not on screen yet.
        wait_for("the window on screen",
                 lambda: "IsViewable" in run(["xwininfo", "-id", window], check=False).stdout.decode())
        wait_for(f"the title {named!r}", lambda: raw_title(window).startswith(named))

        def expect(what, texel, title_ok, timeout=15.0):
            def probe():
                if not title_ok(raw_title(window)):
                    return False
                shot = grabber.grab(window)
                return shot and shows(shot, texel)

            try:
                wait_for(what, probe, timeout=timeout, interval=0.05)
            except Failure as e:
                path = os.path.join(args.output, re.sub(r"\W+", "-", what) + "-frame.png")
                screenshot(window, path)
                raise Failure(f"{e}; the title is {raw_title(window)!r} (see {os.path.basename(path)})")
            log(f"{what}: {raw_title(window)!r}")

        first_title = re.compile(re.escape(named) + r" - seam x 1\.0, y 1\.0, repeat \d+\.\d$")
        expect("the first version", first, lambda t: bool(first_title.match(t)))

        save_by_rename_over(texture, second_png)
        was = re.compile(re.escape(named) +
                         r" - seam x \d+\.\d \(was 1\.0\), y 1\.0, repeat \d+\.\d( \(was \d+\.\d\))?$")
        expect("the second version, with the old score", second, lambda t: bool(was.match(t)))

        press(window, ["p"])
        expect("P: the first version", first, lambda t: t.endswith(" - previous"))
        press(window, ["p"])
        expect("P again: the second version", second, lambda t: bool(was.match(t)))

        press(window, ["d"])
        expect("D: only the changed texels lit", difference, lambda t: t.endswith(" - difference"))

        press(window, ["r"])
        expect("R: the second version", second, lambda t: bool(was.match(t)))

        # A save that cannot be shown keeps both versions as they were.
        bad = os.path.join(args.output, "not-power-of-two.png")
        write_rgb_png(bad, 100, 64, lambda x, y: (200, 0, 0))
        save_by_rename_over(texture, bad)
        expect("a failed reload: the second version stays", second,
               lambda t: " - not reloaded: Bitmap size is not power of two - seam x " in t and "(was 1.0)" in t)
        press(window, ["p"])
        expect("P after the failed reload: the first version", first, lambda t: t.endswith(" - previous"))

        close_and_expect_success(program, window)
    finally:
        end_program(program)


if __name__ == "__main__":
    run_test(main)
