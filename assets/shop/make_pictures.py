#!/usr/bin/env python3
"""Draws the shop's small pictures (thumbnails and the empty / full unlock pictures).

Run from anywhere: python3 assets/shop/make_pictures.py
Each item gets three 256x256 RGBA pictures in assets/shop/pictures/ (the size the shop cell and
the unlock panels show them at on a 1080-wide screen, so nothing is upscaled):
  <item>_thumb.png         the shop thumbnail, in the item's colours
  <item>_unlock_empty.png  the grey outline the unlock progress fills
  <item>_unlock_full.png   the completed picture
Skins (type 0) are drawn as a soft rounded body, rings (type 1) as a ring.
"""
import math
import os
import struct
import zlib

SIZE = 256
UNIT = SIZE / 64  # the shapes are laid out on a 64-unit grid; edges stay one pixel soft
HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "pictures")

# name, kind, main colour, accent colour
ITEMS = [
    ("Skin_Classic", "skin", (235, 240, 250), (120, 160, 220)),
    ("Skin_Mint", "skin", (150, 230, 190), (40, 150, 110)),
    ("Skin_Coral", "skin", (250, 140, 120), (190, 70, 60)),
    ("Skin_Lemon", "skin", (250, 235, 110), (200, 160, 30)),
    ("Skin_Berry", "skin", (190, 90, 200), (110, 40, 130)),
    ("Skin_Night", "skin", (60, 70, 120), (200, 210, 255)),
    ("Skin_Gold", "skin", (240, 200, 80), (160, 110, 20)),
    ("Ring_Steel", "ring", (190, 195, 205), (110, 115, 125)),
    ("Ring_Copper", "ring", (210, 130, 80), (140, 70, 40)),
    ("Ring_Jade", "ring", (90, 190, 130), (30, 110, 70)),
    ("Ring_Ruby", "ring", (220, 40, 70), (130, 10, 40)),
    ("Ring_Neon", "ring", (80, 255, 240), (255, 80, 220)),
    ("Ring_Bone", "ring", (240, 230, 200), (170, 160, 130)),
    ("Ring_Crystal", "ring", (200, 230, 255), (120, 170, 230)),
]


def png(path, rows):
    """rows: list of SIZE rows, each a list of (r, g, b, a), top row first."""
    raw = b"".join(b"\x00" + bytes(c for px in row for c in px) for row in rows)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def coverage(kind, x, y):
    """0..1: how much of the pixel the shape covers, with a soft one-pixel edge."""
    dx, dy = (x + 0.5) / UNIT - 32, (y + 0.5) / UNIT - 32
    if kind == "ring":
        d = abs(math.hypot(dx, dy) - 20) - 6.5
    else:
        # A squashed blob: wider than tall, like the player's body.
        d = math.hypot(dx / 1.15, dy / 0.9) - 24
    return max(0.0, min(1.0, 0.5 - d * UNIT))


def shade(kind, x, y, main, accent):
    ux, uy = (x + 0.5) / UNIT - 32, (y + 0.5) / UNIT - 32
    t = max(0.0, min(1.0, (uy + 24) / 48))  # lighter at the top
    col = tuple(int(m * (1 - 0.35 * t) + a * 0.35 * t) for m, a in zip(main, accent))
    # A soft highlight spot towards the top left.
    h = max(0.0, min(1.0, (6 - math.hypot(ux + 9, uy + 9)) * UNIT * 0.25))
    col = tuple(min(255, int(c + 50 * h)) for c in col)
    return col


def draw(kind, main, accent, mode):
    rows = []
    for y in range(SIZE):
        row = []
        for x in range(SIZE):
            a = coverage(kind, x, y)
            if a <= 0:
                row.append((0, 0, 0, 0))
                continue
            if mode == "empty":
                row.append((90, 90, 100, int(160 * a)))
            else:
                r, g, b = shade(kind, x, y, main, accent)
                row.append((r, g, b, int(255 * a)))
        rows.append(row)
    if mode == "thumb":
        # A frame so thumbnails read as tiles in the shop grid.
        edge = int(UNIT)
        for i in range(SIZE):
            for k in range(edge):
                for (x, y) in ((i, k), (i, SIZE - 1 - k), (k, i), (SIZE - 1 - k, i)):
                    rows[y][x] = accent + (255,)
    return rows


def main():
    os.makedirs(OUT, exist_ok=True)
    for name, kind, main_col, accent in ITEMS:
        for mode, suffix in (("thumb", "thumb"), ("empty", "unlock_empty"), ("full", "unlock_full")):
            png(os.path.join(OUT, f"{name}_{suffix}.png"), draw(kind, main_col, accent, mode))
    print(f"wrote {len(ITEMS) * 3} pictures to {OUT}")


if __name__ == "__main__":
    main()
