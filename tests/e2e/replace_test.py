#!/usr/bin/env python3
"""End-to-end test of the window answering keys while a large picture replaces another.

Starts the program on an 8192 x 8192 PNG and saves the file again with other
colours; while the reload works, a view key is pressed every 0.4 s and each
must change the picture on screen within 0.5 s. Then a 16384 x 16384 PNG is
pasted and, once it shows, another one of that size: the keys again, the
same way, while it replaces the first. Both new pictures must arrive, and
the program must end with status 0. The load average is logged with the
times, as the times depend on what else the machine runs.
"""
import argparse
import os
import shutil
import time

from files_test import save_by_rename_over
from program_test import (TITLE, ClipboardOwner, Failure, KeyAnswer, close_and_expect_success, end_program, log,
                          prepare_desktop, press, run, run_test, start_program, wait_for, window_title,
                          windows_named, write_large_png)

KEY_INTERVAL = 0.4  # seconds between the key presses
ANSWER_BOUND = 0.5  # seconds from a key to the changed picture
KEYS = ["2", "3", "2", "3", "2", "3"]
FIRST = [(255, 0, 0), (0, 255, 0), (0, 0, 255), (255, 255, 0)]
SECOND = [(0, 255, 255), (255, 0, 255), (255, 255, 255), (128, 0, 0)]


def keys_while_busy(answer, window, what, busy=True):
    """Presses the keys KEY_INTERVAL apart while the title says the work is
    under way (or, not busy, at rest, for comparison); fails when one took
    longer than ANSWER_BOUND to change a band across the window's middle."""
    geometry = dict(line.split("=", 1) for line in
                    run(["xdotool", "getwindowgeometry", "--shell", window]).stdout.decode().split() if "=" in line)
    width, height = int(geometry["WIDTH"]), int(geometry["HEIGHT"])
    band = (0, height // 2 - 16, width, 32)
    run(["xdotool", "windowactivate", "--sync", window])
    if busy and "..." not in window_title(window):
        raise Failure(f"the {what} ended before the keys: the check shows nothing")
    times = []
    next_press = time.monotonic()
    for key in KEYS:
        time.sleep(max(0.0, next_press - time.monotonic()))
        next_press = time.monotonic() + KEY_INTERVAL
        try:
            times.append(answer.seconds(window, band, key, timeout=5))
        except Failure as failure:
            raise Failure(f"{failure} during the {what}") from None
    still = "..." in window_title(window)
    load = os.getloadavg()[0]
    log(f"{what}: keys answered in " + ", ".join(f"{1000 * t:.0f}" for t in times) +
        f" ms; the {what} {'still' if still else 'no longer'} under way after the last; load {load:.1f}")
    slowest = max(times)
    if busy and slowest > ANSWER_BOUND:
        raise Failure(f"a key took {1000 * slowest:.0f} ms to show during the {what} (at most "
                      f"{1000 * ANSWER_BOUND:.0f} ms; load {load:.1f})")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--runner", required=True)
    parser.add_argument("--output", required=True)
    args = parser.parse_args()

    prepare_desktop(args.output)
    texture = os.path.join(args.output, "texture.png")
    saved = os.path.join(args.output, "saved.png")
    pasted = [os.path.join(args.output, "first-large.png"), os.path.join(args.output, "second-large.png")]
    write_large_png(texture, 8192, FIRST)
    write_large_png(saved, 8192, SECOND)
    for path, colours in zip(pasted, [FIRST, SECOND]):
        write_large_png(path, 16384, colours)
    log("pictures written")

    answer = KeyAnswer()
    program = start_program(args.runner, args.program, args.output, texture)
    owner = None
    try:
        window = wait_for("the main window", lambda: windows_named(TITLE), timeout=60)[0]
        named = f"{TITLE} - texture.png (8192 x 8192)"
        wait_for(f"the title {named!r}", lambda: named in window_title(window) and "..." not in window_title(window),
                 timeout=400, interval=0.2)
        # The same keys with nothing under way, for comparison on a loaded
        # machine.
        keys_while_busy(answer, window, "rest", busy=False)

        # A reload after a save.
        save_by_rename_over(texture, saved)
        wait_for("the reload to start", lambda: "loading 8192 x 8192..." in window_title(window), timeout=30,
                 interval=0.02)
        keys_while_busy(answer, window, "reload")
        wait_for("the reload to end", lambda: "..." not in window_title(window), timeout=120, interval=0.2)
        if "not reloaded" in window_title(window):
            raise Failure(f"the save did not show: {window_title(window)}")

        # A 16384 x 16384 paste over another.
        for number, path in enumerate(pasted):
            if owner:
                owner.end()
            owner = ClipboardOwner("image/png", path)
            press(window, ["ctrl+v"])
            wait_for("the paste to start", lambda: "pasting 16384 x 16384..." in window_title(window), timeout=60,
                     interval=0.02)
            if number == 1:
                keys_while_busy(answer, window, "replacing paste")
            wait_for("the paste to end", lambda: "..." not in window_title(window), timeout=240, interval=0.2)
            # A pasted picture's title has its seam scores, and no problem.
            if "seam x " not in window_title(window) or program.poll() is not None:
                raise Failure(f"the 16384 x 16384 picture did not show: {window_title(window)!r}")
        log("both 16384 x 16384 pictures arrived")
        close_and_expect_success(program, window)
    finally:
        if owner:
            owner.end()
        end_program(program)


if __name__ == "__main__":
    run_test(main)
