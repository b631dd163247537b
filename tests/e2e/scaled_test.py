#!/usr/bin/env python3
"""End-to-end test of the real program on a desktop scaled by 2.

Run on an X display of 1280 x 1024 with a window manager, the program
started with QT_SCALE_FACTOR=2, as on a 4K laptop screen at 200%: the
window's logical size is half its size in device pixels. Started with a
256 x 4 strip, the 2D view at scale 1 must show one texel per device pixel:
the 4 x 4 tiles, every texel row and column in order, filling the middle
of the whole client area (not a corner of it), black around them. The
title says the pixel ratio. The pointer works in device pixels too: a drag
moves the block by as many device pixels as the pointer moved, the wheel
scales about the texel under the pointer, and Reset puts the strip back.
Closing with Alt+F4 ends with status 0. Missing tools or display make it
fail, never skip.
"""
import argparse
import os
import subprocess

from preview_test import STRIP_HEIGHT, STRIP_WIDTH, settled, strip_mismatch, strip_texel
from program_test import (TITLE, Failure, close_and_expect_success, end_program, log, pixel, prepare_desktop,
                          press, run, run_test, screenshot, wait_for, wait_maximised, window_title, windows_named,
                          write_rgb_png)

RATIO = 2


def block_origin(shot):
    """The top-left corner of the block of tiles: the first pixel of texel
    (0, 0)'s colour, scanning down the column where the block starts in the
    middle of the client area; None while it does not show."""
    width, height, _ = shot
    left = width // 2 - 2 * STRIP_WIDTH
    top = next((y for y in range(height) if pixel(shot, left, y) == strip_texel(0, 0)), None)
    return None if top is None else (left, top)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--runner", required=True)
    parser.add_argument("--output", required=True)
    args = parser.parse_args()

    prepare_desktop(args.output)
    png = os.path.join(args.output, "strip.png")
    write_rgb_png(png, STRIP_WIDTH, STRIP_HEIGHT, strip_texel)
    os.environ["QT_SCALE_FACTOR"] = str(RATIO)
    with open(os.path.join(args.output, "program.stdout"), "wb") as stdout, \
         open(os.path.join(args.output, "program.stderr"), "wb") as stderr:
        program = subprocess.Popen([args.runner, args.program, png], stdout=stdout, stderr=stderr)
    try:
        window = wait_for("the main window", lambda: windows_named(TITLE))[0]
        shot = wait_maximised(window, os.path.join(args.output, "start.png"))
        width, height = shot[0], shot[1]
        path = os.path.join(args.output, "strip-frame.png")
        origin = wait_for("the strip (see strip-frame.png)", lambda: block_origin(screenshot(window, path)),
                          timeout=30, interval=0.3)
        shot = settled(window, path)
        left, top = origin
        # The middle of the client area in device pixels. An odd height has
        # no whole number of logical pixels: the toolkit rounds the drawing
        # surface up by one device pixel, which moves the middle by at most
        # one row.
        middle_top = height // 2 - 2 * STRIP_HEIGHT
        if abs(top - middle_top) > 1:
            raise Failure(f"the block's top is at row {top} of {height}, not in the middle ({middle_top}): "
                          "the frame is not drawn over the whole client area (see strip-frame.png)")
        mismatch = strip_mismatch(shot, origin)
        if mismatch is not None:
            raise Failure(f"the strip is not one texel per device pixel (see strip-frame.png): {mismatch}")
        log(f"at pixel ratio {RATIO}, scale 1 shows the 256 x 4 strip texel for device pixel, "
            f"in the middle of the {width} x {height} client area")
        title = window_title(window).strip()  # as xprop prints it: NAME(TYPE) = "TEXT"
        if not title.endswith(f' - pixel ratio {RATIO}"'):
            raise Failure(f"the title does not say the pixel ratio: {title!r}")
        log(f"the title says so: {title!r}")

        # The pointer on an even device pixel of the block (an odd one lies
        # inside a logical pixel): tile 1, texel (78, 2 or 3).
        x = left + STRIP_WIDTH + 78
        y = top + 2 + (top % 2)
        texel = strip_texel(78, y - top)
        run(["xdotool", "windowactivate", "--sync", window])
        run(["xdotool", "mousemove", "--window", window, str(x), str(y)])
        mouse = os.path.join(args.output, "mouse.png")
        run(["xdotool", "click", "4"])
        shot = settled(window, mouse)
        if pixel(shot, x, y) != texel or pixel(shot, x + 1, y + 1) != texel:
            raise Failure(f"after the wheel (scale 2) the pointer is over {pixel(shot, x, y)}, not {texel} "
                          "(see mouse.png)")
        run(["xdotool", "click", "5"])
        if strip_mismatch(settled(window, mouse), origin) is not None:
            raise Failure("wheel up and down did not return the strip to its place (see mouse.png)")
        log("the wheel scales about the texel under the pointer")

        dx, dy = 30, 16
        run(["xdotool", "mousedown", "1"])
        run(["xdotool", "mousemove", "--window", window, str(x + 10), str(y + 4)])
        run(["xdotool", "mousemove", "--window", window, str(x + dx), str(y + dy)])
        run(["xdotool", "mouseup", "1"])
        mismatch = strip_mismatch(settled(window, mouse), (left + dx, top + dy))
        if mismatch is not None:
            raise Failure(f"a drag by ({dx}, {dy}) device pixels did not move the block by as much "
                          f"(see mouse.png): {mismatch}")
        log(f"a drag by ({dx}, {dy}) device pixels moves the block by ({dx}, {dy})")
        press(window, ["r"])
        if strip_mismatch(settled(window, mouse), origin) is not None:
            raise Failure("Reset did not undo the drag (see mouse.png)")
        log("Reset puts the strip back")
        close_and_expect_success(program, window)
    finally:
        end_program(program)


if __name__ == "__main__":
    run_test(main)
