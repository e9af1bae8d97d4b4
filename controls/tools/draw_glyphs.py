#!/usr/bin/env python3
"""Draws the toolbar's glyphs into controls/resources/ as PNG files (run by hand; the PNGs
are kept in the tree). Shapes are given in a 0..1 square and rasterised with 4x4 samples per
pixel, so the small (16 px) and large (32 px) forms are the same drawing."""
import math
import os
import struct
import zlib

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "resources")
INK = (64, 64, 64)
BLUE = (40, 90, 190)
RED = (200, 40, 40)
GREEN = (40, 150, 60)
GOLD = (230, 170, 20)


def png(path, w, h, rgba):
    raw = b"".join(b"\0" + bytes(rgba[y * w * 4:(y + 1) * w * 4]) for y in range(h))

    def chunk(kind, data):
        c = kind + data
        return struct.pack(">I", len(data)) + c + struct.pack(">I", zlib.crc32(c) & 0xFFFFFFFF)

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0)) +
                chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


class Picture:
    """A list of (coverage test, colour); later shapes paint over earlier ones."""

    def __init__(self):
        self.shapes = []

    def add(self, test, colour):
        self.shapes.append((test, colour))
        return self

    def rect(self, x0, y0, x1, y1, colour=INK):
        return self.add(lambda x, y: x0 <= x <= x1 and y0 <= y <= y1, colour)

    def frame(self, x0, y0, x1, y1, t, colour=INK):
        return self.add(lambda x, y: x0 <= x <= x1 and y0 <= y <= y1 and not
                        (x0 + t < x < x1 - t and y0 + t < y < y1 - t), colour)

    def line(self, ax, ay, bx, by, t, colour=INK):
        def test(x, y):
            dx, dy = bx - ax, by - ay
            k = max(0, min(1, ((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy or 1)))
            return math.hypot(x - ax - k * dx, y - ay - k * dy) <= t / 2
        return self.add(test, colour)

    def poly(self, points, t, colour=INK, closed=False):
        pts = points + ([points[0]] if closed else [])
        for a, b in zip(pts, pts[1:]):
            self.line(a[0], a[1], b[0], b[1], t, colour)
        return self

    def disc(self, cx, cy, r, colour=INK):
        return self.add(lambda x, y: math.hypot(x - cx, y - cy) <= r, colour)

    def ring(self, cx, cy, r, t, colour=INK):
        return self.add(lambda x, y: abs(math.hypot(x - cx, y - cy) - r) <= t / 2, colour)

    def fill(self, points, colour=INK):
        def test(x, y):
            inside = False
            for (ax, ay), (bx, by) in zip(points, points[1:] + points[:1]):
                if (ay > y) != (by > y) and x < ax + (y - ay) * (bx - ax) / (by - ay):
                    inside = not inside
            return inside
        return self.add(test, colour)

    def render(self, w, h):
        n = 4
        out = []
        for py in range(h):
            for px in range(w):
                acc = [0.0, 0.0, 0.0, 0.0]
                for sy in range(n):
                    for sx in range(n):
                        x, y = (px + (sx + 0.5) / n) / w, (py + (sy + 0.5) / n) / h
                        colour = None
                        for test, c in self.shapes:
                            if test(x, y):
                                colour = c
                        if colour:
                            acc[0] += colour[0]; acc[1] += colour[1]; acc[2] += colour[2]; acc[3] += 1
                a = acc[3] / (n * n)
                out += [int(acc[0] / acc[3]), int(acc[1] / acc[3]), int(acc[2] / acc[3])] if acc[3] else [0, 0, 0]
                out.append(int(round(a * 255)))
        return out


def letter(ch, colour=INK, t=0.14):
    p = Picture()
    if ch == "B":
        p.line(0.3, 0.15, 0.3, 0.85, t, colour).poly([(0.3, 0.15), (0.6, 0.15), (0.68, 0.3), (0.6, 0.48), (0.3, 0.48)], t, colour)
        p.poly([(0.3, 0.48), (0.65, 0.48), (0.74, 0.66), (0.65, 0.85), (0.3, 0.85)], t, colour)
    elif ch == "I":
        p.line(0.58, 0.15, 0.42, 0.85, t, colour).line(0.42, 0.15, 0.74, 0.15, t * 0.7, colour).line(0.26, 0.85, 0.58, 0.85, t * 0.7, colour)
    elif ch == "U":
        p.poly([(0.3, 0.12), (0.3, 0.6), (0.4, 0.74), (0.6, 0.74), (0.7, 0.6), (0.7, 0.12)], t, colour).line(0.22, 0.9, 0.78, 0.9, 0.08, colour)
    elif ch == "S":
        p.poly([(0.7, 0.2), (0.5, 0.12), (0.3, 0.22), (0.32, 0.42), (0.68, 0.58), (0.7, 0.78), (0.5, 0.88), (0.28, 0.8)], t, colour)
        p.line(0.12, 0.5, 0.88, 0.5, 0.08, RED)
    return p


def lines(widths, align):
    p = Picture()
    for i, w in enumerate(widths):
        y = 0.2 + i * 0.2
        x0 = {"left": 0.12, "right": 0.88 - w, "center": 0.5 - w / 2}[align]
        p.line(x0, y, x0 + w, y, 0.09)
    return p


def indent(increase):
    p = Picture()
    for i in range(4):
        y = 0.2 + i * 0.2
        p.line(0.45 if 0 < i < 3 else 0.12, y, 0.88, y, 0.09)
    tri = [(0.12, 0.32), (0.32, 0.5), (0.12, 0.68)] if increase else [(0.32, 0.32), (0.12, 0.5), (0.32, 0.68)]
    return p.fill(tri, BLUE)


def star():
    pts = []
    for i in range(10):
        r = 0.45 if i % 2 == 0 else 0.19
        a = -math.pi / 2 + i * math.pi / 5
        pts.append((0.5 + r * math.cos(a), 0.53 + r * math.sin(a)))
    return Picture().fill(pts, GOLD)


def spell(mark):
    p = Picture()
    p.poly([(0.1, 0.55), (0.22, 0.12), (0.34, 0.55)], 0.09).line(0.15, 0.4, 0.29, 0.4, 0.08)
    p.poly([(0.42, 0.55), (0.42, 0.12), (0.56, 0.12), (0.6, 0.22), (0.56, 0.32), (0.42, 0.32)], 0.09)
    p.poly([(0.56, 0.32), (0.62, 0.44), (0.56, 0.55), (0.42, 0.55)], 0.09)
    p.poly([(0.88, 0.18), (0.78, 0.12), (0.7, 0.2), (0.7, 0.46), (0.78, 0.55), (0.88, 0.5)], 0.09)
    if mark == "check":
        p.poly([(0.3, 0.76), (0.45, 0.9), (0.82, 0.62)], 0.12, GREEN)
    elif mark == "cancel":
        p.line(0.38, 0.64, 0.64, 0.92, 0.12, RED).line(0.64, 0.64, 0.38, 0.92, 0.12, RED)
    elif mark == "settings":
        p.ring(0.55, 0.78, 0.12, 0.08, BLUE)
        for i in range(6):
            a = i * math.pi / 3
            p.line(0.55 + 0.14 * math.cos(a), 0.78 + 0.14 * math.sin(a), 0.55 + 0.2 * math.cos(a), 0.78 + 0.2 * math.sin(a), 0.08, BLUE)
    else:
        p.ring(0.55, 0.78, 0.17, 0.06, BLUE).line(0.38, 0.78, 0.72, 0.78, 0.05, BLUE)
        p.add(lambda x, y: abs(((x - 0.55) / 0.07) ** 2 + ((y - 0.78) / 0.17) ** 2 - 1) < 0.35, BLUE)
    return p


GLYPHS = {
    "CUT": Picture().ring(0.3, 0.75, 0.12, 0.08).ring(0.7, 0.75, 0.12, 0.08)
        .line(0.37, 0.65, 0.68, 0.1, 0.08).line(0.63, 0.65, 0.32, 0.1, 0.08),
    "COPY": Picture().frame(0.12, 0.1, 0.6, 0.66, 0.07).rect(0.4, 0.34, 0.88, 0.9, (255, 255, 255)).frame(0.4, 0.34, 0.88, 0.9, 0.07),
    "PASTE": Picture().rect(0.15, 0.15, 0.75, 0.88, (190, 140, 80)).rect(0.33, 0.08, 0.57, 0.22, INK)
        .rect(0.45, 0.4, 0.88, 0.92, (255, 255, 255)).frame(0.45, 0.4, 0.88, 0.92, 0.06),
    "OPEN": Picture().fill([(0.08, 0.25), (0.38, 0.25), (0.45, 0.33), (0.85, 0.33), (0.85, 0.85), (0.08, 0.85)], GOLD)
        .fill([(0.2, 0.48), (0.95, 0.48), (0.82, 0.85), (0.08, 0.85)], (245, 200, 70)),
    "SAVE": Picture().rect(0.12, 0.12, 0.88, 0.88, BLUE).rect(0.28, 0.12, 0.72, 0.4, (255, 255, 255))
        .rect(0.25, 0.58, 0.75, 0.88, (220, 220, 220)),
    "REDO": Picture().add(lambda x, y: abs(math.hypot(x - 0.48, y - 0.6) - 0.28) < 0.05 and y < 0.62, BLUE)
        .fill([(0.64, 0.5), (0.9, 0.5), (0.77, 0.72)], BLUE),
    "UNDO": Picture().add(lambda x, y: abs(math.hypot(x - 0.52, y - 0.6) - 0.28) < 0.05 and y < 0.62, BLUE)
        .fill([(0.1, 0.5), (0.36, 0.5), (0.23, 0.72)], BLUE),
    "BOLD": letter("B", t=0.18),
    "ITALIC": letter("I"),
    "UNDERLINE": letter("U"),
    "STRIKEOUT": letter("S"),
    "ALIGNCENTER": lines([0.76, 0.46, 0.76, 0.46], "center"),
    "ALIGNLEFT": lines([0.76, 0.46, 0.76, 0.46], "left"),
    "ALIGNRIGHT": lines([0.76, 0.46, 0.76, 0.46], "right"),
    "INDENTINCREASE": indent(True),
    "INDENTDECREASE": indent(False),
    "IMAGE": Picture().rect(0.08, 0.15, 0.92, 0.85, (170, 210, 240)).fill([(0.08, 0.85), (0.4, 0.45), (0.62, 0.7), (0.75, 0.58), (0.92, 0.85)], GREEN)
        .disc(0.72, 0.32, 0.08, GOLD).frame(0.08, 0.15, 0.92, 0.85, 0.06),
    "INTERNETLINK": Picture().ring(0.5, 0.5, 0.38, 0.07, BLUE).line(0.12, 0.5, 0.88, 0.5, 0.06, BLUE)
        .add(lambda x, y: abs(((x - 0.5) / 0.17) ** 2 + ((y - 0.5) / 0.38) ** 2 - 1) < 0.3, BLUE),
    "NUMBERING": Picture().line(0.2, 0.14, 0.2, 0.32, 0.07).line(0.15, 0.45, 0.25, 0.45, 0.07).line(0.15, 0.55, 0.25, 0.55, 0.07)
        .line(0.2, 0.68, 0.2, 0.86, 0.07).line(0.4, 0.22, 0.9, 0.22, 0.09).line(0.4, 0.5, 0.9, 0.5, 0.09).line(0.4, 0.78, 0.9, 0.78, 0.09),
    "STAR": star(),
    "ARROW": Picture().line(0.12, 0.5, 0.6, 0.5, 0.14).fill([(0.55, 0.2), (0.9, 0.5), (0.55, 0.8)]),
    "CIRCLE": Picture().ring(0.5, 0.5, 0.36, 0.1),
    "SQUARE": Picture().frame(0.15, 0.15, 0.85, 0.85, 0.1),
    "TICKMARK": Picture().poly([(0.15, 0.52), (0.4, 0.78), (0.86, 0.24)], 0.14, GREEN),
    "SPELLCHECK": spell("check"),
    "SPELLCANCEL": spell("cancel"),
    "SPELLSETTINGS": spell("settings"),
    "SPELLLANGUAGE": spell("language"),
}

# The four the toolbar loads, at their own pixel sizes.
LOADED = {
    "QUVFMXTOOLBAROPTIONSMENU": ((7, 9), Picture().line(0.1, 0.15, 0.9, 0.15, 0.12).fill([(0.0, 0.45), (1.0, 0.45), (0.5, 0.9)])),
    "QUVFMXTOOLBAROPTIONSMENULARGE": ((11, 11), Picture().line(0.1, 0.15, 0.9, 0.15, 0.12).fill([(0.0, 0.45), (1.0, 0.45), (0.5, 0.9)])),
    "QUVFMXTOOLBAREXPAND": ((7, 7), Picture().fill([(0.0, 0.25), (1.0, 0.25), (0.5, 0.8)])),
    "QUVFMXTOOLBAREXPANDLARGE": ((11, 9), Picture().fill([(0.0, 0.2), (1.0, 0.2), (0.5, 0.85)])),
}


def main():
    os.makedirs(OUT, exist_ok=True)
    for name, ((w, h), pic) in LOADED.items():
        png(os.path.join(OUT, name + ".png"), w, h, pic.render(w, h))
    for name, pic in GLYPHS.items():
        png(os.path.join(OUT, "QUVFMXTOOLBAR" + name + ".png"), 16, 16, pic.render(16, 16))
        large = "SPELLANGUAGE" if name == "SPELLLANGUAGE" else name
        png(os.path.join(OUT, "QUVFMXTOOLBAR" + large + "LARGE.png"), 32, 32, pic.render(32, 32))


if __name__ == "__main__":
    main()
