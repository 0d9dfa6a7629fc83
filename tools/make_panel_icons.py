#!/usr/bin/env python3
"""Generates the icons of the settings and pause panels under assets/ui/ (run from anywhere).

White shapes that the panels tint, drawn with the shape helpers of make_ui_pictures.py.
"""
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_ui_pictures import cover, save, sd_round_rect, sd_triangle  # noqa: E402

WHITE = (1.0, 1.0, 1.0)


def gear(x, y):
    # A ring with eight rounded teeth and a hole in the middle.
    cx = cy = 64
    a = math.atan2(y - cy, x - cx)
    r = math.hypot(x - cx, y - cy)
    tooth = 0.5 + 0.5 * math.cos(8 * a)
    outer = 44 + 12 * min(1.0, max(0.0, (tooth - 0.35) * 3))
    d = max(r - outer, -(r - 20))
    return WHITE + (cover(d),)


def pause(x, y):
    d = min(sd_round_rect(x, y, 44, 64, 14, 44, 6), sd_round_rect(x, y, 84, 64, 14, 44, 6))
    return WHITE + (cover(d),)


def home(x, y):
    # A roof over a square body with a door.
    roof = sd_triangle(x, y, [(64, 14), (14, 62), (114, 62)])
    body = sd_round_rect(x, y, 64, 84, 34, 28, 4)
    door = sd_round_rect(x, y, 64, 100, 11, 16, 3)
    d = max(min(roof, body), -door)
    return WHITE + (cover(d),)


def restart(x, y):
    # An open ring with an arrow head at its end.
    r = math.hypot(x - 64, y - 64)
    a = math.degrees(math.atan2(y - 64, x - 64)) % 360
    ring = abs(r - 38) - 9
    if 300 < a or a < 20:
        ring = max(ring, 10)
    hx, hy = 64 + 38, 64 - 14
    head = max(abs(x - hx) + (y - hy) - 4, -(y - hy) - 22) if y <= hy + 4 else 10
    return WHITE + (cover(min(ring, head)),)


def main():
    save("icon_settings.png", 128, 128, gear)
    save("icon_pause.png", 128, 128, pause)
    save("icon_home.png", 128, 128, home)
    save("icon_restart.png", 128, 128, restart)


if __name__ == "__main__":
    main()
