#!/usr/bin/env python3
"""End-to-end test of --check with the real program over a generated tree.

Seamless and seamed textures in nested folders, a size that is no power of
two, damaged and cut-off files, an unreadable file, pictures with a fully
opaque and a used alpha channel, a picture without a picture name, a name
that is not UTF-8, a link that leads back into its own folder, hidden
entries and a text file. Judged from the outside: the text lines and exit
status, the JSON records read with python's json, the JUnit report read with
xml.etree, and shards that are disjoint and cover the tree. Needs no display.
"""
import argparse
import json
import os
import random
import shlex
import shutil
import struct
import subprocess
import sys
import xml.etree.ElementTree as ET
import zlib


class Failure(Exception):
    pass


def expect(condition, message):
    if not condition:
        raise Failure(message)


def write_png(path, width, height, pixel, channels=3, palette=None, transparency=None):
    """An 8-bit PNG whose pixel (x, y) is pixel(x, y): RGB, RGBA with channels 4, grey and alpha with
    channels 2, or indices into palette (a list of RGB tuples) with channels 1; transparency is the
    tRNS chunk's data."""
    rows = b"".join(b"\0" + b"".join(bytes(pixel(x, y)) for x in range(width)) for y in range(height))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    colour_type = {1: 3, 2: 4, 3: 2, 4: 6}[channels]
    extra = b""
    if palette:
        extra += chunk(b"PLTE", b"".join(bytes(c) for c in palette))
    if transparency is not None:
        extra += chunk(b"tRNS", transparency)
    data = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, colour_type, 0, 0, 0)) +
            extra + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))
    with open(path, "wb") as f:
        f.write(data)
    return data


def write_tga(path, size, pixel, channels=3):
    """An uncompressed 24- or 32-bit TGA 2.0 (with its footer), top row first; pixel gives RGB(A)."""
    descriptor = 0x20 | (8 if channels == 4 else 0)
    header = struct.pack("<BBBHHBHHHHBB", 0, 0, 2, 0, 0, 0, 0, 0, size, size, 8 * channels, descriptor)
    def bgra(p):
        return bytes((p[2], p[1], p[0]) + tuple(p[3:]))
    body = b"".join(bgra(pixel(x, y)) for y in range(size) for x in range(size))
    with open(path, "wb") as f:
        f.write(header + body + struct.pack("<II", 0, 0) + b"TRUEVISION-XFILE.\0")


def write_bmp(path, size, pixel):
    """A 24-bit BMP (rows bottom first, each a multiple of 4 bytes: size is)."""
    body = b"".join(bytes(reversed(pixel(x, y))) for y in reversed(range(size)) for x in range(size))
    header = b"BM" + struct.pack("<IHHI", 54 + len(body), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, size, size, 1, 24, 0, len(body), 2835, 2835, 0, 0)
    with open(path, "wb") as f:
        f.write(header + info + body)


def noise(seed, channels=3):
    r = random.Random(seed)
    table = [tuple(r.randrange(256) for _ in range(channels)) for _ in range(4096)]
    return lambda x, y: table[(x * 131 + y * 977) % 4096]


def make_tree(root):
    """The tree, and what each picture in it must come out as: path -> (ok, words in its line)."""
    shutil.rmtree(root, ignore_errors=True)
    for folder in ["good/nested/deeper", "seamed", "sizes", "broken", "alpha", ".hidden", "locked-folder"]:
        os.makedirs(os.path.join(root, folder))
    expected = {}

    def picture(rel, ok, *words):
        expected[os.path.join(root, rel)] = (ok, words)

    # 32-pixel squares: exactly 1 on both axes.
    write_png(os.path.join(root, "good/checker.png"), 256, 256,
              lambda x, y: (255, 255, 255) if (x // 32 + y // 32) % 2 else (0, 0, 0))
    picture("good/checker.png", True, "seam x 1.0, y 1.0")
    # Types read through the toolkit, several at once with the jobs.
    squares = lambda x, y: (200, 30, 30) if (x // 8 + y // 8) % 2 else (30, 30, 200)
    write_tga(os.path.join(root, "good/stone.tga"), 32, squares)
    picture("good/stone.tga", True, "seam x 1.0, y 1.0")
    write_bmp(os.path.join(root, "good/tiles.bmp"), 32, squares)
    picture("good/tiles.bmp", True, "seam x 1.0, y 1.0")
    write_png(os.path.join(root, "good/nested/deeper/noise.png"), 64, 64, noise(1))
    picture("good/nested/deeper/noise.png", True, "seam x ")
    # A PNG without a picture name is still a picture.
    write_png(os.path.join(root, "good/nested/rawdata"), 32, 32, noise(2))
    picture("good/nested/rawdata", True, "seam x ")
    # A link back into its own folder: walked once, said as a warning.
    os.symlink("..", os.path.join(root, "good/nested/back"))
    picture("good/nested/back", True, "walk: a link back to " + os.path.join(root, "good"))
    # A ramp across: the right edge meets the left with a jump.
    write_png(os.path.join(root, "seamed/gradient.png"), 256, 256, lambda x, y: (x, 0, 0))
    picture("seamed/gradient.png", False, "seam x ", " > 2.0")
    write_png(os.path.join(root, "sizes/odd.png"), 100, 64, noise(3))
    picture("sizes/odd.png", False, "size 100 x 64: Bitmap size is not power of two")
    # Larger than the tool takes whatever this machine's GL would: refused from its header.
    write_png(os.path.join(root, "sizes/wide.png"), 32768, 2, lambda x, y: (0, 0, 0))
    picture("sizes/wide.png", False, "size: Bitmap is too large to paste: 32768 x 2 pixels (the largest is 16384 x 16384)")
    with open(os.path.join(root, "broken/damaged.png"), "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + os.urandom(300))
    picture("broken/damaged.png", False, "decode: Invalid bitmap in the file")
    whole = write_png(os.path.join(root, "broken/cut.png"), 128, 128, noise(4))
    with open(os.path.join(root, "broken/cut.png"), "wb") as f:
        f.write(whole[:len(whole) // 2])
    picture("broken/cut.png", False, "decode: Invalid bitmap in the file")
    write_png(os.path.join(root, "broken/locked.png"), 16, 16, noise(5))
    os.chmod(os.path.join(root, "broken/locked.png"), 0)
    picture("broken/locked.png", False, "decode: Cannot read the file: Permission denied")
    write_png(os.path.join(root, "locked-folder/inside.png"), 16, 16, noise(6))
    os.chmod(os.path.join(root, "locked-folder"), 0)
    picture("locked-folder/", False, "walk: Cannot read the folder: Permission denied")
    opaque = noise(7)
    write_png(os.path.join(root, "alpha/opaque.png"), 64, 64, lambda x, y: opaque(x, y) + (255,), 4)
    picture("alpha/opaque.png", True, "alpha: the alpha channel is fully opaque")
    # The check reads the decoded pixels, so any reader's alpha counts.
    write_tga(os.path.join(root, "alpha/opaque.tga"), 32, lambda x, y: squares(x, y) + (255,), 4)
    picture("alpha/opaque.tga", True, "alpha: the alpha channel is fully opaque")
    # A palette whose transparency entries are all opaque warns too; grey and alpha that is used does not.
    colours = [(r, 255 - r, 128) for r in range(0, 256, 16)]
    write_png(os.path.join(root, "alpha/palette.png"), 32, 32, lambda x, y: ((x + y) % 16,), 1, colours, bytes([255] * 16))
    picture("alpha/palette.png", True, "alpha: the alpha channel is fully opaque")
    write_png(os.path.join(root, "alpha/grey.png"), 32, 32, lambda x, y: ((x // 4 + y // 4) % 2 * 255, (x * 37 + y * 11) % 256), 2)
    picture("alpha/grey.png", True, "seam x ")
    cutout = noise(8, 4)
    write_png(os.path.join(root, "alpha/cutout.png"), 64, 64, cutout, 4)
    picture("alpha/cutout.png", True, "seam x ")
    # A file name that is not UTF-8.
    odd_name = os.fsdecode(b"alpha/caf\xe9.png")
    write_png(os.path.join(root, odd_name), 16, 16, noise(9))
    picture(odd_name, True, "seam x ")
    # Passed over without a record.
    write_png(os.path.join(root, ".hidden/gradient.png"), 64, 64, lambda x, y: (x * 4, 0, 0))
    write_png(os.path.join(root, "good/.backup.png"), 64, 64, lambda x, y: (x * 4, 0, 0))
    with open(os.path.join(root, "notes.txt"), "w") as f:
        f.write("not a picture\n")
    return expected


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--runner", required=True)
    parser.add_argument("--output", required=True)
    args = parser.parse_args()
    os.makedirs(args.output, exist_ok=True)
    root = os.path.join(args.output, "tree")
    expected = make_tree(root)
    # Root reads every file whatever its mode: without the two capabilities
    # that let it, it meets permissions as any user does.
    prefix = []
    if os.geteuid() == 0:
        drop = "-dac_override,-dac_read_search"
        prefix = ["setpriv", "--inh-caps=" + drop, "--bounding-set=" + drop]
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}

    def check(*arguments):
        result = subprocess.run(prefix + [args.runner, args.program, "--check", *arguments], capture_output=True,
                                timeout=240, env=env)
        # The sanitizer runner may add a line of its own about system leaks.
        out = [l for l in result.stdout.split(b"\n") if l and not l.startswith(b"sanitized-run:")]
        return result.returncode, out, result.stderr.decode(errors="replace")

    def records(lines):
        parsed = [json.loads(line.decode("utf-8")) for line in lines]
        return {r["path"]: r for r in parsed}, [r["path"] for r in parsed]

    shown = {os.fsencode(path).decode("utf-8", errors="replace"): v for path, v in expected.items()}
    try:
        # Text lines: one per picture, in path order, the summary last.
        status, lines, err = check(root)
        full_listing = lines
        text = [l.decode("utf-8", errors="replace") for l in lines]
        expect(status == 1, f"exit status {status}, want 1; {err}")
        failed = sum(1 for ok, _ in expected.values() if not ok)
        summary = f"{len(expected)} files: {len(expected) - failed} ok, {failed} failed"
        expect(text[-1] == summary, f"summary {text[-1]!r}, want {summary!r}")
        body = text[:-1]
        paths = [l.split("  ")[1] for l in body]
        raw_paths = [l.split(b"  ")[1] for l in lines[:-1]]
        expect(raw_paths == sorted(raw_paths), f"lines out of order: {raw_paths}")
        by_path = {l.split("  ")[1]: l for l in body}
        expect(set(by_path) == set(shown), f"records for {sorted(by_path)}, want {sorted(shown)}")
        for path, (ok, words) in shown.items():
            line = by_path[path]
            expect(line.startswith(("ok  " if ok else "FAIL  ") + path), f"verdict: {line}")
            for word in words:
                expect(word in line, f"{word!r} missing from {line!r}")
        expect(not any("notes.txt" in l or "hidden" in l or "backup" in l for l in body), "a record for a non-picture")

        # JSON Lines, the same whatever the jobs.
        status1, json1, _ = check("--json", "--jobs", "1", root)
        status3, json3, _ = check("--json", "--jobs", "3", root)
        expect(status1 == 1 and status3 == 1, f"json exit status {status1}, {status3}")
        expect(json1 == json3, "records differ between 1 and 3 jobs")
        by_record, order = records(json1)
        expect(order == [p for p in paths], "JSON records not in the text lines' order")
        for path, (ok, _) in shown.items():
            r = by_record[path]
            expect(r["ok"] == ok, f"{path}: ok {r['ok']}")
            expect(bool(r["problems"]) != ok, f"{path}: problems {r['problems']}")
        gradient = by_record[os.path.join(root, "seamed/gradient.png")]
        expect(gradient["checks"] == {"size": "pass", "decode": "pass", "seam": "fail", "repetition": "skip",
                                      "alpha": "pass"},
               f"gradient checks {gradient['checks']}")
        expect(gradient["seam_x"] > 100 and 0.5 < gradient["seam_y"] < 1.5 and gradient["width"] == 256,
               f"gradient {gradient}")
        odd = by_record[os.path.join(root, "sizes/odd.png")]
        expect(odd["checks"]["size"] == "fail" and odd["seam_x"] is None, f"odd {odd}")
        opaque = by_record[os.path.join(root, "alpha/opaque.png")]
        for name, verdict in [("opaque", "warn"), ("palette", "warn"), ("grey", "pass"), ("cutout", "pass")]:
            r = by_record[os.path.join(root, f"alpha/{name}.png")]
            expect(r["checks"]["alpha"] == verdict and bool(r["warnings"]) == (verdict == "warn"), f"{name}: {r}")
        tga = by_record[os.path.join(root, "good/stone.tga")]
        expect(tga["checks"]["alpha"] == "pass", f"a TGA without alpha: {tga}")

        # A looser limit passes the ramp.
        status, lines, _ = check("--max-seam", "1000", os.path.join(root, "seamed"))
        expect(status == 0 and lines[0].startswith(b"ok  "), f"--max-seam 1000: {status} {lines}")
        # A repetition limit below any score fails the ramp on its repetition.
        status, lines, _ = check("--max-seam", "1000", "--max-repetition", "0.5", os.path.join(root, "seamed"))
        expect(status == 1 and lines[0].startswith(b"FAIL  ") and b"repetition " in lines[0] and b" > 0.5" in lines[0],
               f"--max-repetition 0.5: {status} {lines}")

        # JUnit: one test case per record, a failure per failing one.
        report = os.path.join(args.output, "junit.xml")
        status, _, err = check("--junit", report, root)
        expect(status == 1, f"junit run status {status}: {err}")
        suite = ET.parse(report).getroot().find("testsuite")
        cases = suite.findall("testcase")
        expect(len(cases) == len(expected) == int(suite.get("tests")), f"{len(cases)} test cases")
        failures = [c for c in cases if c.find("failure") is not None]
        expect(len(failures) == failed == int(suite.get("failures")), f"{len(failures)} failures")
        expect({c.get("name") for c in failures} == {p for p, (ok, _) in shown.items() if not ok}, "failing cases")

        # Shards: disjoint, together the whole list.
        parts = []
        for i in range(1, 4):
            _, lines, _ = check("--json", "--shard", f"{i}/3", root)
            parts.append(records(lines)[1])
        union = [p for part in parts for p in part]
        expect(len(union) == len(set(union)) and set(union) == set(order), f"shards {parts}")
        expect(max(map(len, parts)) - min(map(len, parts)) <= 1, f"uneven shards {list(map(len, parts))}")

        # On a terminal, a progress line on standard error, redrawn in place and cleared at the end;
        # elsewhere (above) none.
        expect("\x1b[" not in err, f"terminal codes without a terminal: {err!r}")
        listing = os.path.join(args.output, "terminal-out.txt")
        command = " ".join(shlex.quote(a) for a in prefix + [args.runner, args.program, "--check", root]) + \
            " > " + shlex.quote(listing)
        terminal = subprocess.run(["script", "-qec", command, "/dev/null"], capture_output=True, timeout=240, env=env)
        expect(b"\r\x1b[K[1/" in terminal.stdout and terminal.stdout.rstrip(b"\n").endswith(b"\r\x1b[K"),
               f"progress on the terminal: {terminal.stdout[-300:]!r}")
        with open(listing, "rb") as f:
            listed = [l for l in f.read().split(b"\n") if l and not l.startswith(b"sanitized-run:")]
        expect(listed == full_listing, "the listing differs on a terminal")

        # Only good pictures: exit status 0; a wrong command line: 2.
        status, _, err = check(os.path.join(root, "good"))
        expect(status == 0, f"good folder: {status} {err}")
        # ... unless the report is lost.
        with open("/dev/full", "wb") as full:
            lost = subprocess.run(prefix + [args.runner, args.program, "--check", os.path.join(root, "good")],
                                  stdout=full, stderr=subprocess.PIPE, timeout=240, env=env)
        expect(lost.returncode == 1 and b"cannot write the report" in lost.stderr, f"report lost: {lost}")
        status, _, err = check("--shard", "4/3", root)
        expect(status == 2 and "--shard" in err, f"bad shard: {status} {err}")
    finally:
        os.chmod(os.path.join(root, "locked-folder"), 0o755)
    print("PASSED")


if __name__ == "__main__":
    try:
        main()
    except (Failure, subprocess.TimeoutExpired, KeyError, ValueError) as e:
        print(f"FAILED: {e!r}", file=sys.stderr)
        sys.exit(1)
