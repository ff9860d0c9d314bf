#!/usr/bin/env python3
"""Draws the about box's artwork: the banner (1238 x 262, RGB) and the program icon (25 x 25, RGBA).

    python3 scripts/make_about_art.py [OUTPUT_FOLDER]

Writes about_header.png and about_icon.png (default folder: resources/about). Pure standard library:
the pictures are computed pixel by pixel and written as PNG with zlib. The same run always gives the
same bytes.
"""

import math
import os
import struct
import sys
import zlib


def write_png(path, width, height, channels, pixel):
    """Writes a PNG of 8-bit RGB (3 channels) or RGBA (4) pixels; pixel(x, y) gives the tuple."""
    rows = bytearray()
    for y in range(height):
        rows.append(0)  # no filter
        for x in range(width):
            rows.extend(pixel(x, y))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    colour_type = 2 if channels == 3 else 6
    header = struct.pack(">IIBBBBB", width, height, 8, colour_type, 0, 0, 0)
    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n")
        out.write(chunk(b"IHDR", header))
        out.write(chunk(b"IDAT", zlib.compress(bytes(rows), 9)))
        out.write(chunk(b"IEND", b""))


def clamp(v):
    return max(0, min(255, int(round(v))))


def mix(a, b, t):
    return tuple(a[i] + (b[i] - a[i]) * t for i in range(3))


# The banner: a night-blue to violet sky, a band of fader tracks whose knobs follow a slow wave, and a
# faint grid of pads at the right.
W, H = 1238, 262
TOP, BOTTOM = (14, 20, 44), (58, 26, 78)
ACCENT = (255, 148, 64)
TEAL = (64, 214, 200)
TRACKS = 28
TRACK_X0, TRACK_GAP, TRACK_W = 560, 22, 6


# The tracks and the pads keep to the banner's upper part: below them, at the right, the about box
# writes its build line and its copy button.
BAND_TOP, BAND_BOTTOM = 30, 176


def knob_y(i):
    return 103 + 55 * math.sin(i * 0.42) * math.cos(i * 0.11)


def banner(x, y):
    t = y / (H - 1)
    c = list(mix(TOP, BOTTOM, t * t))
    # A soft glow behind the tracks.
    d = math.hypot((x - 860) / 420.0, (y - 140) / 160.0)
    glow = max(0.0, 1.0 - d) ** 2
    c = [c[i] + (ACCENT[i] * 0.18) * glow for i in range(3)]
    # The fader tracks and their knobs.
    rel = x - TRACK_X0
    if 0 <= rel < TRACKS * TRACK_GAP:
        i, off = divmod(rel, TRACK_GAP)
        if off < TRACK_W and BAND_TOP <= y <= BAND_BOTTOM:
            ky = knob_y(i)
            lit = y >= ky
            base = TEAL if lit else (90, 96, 130)
            a = 0.75 if lit else 0.35
            c = [c[k] * (1 - a) + base[k] * a for k in range(3)]
        if abs(off - TRACK_W / 2.0) <= 8 and abs(y - knob_y(i)) <= 4:
            c = [c[k] * 0.1 + ACCENT[k] * 0.9 for k in range(3)]
    # A faint grid of pads at the right edge.
    if x >= 1150 and BAND_TOP + 10 <= y < BAND_TOP + 10 + 4 * 30:
        gx, gy = (x - 1150) % 30, (y - 40) % 30
        if gx < 24 and gy < 24:
            c = [c[k] * 0.85 + 255 * 0.15 for k in range(3)]
    # A thin line along the bottom.
    if y >= H - 3:
        c = [c[k] * 0.4 + ACCENT[k] * 0.6 for k in range(3)]
    return bytes(clamp(v) for v in c)


# The icon: a rounded square with three fader tracks, the knobs at three heights.
IW = 25
RADIUS = 5.0


def icon(x, y):
    px, py = x + 0.5, y + 0.5
    # Coverage of the rounded square, smoothed over one pixel.
    dx = max(RADIUS - px, 0.0, px - (IW - RADIUS))
    dy = max(RADIUS - py, 0.0, py - (IW - RADIUS))
    dist = math.hypot(dx, dy) - RADIUS
    alpha = max(0.0, min(1.0, 0.5 - dist))
    if alpha <= 0.0:
        return bytes((0, 0, 0, 0))
    c = mix(TOP, BOTTOM, y / (IW - 1))
    for column, knob in ((7, 15), (12.5, 8), (18, 12)):
        if abs(px - column) <= 1.0 and 4 <= py <= 21:
            c = TEAL if py >= knob else (110, 116, 150)
        if abs(px - column) <= 2.5 and abs(py - knob) <= 1.5:
            c = ACCENT
    return bytes((clamp(c[0]), clamp(c[1]), clamp(c[2]), clamp(alpha * 255)))


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "resources", "about")
    os.makedirs(folder, exist_ok=True)
    write_png(os.path.join(folder, "about_header.png"), W, H, 3, banner)
    write_png(os.path.join(folder, "about_icon.png"), IW, IW, 4, icon)


if __name__ == "__main__":
    main()
