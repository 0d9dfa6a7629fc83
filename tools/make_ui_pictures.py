#!/usr/bin/env python3
"""Generates the game screens' pictures under assets/ui/ (run from anywhere).

Most pictures are white or grey shapes that the screens tint with their image colour, so one
rounded panel serves every panel and button. Shapes are drawn from signed distances with a
one-pixel soft edge, so they stay smooth when scaled. Only the standard library is used.
"""
import math
import os
import struct
import zlib

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "assets", "ui")


def write_png(path, w, h, pixels):
    """pixels: list of rows (top to bottom), each a list of (r, g, b, a) tuples of 0..255."""
    raw = bytearray()
    for row in pixels:
        raw.append(0)  # no filter
        for r, g, b, a in row:
            raw += bytes((r, g, b, a))

    def chunk(kind, data):
        c = struct.pack(">I", len(data)) + kind + data
        return c + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(bytes(raw), 9))
    png += chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


def clamp01(v):
    return 0.0 if v < 0 else 1.0 if v > 1 else v


def cover(d):
    """Coverage of a pixel whose centre lies at signed distance d (negative inside)."""
    return clamp01(0.5 - d)


def sd_round_rect(x, y, cx, cy, hw, hh, r):
    qx = abs(x - cx) - (hw - r)
    qy = abs(y - cy) - (hh - r)
    outside = math.hypot(max(qx, 0.0), max(qy, 0.0))
    inside = min(max(qx, qy), 0.0)
    return outside + inside - r


def sd_circle(x, y, cx, cy, r):
    return math.hypot(x - cx, y - cy) - r


def sd_segment(x, y, ax, ay, bx, by, r):
    px, py = x - ax, y - ay
    dx, dy = bx - ax, by - ay
    t = clamp01((px * dx + py * dy) / (dx * dx + dy * dy))
    return math.hypot(px - dx * t, py - dy * t) - r


def sd_triangle(x, y, pts):
    """Signed distance to a convex triangle (points in any order)."""
    d = float("inf")
    inside = True
    sign = None
    for i in range(3):
        ax, ay = pts[i]
        bx, by = pts[(i + 1) % 3]
        d = min(d, sd_segment(x, y, ax, ay, bx, by, 0.0))
        cross = (bx - ax) * (y - ay) - (by - ay) * (x - ax)
        s = cross >= 0
        if sign is None:
            sign = s
        elif s != sign:
            inside = False
    return -d if inside else d


def image(w, h, shade):
    """shade(x, y) -> (r, g, b, a) floats 0..1 for the pixel centre (x, y), y down."""
    rows = []
    for j in range(h):
        row = []
        for i in range(w):
            r, g, b, a = shade(i + 0.5, j + 0.5)
            row.append(tuple(int(round(clamp01(c) * 255)) for c in (r, g, b, a)))
        rows.append(row)
    return rows


def save(name, w, h, shade):
    write_png(os.path.join(OUT, name), w, h, image(w, h, shade))


def over(top, bottom):
    """Straight-alpha 'top over bottom'."""
    ta, ba = top[3], bottom[3]
    a = ta + ba * (1 - ta)
    if a <= 0:
        return (0.0, 0.0, 0.0, 0.0)
    return tuple((top[k] * ta + bottom[k] * ba * (1 - ta)) / a for k in range(3)) + (a,)


def lerp(a, b, t):
    return tuple(a[k] + (b[k] - a[k]) * t for k in range(len(a)))


def main():
    os.makedirs(OUT, exist_ok=True)
    white = (1.0, 1.0, 1.0)

    # Panel: white rounded square, drawn nine-sliced (border 48) at any size.
    save("panel.png", 128, 128, lambda x, y: white + (cover(sd_round_rect(x, y, 64, 64, 62, 62, 40)),))

    # Button: rounded square with a darker lip at the bottom, nine-sliced (border 48).
    def button(x, y):
        body = cover(sd_round_rect(x, y, 64, 60, 62, 58, 40))
        lip = cover(sd_round_rect(x, y, 64, 66, 62, 60, 40))
        top = (1.0, 1.0, 1.0, body)
        shade = 1.0 - 0.10 * clamp01((y - 20) / 90.0)
        top = (shade, shade, shade, body)
        return over(top, (0.62, 0.62, 0.62, lip))
    save("button.png", 128, 128, button)

    # Frame: the outline of the panel, for selected cells (nine-sliced, border 48).
    save("frame.png", 128, 128, lambda x, y: white + (cover(abs(sd_round_rect(x, y, 64, 64, 58, 58, 36)) - 5),))

    # Round shapes: a disc, a ring and a disc with a grey outline (the bar's marker).
    save("circle.png", 128, 128, lambda x, y: white + (cover(sd_circle(x, y, 64, 64, 62)),))
    save("ring.png", 128, 128, lambda x, y: white + (cover(abs(sd_circle(x, y, 64, 64, 54)) - 8),))

    def marker(x, y):
        d = sd_circle(x, y, 64, 64, 60)
        inner = cover(sd_circle(x, y, 64, 64, 46))
        return over((1.0, 1.0, 1.0, inner), (0.35, 0.35, 0.40, cover(d)))
    save("marker.png", 128, 128, marker)

    # Bar: a pill for the progress bar's track and fill.
    save("bar.png", 512, 64, lambda x, y: white + (cover(sd_round_rect(x, y, 256, 32, 255, 31, 31)),))

    # Check mark (done level) and cross (close).
    def check(x, y):
        d = min(sd_segment(x, y, 30, 66, 54, 92, 11), sd_segment(x, y, 54, 92, 100, 38, 11))
        return white + (cover(d),)
    save("check.png", 128, 128, check)

    def cross(x, y):
        d = min(sd_segment(x, y, 36, 36, 92, 92, 11), sd_segment(x, y, 92, 36, 36, 92, 11))
        return white + (cover(d),)
    save("close.png", 128, 128, cross)

    # Play triangle (video advertisement, next).
    def play(x, y):
        return white + (cover(sd_triangle(x, y, [(42, 28), (42, 100), (102, 64)]) - 4),)
    save("play.png", 128, 128, play)

    def arrow(x, y):
        shaft = sd_round_rect(x, y, 52, 64, 30, 11, 6)
        head = sd_triangle(x, y, [(70, 30), (70, 98), (108, 64)]) - 3
        return white + (cover(min(shaft, head)),)
    save("arrow.png", 128, 128, arrow)

    # Shop bag: a rounded body and a handle.
    def bag(x, y):
        body = sd_round_rect(x, y, 64, 76, 42, 38, 12)
        handle = abs(sd_circle(x, y, 64, 40, 22)) - 6
        if y > 42:
            handle = max(handle, 1.0)
        return white + (cover(min(body, handle)),)
    save("icon_shop.png", 128, 128, bag)

    # Lock (items not unlocked yet).
    def lock(x, y):
        body = sd_round_rect(x, y, 64, 82, 38, 30, 10)
        arc = abs(sd_circle(x, y, 64, 50, 22)) - 7
        if y > 50:
            arc = 1e9
        legs = min(sd_segment(x, y, 42, 50, 42, 62, 7), sd_segment(x, y, 86, 50, 86, 62, 7))
        hole = sd_circle(x, y, 64, 80, 7)
        d = max(min(body, arc, legs), -hole)
        return white + (cover(d),)
    save("lock.png", 128, 128, lock)

    # Coin: gold disc with a darker rim, a raised inner ring and a four-pointed star.
    gold = (1.0, 0.80, 0.20)
    dark = (0.80, 0.52, 0.08)
    light = (1.0, 0.93, 0.55)

    def coin(x, y):
        outer = cover(sd_circle(x, y, 64, 64, 62))
        if outer <= 0:
            return (0.0, 0.0, 0.0, 0.0)
        t = clamp01((y - 8) / 112.0)
        c = lerp(light, gold, t)
        rim = cover(-(sd_circle(x, y, 64, 64, 52)))  # 1 outside the inner face
        c = lerp(c, dark, rim * 0.7)
        c = lerp(c, dark, clamp01(1 - abs(sd_circle(x, y, 64, 64, 44)) / 3.0) * 0.8)
        sx, sy = abs(x - 64), abs(y - 64)
        star = sx * 0.38 + sy - 26 if sx < sy else sy * 0.38 + sx - 26
        s = cover(star)
        c = lerp(c, (1.0, 0.97, 0.80), s)
        return c + (outer,)
    save("coin.png", 128, 128, coin)

    # World icons: three small planets, each in its own colours.
    def planet(base, band, ringed):
        def shade(x, y):
            d = sd_circle(x, y, 64, 64, 44)
            a = cover(d)
            t = clamp01((x + y - 40) / 140.0)
            c = lerp(lerp(base, (1.0, 1.0, 1.0), 0.35), base, t)
            stripe = math.sin((y - 64 + 0.25 * (x - 64)) / 7.0)
            if stripe > 0.55:
                c = lerp(c, band, 0.65)
            c = lerp(c, (0.0, 0.0, 0.0), 0.35 * clamp01((x + y - 110) / 60.0))
            p = c + (a,)
            if ringed:
                # An ellipse ring drawn behind the top half of the planet and in front of the bottom.
                ex, ey = (x - 64) / 60.0, (y - 66 - 0.35 * (x - 64)) / 14.0
                rd = abs(math.hypot(ex, ey) - 1.0) * 12.0 - 2.2
                ra = cover(rd)
                ring = (0.95, 0.90, 0.75, ra)
                if ey < 0 and a > 0:
                    return over(p, ring)
                return over(ring, p)
            return p
        return shade

    save("icon_world_0.png", 128, 128, planet((0.25, 0.70, 0.35), (0.20, 0.45, 0.85), False))
    save("icon_world_1.png", 128, 128, planet((0.95, 0.60, 0.25), (0.80, 0.35, 0.20), True))
    save("icon_world_2.png", 128, 128, planet((0.55, 0.40, 0.90), (0.85, 0.55, 0.95), False))

    # Rays behind an unlocked item.
    def rays(x, y):
        dx, dy = x - 128, y - 128
        r = math.hypot(dx, dy)
        ang = math.atan2(dy, dx)
        beam = 0.5 + 0.5 * math.cos(ang * 12)
        fade = clamp01(1 - r / 126.0) * clamp01(r / 20.0)
        return white + (clamp01(beam ** 3 * fade * 1.2),)
    save("rays.png", 256, 256, rays)

    # Soft vertical gradient for full-screen backdrops.
    save("backdrop.png", 8, 256, lambda x, y: lerp((0.36, 0.62, 0.98), (0.14, 0.24, 0.55), y / 256.0) + (1.0,))

    # A pointing circle with ripples, the hint for pressing the screen: white on a dark rim so
    # it reads over the white foam and the light track alike. Drawn at the size it is shown.
    navy = (0.11, 0.16, 0.29)

    def tap(x, y):
        x, y = x * 128 / 192, y * 128 / 192
        dc = sd_circle(x, y, 64, 64, 22)
        d1 = abs(sd_circle(x, y, 64, 64, 40)) - 4
        d2 = abs(sd_circle(x, y, 64, 64, 55)) - 3
        shape = max(cover(dc * 1.5), cover(d1 * 1.5) * 0.85, cover(d2 * 1.5) * 0.6)
        rim = max(cover((dc - 4) * 1.5), cover((d1 - 4) * 1.5), cover((d2 - 3.5) * 1.5)) * 0.7
        return over(white + (shape,), navy + (rim,))
    save("tap.png", 192, 192, tap)

    # --- The prototype UI kit's pictures -------------------------------------------------
    # A pointing hand for the tutorial overlays: index finger up, the other fingers curled,
    # a cuff at the wrist; light skin with a dark outline and a soft drop shadow, so it reads
    # on light and dark backgrounds alike.
    def hand_sd(x, y):
        finger = sd_segment(x, y, 104, 38, 104, 140, 23)
        palm = sd_round_rect(x, y, 132, 168, 60, 50, 30)
        k1 = sd_circle(x, y, 150, 126, 21)
        k2 = sd_circle(x, y, 182, 134, 19)
        thumb = sd_segment(x, y, 70, 184, 92, 146, 19)
        return min(finger, palm, k1, k2, thumb)

    skin = (1.0, 0.88, 0.76)
    ink = (0.16, 0.20, 0.32)
    cuff = (0.22, 0.55, 0.95)

    def hand(x, y):
        d = hand_sd(x, y)
        shadow = (0.0, 0.0, 0.0, 0.28 * cover(hand_sd(x - 6, y - 8) + 2) if d > 0 else 0.0)
        body = cover(d)
        inner = cover(d + 7)
        col = lerp(ink, skin, inner)
        # Creases between the curled fingers and a nail on the fingertip.
        crease = max(cover(sd_segment(x, y, 150, 148, 150, 176, 2.2)),
                     cover(sd_segment(x, y, 182, 152, 180, 176, 2.2)))
        col = lerp(col, ink, crease * inner)
        nail = cover(sd_round_rect(x, y, 104, 44, 11, 12, 8)) * inner
        col = lerp(col, (1.0, 0.78, 0.74), nail * 0.9)
        top = col + (body,)
        c = cover(sd_round_rect(x, y, 138, 234, 52, 20, 8))
        c_in = cover(sd_round_rect(x, y, 138, 234, 52, 20, 8) + 6)
        cuff_px = lerp(ink, cuff, c_in) + (c,)
        return over(top, over(cuff_px, shadow))
    save("hand.png", 256, 256, hand)

    # A confetti piece: a white rounded strip the particles tint in their own colours.
    save("confetti.png", 64, 64, lambda x, y: white + (cover(sd_round_rect(x, y, 32, 32, 26, 14, 5)),))

    # Segments of the multi-image bar: white rounded strips of two lengths (nine-slicing does
    # not apply to filled images, so each length has its own picture).
    save("segment_short.png", 360, 96, lambda x, y: white + (cover(sd_round_rect(x, y, 180, 48, 178, 46, 46)),))
    save("segment_long.png", 600, 96, lambda x, y: white + (cover(sd_round_rect(x, y, 300, 48, 298, 46, 46)),))

    # A ribbon for the result screens' titles, tinted by the screen.
    def ribbon(x, y):
        body = cover(sd_round_rect(x, y, 256, 64, 200, 44, 10))
        tails = max(cover(sd_triangle(x, y, [(8, 30), (90, 30), (90, 110)])) if x < 90 else 0.0,
                    cover(sd_triangle(x, y, [(504, 30), (422, 30), (422, 110)])) if x > 422 else 0.0)
        left = cover(sd_round_rect(x, y, 80, 80, 36, 30, 6))
        right = cover(sd_round_rect(x, y, 432, 80, 36, 30, 6))
        back = (0.72, 0.72, 0.72, max(left, right, tails))
        return over((1.0, 1.0, 1.0, body), back)
    save("ribbon.png", 512, 128, ribbon)

    # A five-pointed star for the completed screen.
    def star(x, y):
        cx, cy = 64, 68
        ang = math.atan2(y - cy, x - cx) + math.pi / 2
        r = math.hypot(x - cx, y - cy)
        k = math.cos(math.pi / 5) / math.cos((ang % (2 * math.pi / 5)) - math.pi / 5)
        edge = 60 * (0.45 + 0.55 * ((k - math.cos(math.pi / 5)) / (1 - math.cos(math.pi / 5))))
        return white + (cover(r - edge),)
    save("star.png", 128, 128, star)


if __name__ == "__main__":
    main()
