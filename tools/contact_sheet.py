#!/usr/bin/env python3
"""Tiles screenshots into one sheet and measures how much of a frame is blown out to white.

  contact_sheet.py sheet OUT.png DIR [DIR ...]   one column per folder, one row per file name
                                                  (the names of the first folder, sorted),
                                                  each shot at half size
  contact_sheet.py white FILE.png [...]          share of pixels that are exactly 255,255,255
  contact_sheet.py diff DIR_A DIR_B [OUT_DIR]    per file name in both folders: pixels that
                                                  differ and the largest channel difference;
                                                  OUT_DIR gets a picture of each difference

Only the standard library is used, so it runs wherever the game builds.
"""
import os
import struct
import sys
import zlib


def read_png(path):
    """(width, height, rows) with rows a list of bytearrays of RGBA, top row first."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError(f"{path}: not a PNG file")
    pos, idat, w, h, ctype = 8, bytearray(), 0, 0, 6
    while pos < len(data):
        (n,) = struct.unpack(">I", data[pos:pos + 4])
        kind, body = data[pos + 4:pos + 8], data[pos + 8:pos + 8 + n]
        pos += 12 + n
        if kind == b"IHDR":
            w, h, depth, ctype = struct.unpack(">IIBB", body[:10])
            if depth != 8 or ctype not in (2, 6):
                raise ValueError(f"{path}: only 8-bit RGB or RGBA pictures are read")
        elif kind == b"IDAT":
            idat += body
    bpp = 4 if ctype == 6 else 3
    raw = zlib.decompress(bytes(idat))
    stride = w * bpp
    rows, prev = [], bytearray(stride)
    for y in range(h):
        at = y * (stride + 1)
        ftype, line = raw[at], bytearray(raw[at + 1:at + 1 + stride])
        for i in range(stride):
            a = line[i - bpp] if i >= bpp else 0
            b = prev[i]
            c = prev[i - bpp] if i >= bpp else 0
            if ftype == 1:
                line[i] = (line[i] + a) & 255
            elif ftype == 2:
                line[i] = (line[i] + b) & 255
            elif ftype == 3:
                line[i] = (line[i] + ((a + b) >> 1)) & 255
            elif ftype == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                pred = a if pa <= pb and pa <= pc else b if pb <= pc else c
                line[i] = (line[i] + pred) & 255
        prev = line
        if bpp == 3:
            rgba = bytearray(w * 4)
            for x in range(w):
                rgba[x * 4:x * 4 + 3] = line[x * 3:x * 3 + 3]
                rgba[x * 4 + 3] = 255
            line = rgba
        rows.append(line)
    return w, h, rows


def write_png(path, w, h, rows):
    raw = b"".join(b"\x00" + bytes(r) for r in rows)

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0))
                + chunk(b"IDAT", zlib.compress(raw, 6)) + chunk(b"IEND", b""))


def half(w, h, rows):
    """Box-filtered half size."""
    out = []
    for y in range(0, h - 1, 2):
        a, b = rows[y], rows[y + 1]
        line = bytearray((w // 2) * 4)
        for x in range(w // 2):
            for c in range(4):
                i = x * 8 + c
                line[x * 4 + c] = (a[i] + a[i + 4] + b[i] + b[i + 4] + 2) >> 2
        out.append(line)
    return w // 2, h // 2, out


def white_share(path):
    w, h, rows = read_png(path)
    white = sum(1 for r in rows for px in zip(r[0::4], r[1::4], r[2::4]) if px == (255, 255, 255))
    return white / (w * h)


def diff(a_dir, b_dir, out_dir=None):
    """Prints, per picture in both folders, how many pixels differ and by how much at most."""
    names = sorted(n for n in os.listdir(a_dir) if n.endswith(".png") and os.path.exists(os.path.join(b_dir, n)))
    for name in names:
        wa, ha, a = read_png(os.path.join(a_dir, name))
        wb, hb, b = read_png(os.path.join(b_dir, name))
        if (wa, ha) != (wb, hb):
            print(f"{name}: sizes differ ({wa}x{ha} and {wb}x{hb})")
            continue
        differing, largest, marks = 0, 0, []
        for ra, rb in zip(a, b):
            mark = bytearray(ra)
            if ra != rb:
                for x in range(wa):
                    d = max(abs(ra[x * 4 + c] - rb[x * 4 + c]) for c in range(3))
                    if d:
                        differing += 1
                        largest = max(largest, d)
                        mark[x * 4:x * 4 + 4] = bytes((255, 0, 255, 255))
            marks.append(mark)
        print(f"{name}: {differing} of {wa * ha} pixels differ, largest difference {largest}")
        if out_dir and differing:
            os.makedirs(out_dir, exist_ok=True)
            write_png(os.path.join(out_dir, name), wa, ha, marks)


def sheet(out_path, folders):
    names = sorted(n for n in os.listdir(folders[0]) if n.endswith(".png"))
    gap, cell_w, cell_h = 8, 0, 0
    cells = []
    for name in names:
        row = []
        for folder in folders:
            p = os.path.join(folder, name)
            row.append(half(*read_png(p)) if os.path.exists(p) else None)
            if row[-1]:
                cell_w, cell_h = max(cell_w, row[-1][0]), max(cell_h, row[-1][1])
        cells.append(row)
    W = len(folders) * cell_w + (len(folders) + 1) * gap
    H = len(names) * cell_h + (len(names) + 1) * gap
    grey = bytes((40, 40, 48, 255))
    canvas = [bytearray(grey * W) for _ in range(H)]
    for r, row in enumerate(cells):
        for c, shot in enumerate(row):
            if not shot:
                continue
            w, h, px = shot
            x0, y0 = gap + c * (cell_w + gap), gap + r * (cell_h + gap)
            for y in range(h):
                canvas[y0 + y][x0 * 4:(x0 + w) * 4] = px[y]
    write_png(out_path, W, H, canvas)
    print(f"{out_path}: {len(names)} rows x {len(folders)} columns ({W}x{H})")


def main(argv):
    if len(argv) >= 3 and argv[1] == "white":
        for p in argv[2:]:
            print(f"{p}: {100 * white_share(p):.2f} % pure white")
        return 0
    if len(argv) in (4, 5) and argv[1] == "diff":
        diff(*argv[2:])
        return 0
    if len(argv) >= 4 and argv[1] == "sheet":
        sheet(argv[2], argv[3:])
        return 0
    print(__doc__.strip(), file=sys.stderr)
    return 1


if __name__ == "__main__":
    sys.exit(main(sys.argv))
