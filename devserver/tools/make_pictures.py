#!/usr/bin/env python3
"""Draws the development server's placeholder portraits and application icons into devserver/static.

Plain Python (zlib only), so that the pictures can be made again anywhere:
    python3 devserver/tools/make_pictures.py
"""
import math
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
STATIC = os.path.join(HERE, "..", "static")


class Canvas:
    def __init__(self, w, h, bg=(0, 0, 0, 0)):
        self.w, self.h = w, h
        self.px = [list(bg) for _ in range(w * h)]

    def blend(self, x, y, rgba, cover):
        if not (0 <= x < self.w and 0 <= y < self.h) or cover <= 0:
            return
        p = self.px[y * self.w + x]
        a = rgba[3] / 255.0 * min(1.0, cover)
        out_a = a + p[3] / 255.0 * (1 - a)
        for i in range(3):
            src = rgba[i] * a
            dst = p[i] * (p[3] / 255.0) * (1 - a)
            p[i] = int(round((src + dst) / out_a)) if out_a > 0 else 0
        p[3] = int(round(out_a * 255))

    def shape(self, inside, rgba, box=None):
        """Fills where inside(x, y) gives a signed distance below zero, with a one-pixel soft edge."""
        x0, y0, x1, y1 = box or (0, 0, self.w, self.h)
        for y in range(max(0, y0), min(self.h, y1)):
            for x in range(max(0, x0), min(self.w, x1)):
                d = inside(x + 0.5, y + 0.5)
                self.blend(x, y, rgba, 0.5 - d)

    def circle(self, cx, cy, r, rgba):
        self.shape(lambda x, y: math.hypot(x - cx, y - cy) - r, rgba,
                   (int(cx - r - 2), int(cy - r - 2), int(cx + r + 3), int(cy + r + 3)))

    def ellipse(self, cx, cy, rx, ry, rgba):
        def d(x, y):
            k = math.hypot((x - cx) / rx, (y - cy) / ry)
            return (k - 1) * min(rx, ry)
        self.shape(d, rgba, (int(cx - rx - 2), int(cy - ry - 2), int(cx + rx + 3), int(cy + ry + 3)))

    def rrect(self, x0, y0, x1, y1, r, rgba):
        def d(x, y):
            qx = max(x0 + r - x, 0, x - (x1 - r))
            qy = max(y0 + r - y, 0, y - (y1 - r))
            if qx > 0 and qy > 0:
                return math.hypot(qx, qy) - r
            return max(x0 - x, x - x1, y0 - y, y - y1)
        self.shape(d, rgba, (int(x0) - 2, int(y0) - 2, int(x1) + 3, int(y1) + 3))

    def save(self, path):
        raw = b"".join(b"\x00" + bytes(c for p in self.px[y * self.w:(y + 1) * self.w] for c in p)
                       for y in range(self.h))
        def chunk(kind, data):
            return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
        png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", self.w, self.h, 8, 6, 0, 0, 0))
        png += chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(png)


def hexc(s, a=255):
    s = s.lstrip("#")
    return (int(s[0:2], 16), int(s[2:4], 16), int(s[4:6], 16), a)


def portrait(name, bg, skin, hair, shirt, long_hair=False, visor=False):
    c = Canvas(128, 128)
    c.rrect(0, 0, 128, 128, 22, hexc(bg))
    c.circle(64, 136, 70, hexc("#ffffff", 40))
    c.ellipse(64, 132, 46, 30, hexc(shirt))           # shoulders
    c.rrect(56, 84, 72, 104, 6, hexc(skin))            # neck
    if long_hair:
        c.ellipse(64, 70, 40, 46, hexc(hair))
    c.ellipse(64, 62, 30, 35, hexc(skin))              # face
    c.ellipse(64, 36, 33, 18, hexc(hair))              # hair on top
    if visor:
        c.rrect(36, 52, 92, 68, 8, hexc("#263238"))
        c.rrect(40, 56, 88, 64, 4, hexc("#4dd0e1"))
    else:
        c.circle(52, 62, 4, hexc("#2b1d16"))
        c.circle(76, 62, 4, hexc("#2b1d16"))
        c.circle(53, 61, 1.3, hexc("#ffffff"))
        c.circle(77, 61, 1.3, hexc("#ffffff"))
    c.ellipse(64, 82, 10, 4, hexc("#b5543c"))          # mouth
    c.ellipse(64, 80, 10, 3, hexc(skin))
    c.save(os.path.join(STATIC, "avatar", name + ".png"))


def card(c, x, y, w, h, tilt_color, mark):
    c.rrect(x + 3, y + 4, x + w + 3, y + h + 4, 8, hexc("#000000", 60))
    c.rrect(x, y, x + w, y + h, 8, hexc("#ffffff"))
    c.rrect(x + 4, y + 4, x + w - 4, y + h - 4, 6, hexc(tilt_color, 40))
    mark(c, x + w / 2, y + h / 2)


def icon_doudizhu():
    c = Canvas(140, 140)
    c.rrect(4, 4, 136, 136, 28, hexc("#e67e22"))
    c.rrect(4, 4, 136, 70, 28, hexc("#ffffff", 30))
    diamond = lambda cv, x, y: cv.shape(lambda px, py: abs(px - x) / 12 + abs(py - y) / 16 - 1, hexc("#c0392b"))
    def spade(cv, x, y):
        ink = hexc("#263238")
        cv.circle(x - 7, y + 3, 8, ink)
        cv.circle(x + 7, y + 3, 8, ink)
        # The point: wide at the lobes, narrowing to the top.
        cv.shape(lambda px, py: max(abs(px - x) - (py - (y - 16)) * 0.8, py - (y + 4), (y - 16) - py), ink,
                 (int(x - 20), int(y - 18), int(x + 21), int(y + 6)))
        cv.rrect(x - 3, y + 4, x + 3, y + 16, 2, ink)
    card(c, 26, 30, 52, 76, "#263238", spade)
    card(c, 62, 38, 52, 76, "#c0392b", diamond)
    c.save(os.path.join(STATIC, "apps", "doudizhu.png"))


def icon_majiang():
    c = Canvas(140, 140)
    c.rrect(4, 4, 136, 136, 28, hexc("#16a085"))
    c.rrect(4, 4, 136, 70, 28, hexc("#ffffff", 30))
    c.rrect(40, 24, 104, 118, 10, hexc("#0e6655"))
    c.rrect(36, 20, 100, 112, 10, hexc("#fdfefe"))
    c.circle(68, 66, 22, hexc("#1f618d"))
    c.circle(68, 66, 15, hexc("#fdfefe"))
    c.circle(68, 66, 8, hexc("#c0392b"))
    c.save(os.path.join(STATIC, "apps", "majiang.png"))


if __name__ == "__main__":
    portrait("dev1", "#2e6fb7", "#f2c9a0", "#3b2414", "#f39c12")
    portrait("dev2", "#3c9a5f", "#eec39a", "#b5651d", "#8e44ad", long_hair=True)
    portrait("bot1", "#6c3483", "#b0bec5", "#546e7a", "#37474f", visor=True)
    # The women among the bots wear bot2 (long hair), the men bot1.
    portrait("bot2", "#a93226", "#cfd8dc", "#37474f", "#1b2631", long_hair=True, visor=True)
    icon_doudizhu()
    icon_majiang()
