#!/usr/bin/env python3
"""End-to-end test of the real program's preview on a screen of its own.

Run on a display whose maximised client area has an odd height (1280 x 1024
with openbox gives 1280 x 1005). Pastes a 256 x 4 strip with a real Ctrl+V
and checks that the 2D view at scale 1 shows every texel row in order, the
first and last included, also after a visit to the wall and floor views,
and that --render draws that frame pixel for pixel; then measures the program's own processor time at
rest in each view (from /proc, at least 5 s each; above 2% of a core
fails) and times a key press until the picture changes (within 100 ms).
Missing tools or display make it fail, never skip.
"""
import argparse
import os
import select
import subprocess
import time

from program_test import (TITLE, ClipboardOwner, Failure, close_and_expect_success, end_program, log, pixel,
                          prepare_desktop, press, run, run_test, screenshot, start_program, wait_for, wait_maximised,
                          windows_named, write_rgb_png)

STRIP_WIDTH, STRIP_HEIGHT = 256, 4
REST_SECONDS = 5.0
REST_LIMIT = 0.02  # of one core
ANSWER_LIMIT = 0.100  # seconds from key press to changed picture


def strip_texel(u, v):
    """A different colour for every texel, none black."""
    return (u, 40 + 60 * v, 255 - u)


def strip_mismatch(shot, origin=None):
    """None when the 4 x 4 tiles of the strip sit exactly in the middle (or
    with their top-left corner at origin) at scale 1 with black above and
    below; else what is wrong."""
    width, height, _ = shot
    left, top = origin or (width // 2 - 2 * STRIP_WIDTH, height // 2 - 2 * STRIP_HEIGHT)
    for y in range(4 * STRIP_HEIGHT):
        v = y % STRIP_HEIGHT
        for x in range(4 * STRIP_WIDTH):
            expected = strip_texel(x % STRIP_WIDTH, v)
            actual = pixel(shot, left + x, top + y)
            if actual != expected:
                shown = [r for r in range(STRIP_HEIGHT) if actual == strip_texel(x % STRIP_WIDTH, r)]
                return (f"pixel ({left + x}, {top + y}), texel row {v} of its tile, is {actual}"
                        + (f": texel row {shown[0]}" if shown else ""))
    for y in (top - 1, top + 4 * STRIP_HEIGHT):
        for x in range(left, left + 4 * STRIP_WIDTH, 7):
            if pixel(shot, x, y) != (0, 0, 0):
                return f"pixel ({x}, {y}) next to the block is {pixel(shot, x, y)}, not black"
    return None


def mouse_navigation(window, width, height, output):
    """Real pointer events: the wheel scales about the pointer (the texel
    under it stays), a left drag moves the block pixel for pixel, and Reset
    puts the strip back exactly."""
    left, top = width // 2 - 2 * STRIP_WIDTH, height // 2 - 2 * STRIP_HEIGHT
    # A pixel of the block: tile 1, texel (77, 2).
    x, y = left + STRIP_WIDTH + 77, top + 2
    run(["xdotool", "windowactivate", "--sync", window])
    run(["xdotool", "mousemove", "--window", window, str(x), str(y)])
    path = os.path.join(output, "mouse.png")
    for button, scale in (("4", 2), ("5", 1)):
        run(["xdotool", "click", button])
        shot = settled(window, path)
        if pixel(shot, x, y) != strip_texel(77, 2):
            raise Failure(f"after the wheel (scale {scale}) the pointer is over {pixel(shot, x, y)}, "
                          f"not texel (77, 2) {strip_texel(77, 2)}")
    if strip_mismatch(shot) is not None:
        raise Failure(f"wheel up and down did not return the strip to its place: {strip_mismatch(shot)}")
    log("the wheel scales about the pointer and back")

    dx, dy = 31, 17
    run(["xdotool", "mousedown", "1"])
    run(["xdotool", "mousemove", "--window", window, str(x + 10), str(y + 5)])
    run(["xdotool", "mousemove", "--window", window, str(x + dx), str(y + dy)])
    run(["xdotool", "mouseup", "1"])
    shot = settled(window, path)
    for u in range(0, STRIP_WIDTH, 5):
        for v in range(STRIP_HEIGHT):
            if pixel(shot, left + dx + u, top + dy + v) != strip_texel(u, v):
                raise Failure(f"after a drag by ({dx}, {dy}) texel ({u}, {v}) is not there (see mouse.png)")
    log(f"a drag by ({dx}, {dy}) moves the block by ({dx}, {dy}) pixels")
    press(window, ["r"])
    shot = settled(window, path)
    if strip_mismatch(shot) is not None:
        raise Failure(f"Reset did not undo the drag: {strip_mismatch(shot)}")
    log("Reset puts the strip back")


def read_picture(path):
    """A picture file's pixels: (width, height, rgb bytes), as screenshot gives them."""
    ppm = run(["convert", path, "-depth", "8", "ppm:-"]).stdout
    parts = ppm.split(maxsplit=4)
    width, height = int(parts[1]), int(parts[2])
    return width, height, parts[4][: width * height * 3]


def two_d_after_the_other_views(window, width, height, args, png):
    """Keys 2, 3, 1: the 2D view shown again after the wall and the floor
    is still the strip's own texels at scale 1, and --render of the same
    picture at the same client size draws the same frame."""
    shots = {}
    previous = settled(window, os.path.join(args.output, "views-start.png"))
    for key, view in [("2", "wall"), ("3", "floor"), ("1", "2D")]:
        press(window, [key])
        # Each view drawn and on screen before the next key.
        path = os.path.join(args.output, f"views-{view}.png")
        wait_for(f"the {view} view (see {os.path.basename(path)})", lambda: screenshot(window, path) != previous,
                 timeout=15, interval=0.2)
        shots[view] = previous = settled(window, path)
    mismatch = strip_mismatch(shots["2D"])
    if mismatch is not None:
        raise Failure(f"after the wall and floor the 2D view is not the strip's texels (see views-2D.png): {mismatch}")
    log("2D after wall and floor: the strip's texels exactly")

    rendered = os.path.join(args.output, "views-2D-render.png")
    run([args.runner, args.program, "--render", rendered, "--size", f"{width}x{height}", png], timeout=120)
    frame = read_picture(rendered)
    if frame[:2] != shots["2D"][:2]:
        raise Failure(f"--render drew {frame[0]} x {frame[1]}, the window shows {width} x {height}")
    if frame[2] != shots["2D"][2]:
        differing = [(x, y) for y in range(height) for x in range(width)
                     if pixel(frame, x, y) != pixel(shots["2D"], x, y)]
        x, y = differing[0]
        raise Failure(f"--render differs from the window in {len(differing)} pixels, first ({x}, {y}): "
                      f"{pixel(frame, x, y)} against {pixel(shots['2D'], x, y)} "
                      "(see views-2D-render.png and views-2D.png)")
    log("--render draws the window's 2D frame pixel for pixel")


def processor_seconds(pid):
    """User plus system time of the process, all its threads, in seconds."""
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    # Fields 14 and 15 of stat(5), counted from the state (field 3) here.
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def settled(window, path):
    """Waits until two screenshots in a row agree; returns the last."""
    previous = [None]

    def same():
        shot = screenshot(window, path)
        if shot == previous[0]:
            return shot
        previous[0] = shot
        return None

    return wait_for("the picture to settle", same, timeout=30, interval=0.2)


def answer_time(frame_watch, window, band, key):
    """Seconds from just before the key is sent until the band changes."""
    watcher = subprocess.Popen([frame_watch, window, *map(str, band), "3000"], stdout=subprocess.PIPE,
                               stderr=subprocess.DEVNULL, text=True)
    try:
        ready, _, _ = select.select([watcher.stdout], [], [], 20)
        if not ready or watcher.stdout.readline().strip() != "ready":
            raise Failure("the frame watcher could not read the window")
        sent = time.monotonic()
        run(["xdotool", "key", key])
        line = watcher.stdout.readline().strip()
        if line == "timeout" or not line:
            raise Failure(f"the key {key} did not change the picture within 3 s")
        return float(line) - sent
    finally:
        if watcher.poll() is None:
            watcher.kill()
        watcher.wait(timeout=10)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--runner", required=True)
    parser.add_argument("--frame-watch", required=True)
    parser.add_argument("--output", required=True)
    args = parser.parse_args()

    prepare_desktop(args.output)
    png = os.path.join(args.output, "strip.png")
    write_rgb_png(png, STRIP_WIDTH, STRIP_HEIGHT, strip_texel)
    program = start_program(args.runner, args.program, args.output)
    owner = None
    try:
        window = wait_for("the main window", lambda: windows_named(TITLE))[0]
        shot = wait_maximised(window, os.path.join(args.output, "start.png"))
        width, height = shot[0], shot[1]
        if height % 2 == 0:
            raise Failure(f"the client area's height {height} is even here: choose a screen size that makes it odd")
        # The window belongs to the program itself, not to the runner that
        # started it.
        pid = int(run(["xdotool", "getwindowpid", window]).stdout.decode().strip())

        owner = ClipboardOwner("image/png", png)
        press(window, ["ctrl+v"])
        last = [None]

        def strip_shows():
            last[0] = strip_mismatch(screenshot(window, os.path.join(args.output, "strip-frame.png")))
            return last[0] is None

        try:
            wait_for("the pasted strip", strip_shows, timeout=15, interval=0.3)
        except Failure:
            raise Failure(f"the strip is not shown exactly (see strip-frame.png): {last[0]}")
        log("the 256 x 4 strip shows every row in order at scale 1")
        owner.end()
        owner = None
        two_d_after_the_other_views(window, width, height, args, png)
        mouse_navigation(window, width, height, args.output)

        for key, view in [("2", "wall"), ("3", "floor"), ("1", "2D")]:
            press(window, [key])
            settled(window, os.path.join(args.output, f"rest-{view}.png"))
            before, start = processor_seconds(pid), time.monotonic()
            # Measured over a fixed time: what is measured is that nothing
            # happens in it.
            time.sleep(REST_SECONDS)
            share = (processor_seconds(pid) - before) / (time.monotonic() - start)
            log(f"{view} at rest: {100 * share:.2f}% of a core")
            if share > REST_LIMIT:
                raise Failure(f"the {view} view costs {100 * share:.1f}% of a core at rest (at most "
                              f"{100 * REST_LIMIT:.0f}%)")

        # Scale Up and Down in turn, watching rows across the middle. A busy
        # machine can delay one answer; the best of a few shows whether the
        # program answers at once.
        run(["xdotool", "windowactivate", "--sync", window])
        band = (0, height // 2 - 16, width, 32)
        times = []
        for key in ["equal", "minus", "equal", "minus", "equal"]:
            times.append(answer_time(args.frame_watch, window, band, key))
            if times[-1] <= ANSWER_LIMIT:
                break
            settled(window, os.path.join(args.output, "answer.png"))
        log("key to picture: " + ", ".join(f"{1000 * t:.0f} ms" for t in times))
        if min(times) > ANSWER_LIMIT:
            raise Failure(f"a key press takes {1000 * min(times):.0f} ms to show (at most "
                          f"{1000 * ANSWER_LIMIT:.0f} ms)")

        close_and_expect_success(program, window)
    finally:
        if owner:
            owner.end()
        end_program(program)


if __name__ == "__main__":
    run_test(main)
