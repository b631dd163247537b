#!/usr/bin/env python3
"""End-to-end test of the real program on the current X display.

Starts the program, checks that it opens maximised with its title, pastes a
PNG put on the clipboard by xclip with a real Ctrl+V and finds it in a
screenshot, pastes text and reads the message box that answers, closes the
box, pastes a 16384 x 16384 PNG and switches the view while that paste
works, then closes the window during another such paste, and expects exit
status 0. Every wait is bounded. Missing tools or display make it fail,
never skip.
"""
import argparse
import ctypes
import ctypes.util
import os
import shutil
import signal
import struct
import subprocess
import sys
import time
import zlib

TITLE = "Texture Tessellon"
# Quadrant colours of the pasted image: top-left, top-right, bottom-left,
# bottom-right.
QUADRANTS = [(255, 0, 0), (0, 255, 0), (0, 0, 255), (255, 255, 0)]
SIZE = 64


class Failure(Exception):
    pass


class XImage(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.POINTER(ctypes.c_ubyte)), ("byte_order", ctypes.c_int),
                ("bitmap_unit", ctypes.c_int), ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int),
                ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int), ("bits_per_pixel", ctypes.c_int)]


class XWindowAttributes(ctypes.Structure):
    _fields_ = [("x", ctypes.c_int), ("y", ctypes.c_int), ("width", ctypes.c_int), ("height", ctypes.c_int),
                ("rest", ctypes.c_byte * 256)]


def log(text):
    print(text, flush=True)


def run(args, timeout=20, check=True, input_bytes=None):
    result = subprocess.run(args, capture_output=True, timeout=timeout, input=input_bytes)
    if check and result.returncode != 0:
        raise Failure(f"{' '.join(args)} failed ({result.returncode}): {result.stderr.decode(errors='replace')}")
    return result


def wait_for(what, probe, timeout=20.0, interval=0.1):
    """Calls probe until it returns something true; fails after timeout."""
    deadline = time.monotonic() + timeout
    while True:
        value = probe()
        if value:
            return value
        if time.monotonic() > deadline:
            raise Failure(f"timed out after {timeout:.0f} s waiting for {what}")
        time.sleep(interval)


def write_rgb_png(path, width, height, colour):
    """An 8-bit RGB PNG whose pixel (x, y) is colour(x, y), an (r, g, b) tuple."""
    rows = []
    for y in range(height):
        row = bytearray([0])
        for x in range(width):
            row += bytes(colour(x, y))
        rows.append(bytes(row))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(b"".join(rows))))
        f.write(chunk(b"IEND", b""))


def write_png(path):
    write_rgb_png(path, SIZE, SIZE, lambda x, y: QUADRANTS[(y >= SIZE // 2) * 2 + (x >= SIZE // 2)])


def write_large_png(path, size, quadrants=QUADRANTS):
    """A size x size RGB PNG of four coloured quarters, written row by row."""
    half = size // 2
    top = b"\0" + bytes(quadrants[0]) * half + bytes(quadrants[1]) * half
    bottom = b"\0" + bytes(quadrants[2]) * half + bytes(quadrants[3]) * half

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    deflate = zlib.compressobj(1)
    parts = []
    for row in (top, bottom):
        for _ in range(half // 256):
            parts.append(deflate.compress(row * 256))
    parts.append(deflate.flush())
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 2, 0, 0, 0)))
        f.write(chunk(b"IDAT", b"".join(parts)))
        f.write(chunk(b"IEND", b""))


class XPixels:
    """The window's pixels straight from the X server through libX11, from
    this process: a few milliseconds a read, where ImageMagick's import,
    started as a program, takes a third of a second."""

    def __init__(self):
        self.x11 = ctypes.CDLL(ctypes.util.find_library("X11"))
        self.x11.XOpenDisplay.restype = ctypes.c_void_p
        self.x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.x11.XGetImage.restype = ctypes.POINTER(XImage)
        self.x11.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                                       ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
        self.x11.XGetWindowAttributes.argtypes = [ctypes.c_void_p, ctypes.c_ulong,
                                                  ctypes.POINTER(XWindowAttributes)]
        self.x11.XFree.argtypes = [ctypes.c_void_p]
        self.display = self.x11.XOpenDisplay(None)
        if not self.display:
            raise Failure("cannot open the X display through libX11")

    def pixels(self, window, area):
        """The raw rows (ZPixmap, 32 bits a pixel) of the area (x, y, width,
        height) of the window."""
        x, y, width, height = area
        image = self.x11.XGetImage(self.display, int(window), x, y, width, height, 0xFFFFFFFF, 2)  # ZPixmap
        if not image:
            raise Failure("cannot read the window's pixels")
        try:
            return ctypes.string_at(image.contents.data, image.contents.bytes_per_line * height)
        finally:
            self.x11.XFree(image.contents.data)
            self.x11.XFree(image)


class KeyAnswer(XPixels):
    """Times from outside the program how soon a key changes a part of the
    window: the key goes through XTest and the pixels are read through
    libX11, both from this process, so the time counts from the moment the
    key reaches the X server to the first read that sees the change. Started
    as programs (xdotool, ImageMagick's import), they would add their own
    start-up to the window's time, up to half a second on a loaded machine."""

    def __init__(self):
        super().__init__()
        self.xtst = ctypes.CDLL(ctypes.util.find_library("Xtst"))
        self.x11.XStringToKeysym.restype = ctypes.c_ulong
        self.x11.XStringToKeysym.argtypes = [ctypes.c_char_p]
        self.x11.XKeysymToKeycode.restype = ctypes.c_ubyte
        self.x11.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        self.x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        self.xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]

    def seconds(self, window, area, key, timeout=10.0):
        """Presses and releases key (an X keysym name such as "2") and
        returns the seconds until the area (x, y, width, height) of the
        focused window changed."""
        code = self.x11.XKeysymToKeycode(self.display, self.x11.XStringToKeysym(key.encode()))
        if not code:
            raise Failure(f"no key code for {key!r}")
        before = self.pixels(window, area)
        sent = time.monotonic()
        self.xtst.XTestFakeKeyEvent(self.display, code, 1, 0)
        self.xtst.XTestFakeKeyEvent(self.display, code, 0, 0)
        self.x11.XSync(self.display, 0)
        while self.pixels(window, area) == before:
            if time.monotonic() - sent > timeout:
                raise Failure(f"the key {key} did not change the window within {timeout:.0f} s")
            time.sleep(0.002)
        return time.monotonic() - sent


def window_title(window):
    return window_property(window, "_NET_WM_NAME")


def windows_named(title):
    """Windows whose title is `title`, alone or followed by " - " and what
    the window has to say (a file, the seam scores)."""
    result = run(["xdotool", "search", "--name", f"^{title}( - .*)?$"], check=False)
    return [w for w in result.stdout.decode().split() if w]


def window_property(window, name):
    return run(["xprop", "-id", window, name], check=False).stdout.decode()


def screenshot(window, path):
    """The window's pixels: (width, height, rgb bytes); also saved as PNG."""
    run(["import", "-window", window, path])
    ppm = run(["convert", path, "-depth", "8", "ppm:-"]).stdout
    # P6 <width> <height> <max> then the pixels.
    parts = ppm.split(maxsplit=4)
    width, height = int(parts[1]), int(parts[2])
    return width, height, parts[4][: width * height * 3]


def settled_screenshot(window, path, timeout=20.0):
    """A screenshot once the window has stopped changing: two in a row agree."""
    previous = [screenshot(window, path)]

    def settled():
        shot = screenshot(window, path)
        if shot == previous[0]:
            return shot
        previous[0] = shot
        return None

    return wait_for(f"window {window} to stop changing", settled, timeout=timeout, interval=0.1)


def pixel(shot, x, y):
    width, _, data = shot
    i = (y * width + x) * 3
    return tuple(data[i : i + 3])


def shows_pasted_image(shot, quadrants=QUADRANTS):
    """The pasted image (four quadrants of these colours) tiled 4 by 4 at
    scale 1 in the middle, black around."""
    width, height, _ = shot
    cx, cy = width / 2, height / 2
    left, top = int(cx - 2 * SIZE), int(cy - 2 * SIZE)
    for ty in range(4):
        for tx in range(4):
            for q, colour in enumerate(quadrants):
                x = left + tx * SIZE + (q % 2) * (SIZE // 2) + SIZE // 4
                y = top + ty * SIZE + (q // 2) * (SIZE // 2) + SIZE // 4
                if pixel(shot, x, y) != colour:
                    return False
    for x, y in [(left - 8, int(cy)), (left + 4 * SIZE + 8, int(cy)), (int(cx), top - 8), (int(cx), top + 4 * SIZE + 8)]:
        if pixel(shot, x, y) != (0, 0, 0):
            return False
    return True


class ClipboardOwner:
    """xclip serving one file as one type, in the foreground so it can be ended."""

    def __init__(self, target, path):
        self.process = subprocess.Popen(
            ["xclip", "-quiet", "-selection", "clipboard", "-t", target, "-i", path],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        wait_for(f"xclip to offer {target}",
                 lambda: target in run(["xclip", "-o", "-selection", "clipboard", "-t", "TARGETS"], check=False)
                 .stdout.decode())

    def end(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait(timeout=10)


def press(window, keys):
    run(["xdotool", "windowactivate", "--sync", window])
    run(["xdotool", "key", "--delay", "50"] + keys)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--runner", required=True)
    parser.add_argument("--reference-box", required=True)
    parser.add_argument("--output", required=True)
    args = parser.parse_args()

    prepare_desktop(args.output)
    png = os.path.join(args.output, "pasted.png")
    write_png(png)
    text = os.path.join(args.output, "text.txt")
    with open(text, "w") as f:
        f.write("some text, not a picture")

    program = start_program(args.runner, args.program, args.output)
    owners = []
    try:
        main_window = wait_for("the main window", lambda: windows_named(TITLE))[0]
        log(f"main window {main_window}")

        # Title and window state.
        name = window_property(main_window, "_NET_WM_NAME")
        if f'"{TITLE}"' not in name:
            raise Failure(f"window title: {name.strip()}")
        shot = wait_maximised(main_window, os.path.join(args.output, "start.png"))
        # Before any paste the placeholder shows: white with black lines, in
        # the middle.
        def placeholder_shows():
            s = screenshot(main_window, os.path.join(args.output, "start.png"))
            return pixel(s, s[0] // 2 - 64 + 5, s[1] // 2 - 64 + 2) == (255, 255, 255) and not shows_pasted_image(s)

        wait_for("the placeholder (see start.png)", placeholder_shows, timeout=15, interval=0.3)
        log("the placeholder shows")

        # A PNG on the clipboard, pasted with Ctrl+V.
        owners.append(ClipboardOwner("image/png", png))
        press(main_window, ["ctrl+v"])
        wait_for("the pasted image on screen (see pasted-frame.png)",
                 lambda: shows_pasted_image(screenshot(main_window, os.path.join(args.output, "pasted-frame.png"))),
                 timeout=15, interval=0.3)
        log("the pasted PNG shows")
        # The clipboard still holds the same PNG.
        served = run(["xclip", "-o", "-selection", "clipboard", "-t", "image/png"]).stdout
        with open(png, "rb") as f:
            if served != f.read():
                raise Failure("the clipboard's PNG changed")
        owners.pop().end()

        # Text on the clipboard: the box "No bitmap in the clipboard".
        owners.append(ClipboardOwner("UTF8_STRING", text))
        press(main_window, ["ctrl+v"])
        box = wait_for("the message box", lambda: [w for w in windows_named(TITLE) if w != main_window])[0]
        log(f"message box {box}")
        shown = settled_screenshot(box, os.path.join(args.output, "message-box.png"))
        owners.pop().end()
        # Its words, read by comparing it with boxes of known text shown the
        # same way: only the right one matches pixel for pixel.
        def reference(text, name):
            process = subprocess.Popen([args.reference_box, text], stdout=subprocess.DEVNULL,
                                       stderr=subprocess.DEVNULL)
            try:
                ref = wait_for("the reference box",
                               lambda: [w for w in windows_named(TITLE) if w not in (main_window, box)])[0]
                return settled_screenshot(ref, os.path.join(args.output, name))
            finally:
                process.terminate()
                process.wait(timeout=10)

        if reference("No bitmap in the clipboard", "reference-box.png") != shown:
            raise Failure("the box does not say \"No bitmap in the clipboard\" "
                          "(see message-box.png and reference-box.png)")
        if reference("Invalid bitmap in the clipboard", "other-box.png") == shown:
            raise Failure("boxes with different texts look the same: the comparison proves nothing")
        log("the box says \"No bitmap in the clipboard\"")
        press(box, ["Return"])
        wait_for("the box to close", lambda: box not in windows_named(TITLE))
        if main_window not in windows_named(TITLE):
            raise Failure("the main window went away with the box")
        # Still painting: the last paste is still on screen.
        after_box = settled_screenshot(main_window, os.path.join(args.output, "after-box.png"))
        if program.poll() is not None:
            raise Failure(f"the program ended after the box closed (status {program.returncode})")
        if not shows_pasted_image(after_box):
            raise Failure("the window no longer shows the pasted image after the box")
        log("the program runs on after the box")

        # A 16384 x 16384 paste works off the window's thread: while it runs,
        # the view key 2 switches the view within half a second.
        large = os.path.join(args.output, "large.png")
        write_large_png(large, 16384)
        owners.append(ClipboardOwner("image/png", large))
        press(main_window, ["ctrl+v"])
        wait_for("the title to say the paste is under way",
                 lambda: "pasting 16384 x 16384..." in window_title(main_window), timeout=60, interval=0.05)
        run(["xdotool", "windowactivate", "--sync", main_window])
        elapsed = KeyAnswer().seconds(main_window, (shot[0] // 2 - 64, shot[1] // 2 - 64, 128, 128), "2")
        still_pasting = "pasting" in window_title(main_window)
        log(f"the view changed {elapsed:.2f} s after the key, the paste {'still' if still_pasting else 'no longer'} "
            f"under way; load {os.getloadavg()[0]:.1f}")
        if not still_pasting:
            raise Failure("the paste ended before the view changed: the check shows nothing")
        if elapsed > 0.5:
            raise Failure(f"the view took {elapsed:.2f} s to change during the paste")
        wait_for("the large paste to end", lambda: "pasting" not in window_title(main_window), timeout=180,
                 interval=0.2)
        if "seam x " not in window_title(main_window):
            raise Failure(f"no seam score in the title after the paste: {window_title(main_window)}")
        if program.poll() is not None:
            raise Failure(f"the program ended during the large paste (status {program.returncode})")
        log("the 16384 x 16384 paste arrived")

        # Closing the window during another paste ends the program promptly,
        # with status 0.
        press(main_window, ["ctrl+v"])
        wait_for("the second large paste to start", lambda: "pasting" in window_title(main_window), timeout=60,
                 interval=0.05)
        run(["xdotool", "key", "alt+F4"])
        status = program.wait(timeout=30)
        if status != 0:
            raise Failure(f"exit status {status} (see program.stderr)")
        log("closed during a paste, exit status 0")
    finally:
        for owner in owners:
            owner.end()
        end_program(program)


def prepare_desktop(output):
    """Fails unless there is a display with the tools the tests use and no
    window of the program open; makes the output folder."""
    if not os.environ.get("DISPLAY"):
        raise Failure("no X display (run under scripts/with-display)")
    for tool in ["xdotool", "xclip", "xprop", "import", "convert"]:
        if not shutil.which(tool):
            raise Failure(f"{tool} is missing (scripts/install-deps installs it)")
    os.makedirs(output, exist_ok=True)
    if windows_named(TITLE):
        raise Failure(f"a window named {TITLE!r} is already open")


def wait_maximised(window, path):
    """Waits until the window is maximised and shows a frame of that size;
    returns a screenshot of it."""
    wait_for("the maximised state",
             lambda: all(s in window_property(window, "_NET_WM_STATE")
                         for s in ["_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ"]))
    root = run(["xdotool", "getdisplaygeometry"]).stdout.decode().split()
    shot = wait_for("a maximised frame",
                    lambda: (lambda s: s if s[0] >= int(root[0]) - 16 else None)(screenshot(window, path)))
    log(f"maximised: {shot[0]} x {shot[1]} on a {root[0]} x {root[1]} screen")
    return shot


def start_program(runner, program, output, *arguments):
    """Starts the program (with its arguments) through the runner, its output
    kept in the folder."""
    with open(os.path.join(output, "program.stdout"), "wb") as stdout, \
         open(os.path.join(output, "program.stderr"), "wb") as stderr:
        return subprocess.Popen([runner, program, *arguments], stdout=stdout, stderr=stderr)


def close_and_expect_success(program, window):
    """Closes the window with Alt+F4; the program must end with status 0."""
    press(window, ["alt+F4"])
    status = program.wait(timeout=60)
    if status != 0:
        raise Failure(f"exit status {status} (see program.stderr)")
    log("closed, exit status 0")


def end_program(program):
    """Ends the program if it still runs: politely first, then for sure."""
    if program.poll() is None:
        program.send_signal(signal.SIGTERM)
        try:
            program.wait(timeout=10)
        except subprocess.TimeoutExpired:
            program.kill()
            program.wait(timeout=10)


def run_test(test):
    """Runs the test and reports PASSED, or FAILED with the reason and exit status 1."""
    try:
        test()
    except (Failure, subprocess.TimeoutExpired) as e:
        print(f"FAILED: {e}", file=sys.stderr)
        sys.exit(1)
    print("PASSED")


if __name__ == "__main__":
    run_test(main)
