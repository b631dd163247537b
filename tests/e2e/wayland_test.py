#!/usr/bin/env python3
"""End-to-end test of the real program on Wayland, inside a nested compositor.

Run under scripts/with-weston in each of its modes (weston bare, weston as
Debian ships it with its panel, and that with pixman), or under
scripts/with-sway (sway as Debian ships it, the program run as sway's
unprivileged user); both under scripts/with-display. Below, "weston" stands
for either. The program talks Wayland to weston, keys go to weston's X
window with xdotool and reach the focused Wayland window, images go on the Wayland clipboard
with wl-copy, and screenshots of weston's X window show what weston shows.

Checks: started with a PNG file, the tiles show, with no input event to
wake the window (the pointer rests outside it), and the frame around them
is opaque black (a see-through frame would show the window's grey
background); Ctrl+V pastes a PNG put there by wl-copy (under sway, read
through data-control off the window's thread, from an owner that stalls
half-way: view keys work meanwhile); a 100 x 64 image is
refused with a box and does not replace it; keys and the popup menu work;
closing the window (its close button; sway's key) ends the program with
status 0. Then, without
QT_QPA_PLATFORM and started with --follow-clipboard: a Wayland session gets
a native Wayland window rather than an X11 one, an image put with wl-copy
shows without a key, and a 100 x 64 one does not replace it; under sway,
whose data-control protocol tells the program every copy, a copy made while
another workspace has the focus is taken too. Every wait is bounded;
missing tools or no compositor make it fail, never skip.
"""
import argparse
import json
import os
import shlex
import shutil
import signal
import subprocess
import sys
import time

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
from program_test import (QUADRANTS, SIZE, TITLE, Failure, log, pixel, run, screenshot, wait_for, windows_named,
                          write_rgb_png)

BLACK = (0, 0, 0)
WHITE = (255, 255, 255)
# The placeholder texture is 32 x 32; at scale 1 with no extra tiles the
# block is 4 by 4 tiles.
PLACEHOLDER = 32


class Nested:
    """The nested compositor's X window: what it shows, and input sent
    through it."""

    def __init__(self, window, output):
        self.window = window
        self.output = output
        geometry = run(["xdotool", "getwindowgeometry", "--shell", window]).stdout.decode()
        values = dict(line.split("=", 1) for line in geometry.split() if "=" in line)
        self.width, self.height = int(values["WIDTH"]), int(values["HEIGHT"])

    def shot(self, name):
        return screenshot(self.window, os.path.join(self.output, name))

    def press(self, keys):
        run(["xdotool", "windowactivate", "--sync", self.window])
        run(["xdotool", "key", "--delay", "50"] + keys)

    def home_pointer(self):
        """weston's X11 backend moves its pointer by the X pointer's motion
        and stops it at the output's edges, so the two drift apart. Going to
        the far corner and back to the near one brings both to (0, 0), and
        from there they move together while the pointer stays inside."""
        self.pointer(self.width - 1, self.height - 1)
        self.pointer(0, 0)

    def pointer(self, x, y):
        run(["xdotool", "mousemove", "--window", self.window, "--sync", str(x), str(y)])

    def click(self, x, y, button):
        self.pointer(x, y)
        run(["xdotool", "click", str(button)])


def write_png(path, quadrants=QUADRANTS, width=SIZE, height=SIZE):
    """An RGB PNG of four coloured quadrants."""
    write_rgb_png(path, width, height, lambda x, y: quadrants[(y >= height // 2) * 2 + (x >= width // 2)])


def client_area(shot):
    """The black client area of the maximised window: (left, top, right,
    bottom), exclusive right and bottom, or None when the area around the
    tiles is not black. Found from the window decoration's edges: the title
    bar above, thin borders at the sides and below."""
    width, height, _ = shot
    column = width // 4  # clear of the tiles in the middle
    top = next((y for y in range(height) if pixel(shot, column, y) == BLACK), None)
    if top is None or top > 80:
        return None
    bottom = next((y for y in range(height - 1, top, -1) if pixel(shot, column, y) == BLACK), None)
    row = top + 4
    left = next((x for x in range(width) if pixel(shot, x, row) == BLACK), None)
    right = next((x for x in range(width - 1, 0, -1) if pixel(shot, x, row) == BLACK), None)
    if None in (bottom, left, right) or bottom < height - 16 or left > 16 or right < width - 16:
        return None
    return left, top, right + 1, bottom + 1


def frame(shot, tiles):
    """The client area if the tile block shows in its middle and every other
    pixel of the client area is black; None otherwise. tiles: (the tile
    size, a check of the block from its top-left corner)."""
    tile, tile_shows = tiles
    area = client_area(shot)
    if not area:
        return None
    left, top, right, bottom = area
    block = 4 * tile
    block_left = (left + right) // 2 - block // 2
    block_top = (top + bottom) // 2 - block // 2
    if not tile_shows(shot, block_left, block_top):
        return None
    margin = 3  # the block may sit half a pixel off the middle
    for y in range(top + 1, bottom - 1, 3):
        inside_rows = block_top - margin <= y < block_top + block + margin
        for x in range(left + 1, right - 1, 3):
            if inside_rows and block_left - margin <= x < block_left + block + margin:
                continue
            if pixel(shot, x, y) != BLACK:
                return None
    return area


def placeholder_shows(shot, left, top):
    """The placeholder: white tiles with black edges and diagonals."""
    return all(pixel(shot, left + tx * PLACEHOLDER + PLACEHOLDER // 2, top + ty * PLACEHOLDER + 4) == WHITE
               for ty in range(4) for tx in range(4))


def quadrant_tiles(quadrants):
    """A 64 x 64 image in four coloured quadrants, 4 by 4 times."""
    def shows(shot, left, top):
        return all(pixel(shot, left + tx * SIZE + (q % 2) * (SIZE // 2) + SIZE // 4,
                         top + ty * SIZE + (q // 2) * (SIZE // 2) + SIZE // 4) == colour
                   for ty in range(4) for tx in range(4) for q, colour in enumerate(quadrants))
    return SIZE, shows


# The picture the program starts with, and the ones put on the clipboard.
START_QUADRANTS = [(0, 255, 255), (255, 0, 255), (0, 128, 0), (128, 128, 128)]
FOLLOWED_QUADRANTS = [(255, 128, 0), (0, 128, 255), (128, 0, 255), (0, 255, 128)]
PLACEHOLDER_TILES = (PLACEHOLDER, placeholder_shows)
START_TILES = quadrant_tiles(START_QUADRANTS)
PASTED_TILES = quadrant_tiles(QUADRANTS)
FOLLOWED_TILES = quadrant_tiles(FOLLOWED_QUADRANTS)


def ink_width(shot, area):
    """How wide the drawing in the area is: from its first to its last
    column with a pixel unlike the background (the area's top-left pixel).
    The title's width does not change with the window's activation, which
    changes the colour and weight of its letters."""
    left, top, right, bottom = area
    background = pixel(shot, left, top)
    inked = [x for x in range(left, right) if any(pixel(shot, x, y) != background for y in range(top, bottom))]
    return inked[-1] - inked[0] + 1 if inked else 0


def title_band(shot, left, top, right):
    """The title bar's rows of one plain colour above the client area, as
    (first, last + 1): those of a column right of the title's middle, left
    of any buttons, that have the colour found just above the client
    area's border."""
    column = right - 90
    last = top - 3
    colour = pixel(shot, column, last)
    first = last
    while first > 0 and pixel(shot, column, first - 1) == colour:
        first -= 1
    return first, last + 1


def light_pixels(shot, area):
    """How many pixels of the area are white or light grey, as boxes and
    menus are (the pasted image has neither)."""
    left, top, right, bottom = area
    count = 0
    for y in range(top, bottom, 2):
        for x in range(left, right, 2):
            r, g, b = pixel(shot, x, y)
            count += r == g == b and r >= 200
    return count


def copy_to_clipboard(path, log_file, mime_type="image/png", env=None):
    """Puts the file on the Wayland clipboard. wl-copy returns once the
    selection is set and keeps serving it from the background until the
    selection changes or weston ends."""
    with open(path, "rb") as data:
        result = subprocess.run(["wl-copy", "--type", mime_type], stdin=data, stdout=subprocess.DEVNULL,
                                stderr=log_file, timeout=20, env=env)
    if result.returncode != 0:
        raise Failure(f"wl-copy failed ({result.returncode})")


class StalledOwner:
    """wl-copy as a slow owner that stalls half-way: wl-copy sends its
    buffer with cat, and the cat found first on its PATH sends half the
    bytes, marks that it stalls, and sends the rest only once released
    (after two minutes at most, so that nothing is left hanging)."""

    def __init__(self, output):
        self.folder = os.path.join(output, "stalled-owner")
        os.makedirs(self.folder, exist_ok=True)
        self.stalled = os.path.join(self.folder, "stalled")
        self.released = os.path.join(self.folder, "released")
        for marker in (self.stalled, self.released):
            if os.path.exists(marker):
                os.remove(marker)
        cat = os.path.join(self.folder, "cat")
        real_cat = shutil.which("cat")
        with open(cat, "w") as f:
            f.write(f"""#!/bin/sh
if [ $# -eq 1 ] && [ -f "$1" ]; then
  half=$(( $(stat -c %s "$1") / 2 ))
  head -c "$half" "$1"
  : >{shlex.quote(self.stalled)}
  for _ in $(seq 1200); do [ -e {shlex.quote(self.released)} ] && break; sleep 0.1; done
  exec tail -c +$((half + 1)) "$1"
fi
exec {shlex.quote(real_cat)} "$@"
""")
        os.chmod(cat, 0o755)
        self.env = dict(os.environ, PATH=self.folder + os.pathsep + os.environ["PATH"])

    def asked(self):
        return os.path.exists(self.stalled)

    def release(self):
        open(self.released, "w").close()


def focus_note():
    """Where the keyboard focus is, for a failure's message, where the
    compositor tells (sway, through its IPC): a key that changed nothing
    went either to another surface or to the window, which then did not
    draw."""
    if os.environ.get("NESTED_COMPOSITOR") != "sway" or not shutil.which("swaymsg"):
        return ""
    try:
        tree = json.loads(run(["swaymsg", "-r", "-t", "get_tree"], check=False).stdout)
    except ValueError:
        return ""

    def focused(node):
        if node.get("focused"):
            return node
        for child in node.get("nodes", []) + node.get("floating_nodes", []):
            found = focused(child)
            if found:
                return found
        return None

    node = focused(tree)
    if not node:
        return "; sway says no window has the focus"
    return f"; sway gives the focus to the {node.get('type')} {node.get('name')!r} (app_id {node.get('app_id')!r})"


def repeat_until(desktop, action, what, condition, name, tries=6):
    """Does the action until the screen shows the condition. wl-copy sets
    the clipboard through a surface of its own that takes the keyboard focus
    for a moment, and weston does not always give it back, so a key pressed
    right after it may go nowhere; doing it again is harmless for every
    action used here."""
    for attempt in range(tries):
        action()
        try:
            shown = wait_for(what, lambda: condition(desktop.shot(name)), timeout=4, interval=0.3)
        except Failure:
            log(f"{what}: not after try {attempt + 1}{focus_note()}")
            continue
        return shown
    raise Failure(f"{what} never showed after {tries} tries (see {name}){focus_note()}")


def press_until(desktop, keys, what, condition, name):
    repeat_until(desktop, lambda: desktop.press(keys), what, condition, name)


class Program:
    def __init__(self, args, env, name, arguments):
        self.stdout = open(os.path.join(args.output, f"{name}.stdout"), "wb")
        self.stderr = open(os.path.join(args.output, f"{name}.stderr"), "wb")
        # As the compositor's user where it runs as one of its own (sway).
        run_as = shlex.split(os.environ.get("NESTED_RUN_AS", ""))
        self.process = subprocess.Popen(run_as + [args.runner, args.program] + arguments, stdout=self.stdout,
                                        stderr=self.stderr, env=env)

    def end(self):
        if self.process.poll() is None:
            self.process.send_signal(signal.SIGTERM)
            try:
                self.process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait(timeout=10)
        self.stdout.close()
        self.stderr.close()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--runner", required=True)
    parser.add_argument("--output", required=True)
    args = parser.parse_args()

    for variable in ["DISPLAY", "WAYLAND_DISPLAY", "XDG_RUNTIME_DIR", "NESTED_X11_WINDOW", "NESTED_COMPOSITOR"]:
        if not os.environ.get(variable):
            raise Failure(f"{variable} is not set (run under scripts/with-display and scripts/with-weston or "
                          "scripts/with-sway)")
    for tool in ["xdotool", "wl-copy", "import", "convert"]:
        if not shutil.which(tool):
            raise Failure(f"{tool} is missing (scripts/install-deps installs it)")
    os.makedirs(args.output, exist_ok=True)
    compositor = os.environ["NESTED_COMPOSITOR"]
    desktop = Nested(os.environ["NESTED_X11_WINDOW"], args.output)
    log(f"{compositor} ({os.environ.get('WESTON_MODE', 'as shipped')}), its X window {desktop.window}: "
        f"{desktop.width} x {desktop.height}")
    # The compositor draws the pointer: it rests clear of the client area, so
    # that no pointer event reaches the window unasked: at the left end of
    # bare weston's title bar, or on the empty middle of the panel or bar at
    # the top (weston's launcher at the left would put up a tooltip over the
    # title bar).
    bare = compositor == "weston" and os.environ.get("WESTON_MODE") == "bare"
    rest = (8, 4) if bare else (desktop.width // 2, 4)
    desktop.home_pointer()
    desktop.pointer(*rest)

    start = os.path.join(args.output, "start-file.png")
    write_png(start, START_QUADRANTS)
    pasted = os.path.join(args.output, "pasted-file.png")
    write_png(pasted)
    followed = os.path.join(args.output, "followed-file.png")
    write_png(followed, FOLLOWED_QUADRANTS)
    odd = os.path.join(args.output, "100x64.png")
    write_png(odd, [(255, 0, 255)] * 4, 100, 64)
    clipboard_log = open(os.path.join(args.output, "wl-copy.stderr"), "wb")

    env = dict(os.environ, QT_QPA_PLATFORM="wayland")
    program = Program(args, env, "program", [start])
    try:
        area = wait_for("the start file in a black frame (see start.png)",
                        lambda: frame(desktop.shot("start.png"), START_TILES), timeout=30, interval=0.3)
        left, top, right, bottom = area
        log(f"the start file shows in a black client area {right - left} x {bottom - top} at ({left}, {top})")
        if windows_named(TITLE):
            raise Failure("the program opened an X11 window, not a Wayland one")

        def paste_until(what, condition, name):
            """Ctrl+V until the screen shows the condition. weston may leave
            the keyboard focus with wl-copy's surface: from the second try
            on, a click on the view gives it back first, as a user's
            would."""
            def click():
                desktop.click(left + 40, bottom - 40, 1)
                desktop.pointer(*rest)
            before = iter([lambda: None] + [click] * 5)
            repeat_until(desktop, lambda: (next(before)(), desktop.press(["ctrl+v"])), what, condition, name)

        # Keys: the floor view fills the lower half, 1 brings the 2D grid back.
        def floor_shows(shot):
            return pixel(shot, (left + right) // 2, bottom - 4) != BLACK and not frame(shot, PASTED_TILES)

        if compositor == "sway":
            # Through data-control the bytes are read off the window's
            # thread: while the owner stalls half-way through the picture,
            # view keys still change the screen, and once it goes on the
            # picture shows.
            owner = StalledOwner(args.output)
            copy_to_clipboard(pasted, clipboard_log, env=owner.env)
            paste_until("the owner asked for the picture", lambda _: owner.asked(), "stalled-paste.png")
            press_until(desktop, ["3"], "the floor view while the owner stalls", floor_shows, "stalled-floor.png")
            press_until(desktop, ["1"], "the 2D view while the owner stalls", lambda s: frame(s, START_TILES),
                        "stalled-2d.png")
            owner.release()
            wait_for("the picture once the owner went on (see stalled-pasted.png)",
                     lambda: frame(desktop.shot("stalled-pasted.png"), PASTED_TILES), timeout=20, interval=0.3)
            log("keys changed the view while the owner stalled half-way; the picture showed when it went on")
        else:
            # Ctrl+V pastes what wl-copy put on the clipboard.
            copy_to_clipboard(pasted, clipboard_log)
            paste_until("the pasted image in a black frame", lambda s: frame(s, PASTED_TILES), "pasted.png")
            log("Ctrl+V pasted the PNG from wl-copy; the frame is black around it")

        press_until(desktop, ["3"], "the floor view", floor_shows, "floor.png")
        press_until(desktop, ["1"], "the 2D view again", lambda s: frame(s, PASTED_TILES), "back-to-2d.png")
        log("keys 3 and 1 switch the views")

        # The popup menu opens where the right button was pressed and
        # Escape closes it.
        menu_area = (left + 100, top + 100, left + 300, top + 300)
        desktop.click(left + 100, top + 100, 3)
        wait_for("the popup menu (see menu.png)", lambda: light_pixels(desktop.shot("menu.png"), menu_area) > 2000,
                 timeout=10, interval=0.3)
        desktop.pointer(*rest)
        press_until(desktop, ["Escape"], "the menu to close", lambda s: frame(s, PASTED_TILES), "menu-closed.png")
        log("the popup menu opens and closes")

        # A 100 x 64 image is refused with a box and leaves the texture alone.
        copy_to_clipboard(odd, clipboard_log)
        paste_until("the message box", lambda s: not frame(s, PASTED_TILES) and light_pixels(s, area) > 1000,
                    "box.png")
        log("the 100 x 64 image brought up a box")
        press_until(desktop, ["Return"], "the box to close, the pasted image still there",
                    lambda s: frame(s, PASTED_TILES), "after-box.png")
        if program.process.poll() is not None:
            raise Failure(f"the program ended with the box (status {program.process.returncode})")
        log("the box closed; the pasted image was not replaced")

        # Closing the window ends the program with status 0: weston's title
        # bar (drawn by the toolkit) has a close button at its right end;
        # sway's has none, and its default key for closing is Super+Shift+Q.
        # Right after the box the window may still be taking the focus back
        # and miss a click; clicking again is harmless.
        def close():
            if compositor == "sway":
                desktop.press(["super+shift+q"])
            else:
                desktop.click(right - 17, top - 16, 1)
        for _ in range(6):
            close()
            try:
                status = program.process.wait(timeout=5)
                break
            except subprocess.TimeoutExpired:
                pass
        else:
            raise Failure("closing the window did not end the program (see after-box.png)")
        desktop.pointer(*rest)
        if status != 0:
            raise Failure(f"exit status {status} (see program.stderr)")
        log("closed, exit status 0")
    finally:
        program.end()

    # A Wayland session without QT_QPA_PLATFORM, following the clipboard,
    # which holds text at first (passed over without a word).
    text = os.path.join(args.output, "text.txt")
    with open(text, "w") as f:
        f.write("some text, not a picture")
    copy_to_clipboard(text, clipboard_log, "text/plain")
    env = dict(os.environ, XDG_SESSION_TYPE="wayland")
    env.pop("QT_QPA_PLATFORM", None)
    program = Program(args, env, "follow", ["--follow-clipboard"])
    try:
        wait_for("the placeholder (see follow-start.png)",
                 lambda: frame(desktop.shot("follow-start.png"), PLACEHOLDER_TILES), timeout=30, interval=0.3)
        if windows_named(TITLE):
            raise Failure("in a Wayland session the program opened an X11 window")
        log("without QT_QPA_PLATFORM a Wayland session gets a Wayland window")

        # The clipboard reaches a Wayland client only while it has the
        # focus; weston gives it to the new window.
        copy_to_clipboard(followed, clipboard_log)
        wait_for("the followed image without a key (see followed.png)",
                 lambda: frame(desktop.shot("followed.png"), FOLLOWED_TILES), timeout=20, interval=0.3)
        log("an image put with wl-copy shows without a key")

        # A 100 x 64 image is not taken: the followed image stays, no box
        # asks for a key, and the title says why. The title is drawn by the
        # program inside weston, so it is read by its width: the problem
        # makes it several times longer. wl-copy does not always give the
        # focus back, and without it the window gets no clipboard: then a
        # click on the view gives it the focus, as a user's would.
        # (the pointer rests at the left end or above, the buttons are at the
        # right; only the title bar's plain rows count: a panel or bar above
        # it has a clock that changes, and its edges are lines)
        band = title_band(desktop.shot("followed.png"), left, top, right)
        title_ink = lambda shot: ink_width(shot, (left + 40, band[0], right - 80, band[1]))
        plain_title = title_ink(desktop.shot("followed.png"))
        copy_to_clipboard(odd, clipboard_log)
        # Each further try offers the image again, so a selection lost while
        # the focus moved is set anew, then gives the window the focus.
        def offer_again():
            copy_to_clipboard(odd, clipboard_log)
            desktop.click(left + 40, bottom - 40, 1)
            desktop.pointer(*rest)
        clicks = iter([lambda: None] + [offer_again] * 5)
        repeat_until(desktop, lambda: next(clicks)(), "the problem in the title, the followed image still there",
                     lambda shot: frame(shot, FOLLOWED_TILES) and title_ink(shot) > 1.8 * plain_title,
                     "followed-odd.png", tries=6)
        # The title also grows while the picture is being read; the view
        # must stay as it is after that too.
        deadline = time.monotonic() + 3
        while time.monotonic() < deadline:
            if not frame(desktop.shot("followed-after.png"), FOLLOWED_TILES):
                raise Failure("the 100 x 64 image changed the view (see followed-after.png)")
        log("a 100 x 64 image did not replace it; the title says why")

        if compositor == "sway":
            # A wlroots compositor tells the program every new selection
            # through its data-control protocol: a copy shows while another
            # workspace has the focus and the window has none. The window's
            # title, read through sway's IPC, says when it was taken: the
            # followed image again clears the problem.
            def title():
                tree = json.loads(run(["swaymsg", "-t", "get_tree"]).stdout)
                def walk(node):
                    if node.get("pid") and "Texture Tessellon" in (node.get("name") or ""):
                        return node
                    for child in node.get("nodes", []) + node.get("floating_nodes", []):
                        found = walk(child)
                        if found:
                            return found
                    return None
                window = walk(tree)
                return (window or {}).get("name", ""), bool(window and window.get("focused"))
            run(["swaymsg", "workspace", "2"])
            name, focused = title()
            if focused or "not pasted" not in name:
                raise Failure(f"before the copy: title {name!r}, focused {focused}")
            copy_to_clipboard(followed, clipboard_log)
            wait_for("the title without the problem while another workspace has the focus",
                     lambda: (lambda t: "not pasted" not in t[0] and not t[1])(title()), timeout=20, interval=0.3)
            run(["swaymsg", "workspace", "1"])
            wait_for("the followed image (see unfocused.png)",
                     lambda: frame(desktop.shot("unfocused.png"), FOLLOWED_TILES), timeout=20, interval=0.3)
            log("a copy made while another workspace had the focus was taken (data-control)")
    finally:
        program.end()
        clipboard_log.close()


if __name__ == "__main__":
    try:
        main()
    except (Failure, subprocess.TimeoutExpired) as e:
        print(f"FAILED: {e}", file=sys.stderr)
        sys.exit(1)
    print("PASSED")
