#!/usr/bin/env python3
"""End-to-end test of opening and following files with the real program.

Starts the program with a PNG on its command line, then saves the file the
three ways editors save (in place, a new file renamed over it, deleted and
written again) and expects each new picture on screen within a second; a
save that cannot be shown keeps the last picture and says why in the title,
without a box, until a good save clears it. Ctrl+O opens the picture chooser,
through which a TGA and a WebP open. Follow Clipboard (Ctrl+Shift+V) shows a
picture put on the clipboard by xclip without a key press, and ignores text.
Every wait is bounded; missing tools or display make it fail, never skip.
"""
import argparse
import ctypes
import os
import shutil
import struct
import time

from program_test import (SIZE, TITLE, Failure, ClipboardOwner, XPixels, XWindowAttributes, close_and_expect_success,
                          end_program, log, prepare_desktop, press, run, run_test, screenshot, shows_pasted_image,
                          start_program, wait_for, write_rgb_png)

# One set of quadrant colours a picture, so each save shows something new.
PICTURES = {
    "first": [(255, 0, 0), (0, 255, 0), (0, 0, 255), (255, 255, 0)],
    "in place": [(0, 255, 255), (255, 0, 255), (255, 255, 255), (128, 0, 0)],
    "rename over": [(0, 128, 0), (0, 0, 128), (128, 128, 0), (0, 128, 128)],
    "delete and rewrite": [(128, 0, 128), (255, 128, 0), (0, 255, 128), (128, 255, 0)],
    "good again": [(255, 0, 128), (128, 0, 255), (0, 128, 255), (255, 255, 128)],
    "tga": [(64, 0, 0), (0, 64, 0), (0, 0, 64), (64, 64, 0)],
    "webp": [(192, 0, 0), (0, 192, 0), (0, 0, 192), (192, 192, 0)],
    "clipboard": [(0, 64, 64), (64, 0, 64), (255, 64, 0), (0, 255, 64)],
}
# The bound from a save to the new picture on screen; the tool aims
# at 300 ms after the file settles (100 ms), the rest is margin for the
# screenshot and the sanitizers.
RELOAD_BOUND = 1.0


def windows_titled_tool():
    """Every window whose title starts with the tool's name."""
    result = run(["xdotool", "search", "--name", f"^{TITLE}"], check=False)
    return [w for w in result.stdout.decode().split() if w]


def raw_title(window):
    return run(["xdotool", "getwindowname", window], check=False).stdout.decode().rstrip("\n")


def title_of(window):
    """The title without the seam scores that end it once a picture shows."""
    title = raw_title(window)
    seams = title.rfind(" - seam x ")
    return title if seams < 0 else title[:seams]


class Grabber(XPixels):
    """Whole-window reads, quick enough to time a reload by."""

    def grab(self, window):
        """(width, height, rgb bytes) of the window, or None while it cannot be read."""
        attributes = XWindowAttributes()
        if not self.x11.XGetWindowAttributes(self.display, int(window), ctypes.byref(attributes)):
            return None
        width, height = attributes.width, attributes.height
        image = self.x11.XGetImage(self.display, int(window), 0, 0, width, height, 0xFFFFFFFF, 2)  # ZPixmap
        if not image:
            return None
        try:
            img = image.contents
            if img.bits_per_pixel != 32:
                raise Failure(f"the X server gave {img.bits_per_pixel} bits a pixel; 32 expected")
            raw = ctypes.string_at(img.data, img.bytes_per_line * height)
            stride = img.bytes_per_line
        finally:
            self.x11.XFree(image.contents.data)
            self.x11.XFree(image)
        rgb = bytearray(width * height * 3)
        for y in range(height):
            row = raw[y * stride:y * stride + width * 4]
            # 0x00RRGGBB pixels, least significant byte first: B G R x.
            line = rgb[y * width * 3:(y + 1) * width * 3]
            line[0::3], line[1::3], line[2::3] = row[2::4], row[1::4], row[0::4]
            rgb[y * width * 3:(y + 1) * width * 3] = line
        return width, height, bytes(rgb)


def write_tga(path, quadrants, size=64):
    """An uncompressed TGA 2.0 file, top row first, as the toolkit reads it."""
    header = struct.pack("<BBBHHBHHHHBB", 0, 0, 2, 0, 0, 0, 0, 0, size, size, 24, 0x20)
    pixels = bytearray()
    for y in range(size):
        for x in range(size):
            r, g, b = quadrants[(y >= size // 2) * 2 + (x >= size // 2)]
            pixels += bytes([b, g, r])
    with open(path, "wb") as f:
        f.write(header + bytes(pixels) + struct.pack("<II", 0, 0) + b"TRUEVISION-XFILE.\0")


def write_png(path, quadrants, width=SIZE, height=SIZE):
    write_rgb_png(path, width, height, lambda x, y: quadrants[(y >= height // 2) * 2 + (x >= width // 2)])


def save_in_place(path, source):
    with open(source, "rb") as f:
        data = f.read()
    with open(path, "r+b") as f:
        f.truncate(0)
        f.write(data)


def save_by_rename_over(path, source):
    temporary = os.path.join(os.path.dirname(path), "." + os.path.basename(path) + ".part")
    shutil.copyfile(source, temporary)
    os.replace(temporary, path)


def save_by_delete_and_rewrite(path, source):
    os.remove(path)
    shutil.copyfile(source, path)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--runner", required=True)
    parser.add_argument("--output", required=True)
    args = parser.parse_args()

    prepare_desktop(args.output)

    def picture(name):
        path = os.path.join(args.output, name.replace(" ", "-") + ".png")
        write_png(path, PICTURES[name])
        return path

    texture = os.path.join(args.output, "texture.png")
    shutil.copyfile(picture("first"), texture)
    bad = os.path.join(args.output, "not-power-of-two.png")
    write_png(bad, PICTURES["first"], width=100, height=64)

    grabber = Grabber()
    program = start_program(args.runner, args.program, args.output, texture)
    owners = []
    try:
        named = f"{TITLE} - texture.png (64 x 64)"
        window = wait_for("the main window", windows_titled_tool)[0]
        log(f"main window {window}")
        wait_for(f"the title {named!r}", lambda: title_of(window) == named)
        if not raw_title(window).startswith(named + " - seam x "):
            raise Failure(f"no seam scores after the file name: {raw_title(window)!r}")

        def shows(name, timeout=15.0):
            """Waits until the picture is on screen; the seconds from the
            call to the grab that found it."""
            start = time.monotonic()
            grabbed = [start]

            def probe():
                grabbed[0] = time.monotonic()
                shot = grabber.grab(window)
                return shot and shows_pasted_image(shot, PICTURES[name])

            try:
                wait_for(f"the {name} picture on screen", probe, timeout=timeout, interval=0.02)
            except Failure as e:
                shot = os.path.join(args.output, name.replace(" ", "-") + "-frame.png")
                screenshot(window, shot)
                raise Failure(f"{e} (see {os.path.basename(shot)})")
            return grabbed[0] - start

        shows("first")
        log("started with the file: it shows, and the title names it")

        for name, save in [("in place", save_in_place), ("rename over", save_by_rename_over),
                           ("delete and rewrite", save_by_delete_and_rewrite)]:
            source = picture(name)
            save(texture, source)
            elapsed = shows(name, timeout=2 * RELOAD_BOUND)
            log(f"saved {name}: shown after {elapsed:.2f} s")
            if elapsed > RELOAD_BOUND:
                raise Failure(f"saved {name}: shown only after {elapsed:.2f} s")
        if title_of(window) != named:
            raise Failure(f"title after the saves: {title_of(window)!r}")

        # A save that cannot be shown: the last picture stays, the title says
        # why, and no box opens.
        save_by_rename_over(texture, bad)
        failed = f"{named} - not reloaded: Bitmap size is not power of two"
        wait_for(f"the title {failed!r}", lambda: title_of(window) == failed, timeout=5)
        if windows_titled_tool() != [window]:
            raise Failure(f"another window opened: {windows_titled_tool()}")
        shows("delete and rewrite", timeout=1)
        log("a 100 x 64 save keeps the last picture and says why in the title")

        save_by_rename_over(texture, picture("good again"))
        elapsed = shows("good again", timeout=2 * RELOAD_BOUND)
        if elapsed > RELOAD_BOUND:
            raise Failure(f"the good save showed only after {elapsed:.2f} s")
        wait_for("the problem to leave the title", lambda: title_of(window) == named, timeout=5)
        log("the next good save clears the title")

        # Ctrl+O: the chooser, and through it a TGA and a WebP.
        tga = os.path.join(args.output, "texture.tga")
        write_tga(tga, PICTURES["tga"])
        webp = os.path.join(args.output, "texture.webp")
        run(["convert", picture("webp"), "-define", "webp:lossless=true", webp])
        for name, path in [("tga", tga), ("webp", webp)]:
            press(window, ["ctrl+o"])
            chooser = wait_for("the picture chooser",
                               lambda: [w for w in run(["xdotool", "search", "--name", "^Open Picture$"],
                                                       check=False).stdout.decode().split() if w])[0]
            run(["xdotool", "windowactivate", "--sync", chooser])
            run(["xdotool", "type", "--delay", "20", path])
            run(["xdotool", "key", "Return"])
            shows(name)
            expected = f"{TITLE} - {os.path.basename(path)} (64 x 64)"
            wait_for(f"the title {expected!r}", lambda: title_of(window) == expected, timeout=5)
            log(f"Ctrl+O opened the chooser, and the {name.upper()} chosen there shows")

        # Follow Clipboard: a picture shows without a key press; text is
        # passed over without a box.
        press(window, ["ctrl+shift+v"])
        owners.append(ClipboardOwner("image/png", picture("clipboard")))
        shows("clipboard")
        wait_for("the plain title", lambda: title_of(window) == TITLE, timeout=5)
        log("Follow Clipboard shows a picture put on the clipboard")
        owners.pop().end()
        text = os.path.join(args.output, "text.txt")
        with open(text, "w") as f:
            f.write("some words, not a picture")
        owners.append(ClipboardOwner("UTF8_STRING", text))
        # Nothing is to happen: watch for a while that it does not.
        deadline = time.monotonic() + 1.5
        while time.monotonic() < deadline:
            if windows_titled_tool() != [window] or title_of(window) != TITLE:
                raise Failure(f"text on the clipboard changed something: {windows_titled_tool()}, "
                              f"{title_of(window)!r}")
            time.sleep(0.1)
        shows("clipboard", timeout=1)
        owners.pop().end()
        log("text on the clipboard changes nothing and opens no box")

        close_and_expect_success(program, window)
    finally:
        for owner in owners:
            owner.end()
        end_program(program)


if __name__ == "__main__":
    run_test(main)
