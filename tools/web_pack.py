#!/usr/bin/env python3
"""Web build helper.

  web_pack.py data --source REPO --out PACK    the data folder the browser build packs
  web_pack.py single --web build/web           one self-contained zoraz.html
  web_pack.py report --web build/web [--json]  download size of every file: raw, gzip -9, brotli

The data folder holds the assets and the shipped scenarios. Fonts are cut down to the characters
the game can show: every character in the scene data, templates and data assets, plus printable
ASCII for the texts the game builds at run time (numbers, level names). Pictures are recompressed
losslessly. Scenes that are not in the
build list stay out: the game opens scenes only through it (the older test levels are read by the
tests and benchmarks only).
"""
import argparse
import base64
import gzip
import json
import os
import shutil
import subprocess
import sys

SHIPPED_FILES = ["index.html", "zoraz.js", "zoraz.wasm", "zoraz.data"]


def characters_in_use(assets):
    chars = set(chr(c) for c in range(0x20, 0x7F))
    for root, _, files in os.walk(assets):
        for name in files:
            if name.endswith(".json") or name.endswith(".txt"):
                with open(os.path.join(root, name), encoding="utf-8", errors="replace") as f:
                    chars.update(f.read())
    return "".join(sorted(c for c in chars if c >= " "))


def subset_font(src, dst, text):
    tool = shutil.which("pyftsubset")
    if not tool:
        print(f"web_pack: pyftsubset (fonttools) not found; shipping {os.path.basename(src)} whole", file=sys.stderr)
        shutil.copyfile(src, dst)
        return
    subprocess.run([tool, src, f"--output-file={dst}", f"--text={text}", "--layout-features=kern",
                    "--no-hinting", "--desubroutinize", "--drop-tables+=FFTM,GDEF,GPOS,GSUB"],
                   check=True)


def optimise_png(src, dst):
    """The same pixels in fewer bytes: the pictures are written unfiltered, and optipng picks
    the row filters and the colour type that compress best (lossless; the game decodes every
    picture to 8-bit RGBA, so the colour type it picks makes no difference there)."""
    tool = shutil.which("optipng")
    if not tool:
        print(f"web_pack: optipng not found; shipping {os.path.basename(src)} as it is", file=sys.stderr)
        shutil.copyfile(src, dst)
        return
    subprocess.run([tool, "-quiet", "-o2", "-strip", "all", "-out", dst, src], check=True)


def compact_json(src, dst):
    """The data files without their indentation: half the bytes, the same values (floats are
    written back in their shortest exact form). A file that does not parse is copied as it is, so
    the game reports it exactly as it would the original."""
    def strict(_):
        raise ValueError("not plain JSON")

    def no_duplicates(pairs):
        if len({k for k, _ in pairs}) != len(pairs):
            raise ValueError("duplicate member")
        return dict(pairs)

    try:
        with open(src, encoding="utf-8") as f:
            value = json.load(f, parse_constant=strict, object_pairs_hook=no_duplicates)
        text = json.dumps(value, ensure_ascii=False, separators=(",", ":"), allow_nan=False)
    except (ValueError, UnicodeDecodeError):
        shutil.copyfile(src, dst)
        return
    with open(dst, "w", encoding="utf-8") as f:
        f.write(text)


def scenes_in_build_list(assets):
    """The scene files the build list names, relative to the assets folder; None when the list
    cannot be read (every scene is packed then, and the game reports the list as it would)."""
    try:
        with open(os.path.join(assets, "build.json"), encoding="utf-8") as f:
            scenes = json.load(f)["scenes"]
        return {os.path.normpath(s) for s in scenes if isinstance(s, str)}
    except (OSError, ValueError, KeyError, TypeError):
        return None


def cmd_data(args):
    assets = os.path.join(args.source, "assets")
    data = os.path.join(args.out, "data")
    if os.path.isdir(data):
        shutil.rmtree(data)
    text = characters_in_use(assets)
    scenes = scenes_in_build_list(assets)
    for root, _, files in os.walk(assets):
        rel = os.path.relpath(root, assets)
        target_dir = os.path.normpath(os.path.join(data, "assets", rel))
        os.makedirs(target_dir, exist_ok=True)
        for name in files:
            if name.endswith(".py"):
                continue  # tools that made the data, not data
            if scenes is not None and name.endswith(".scene.json") and \
                    os.path.normpath(os.path.join(rel, name)) not in scenes:
                continue
            src, dst = os.path.join(root, name), os.path.join(target_dir, name)
            if name.endswith(".ttf"):
                subset_font(src, dst, text)
            elif name.endswith(".json"):
                compact_json(src, dst)
            elif name.endswith(".png"):
                optimise_png(src, dst)
            else:
                shutil.copyfile(src, dst)
    scen = os.path.join(args.source, "tests", "scenarios")
    os.makedirs(os.path.join(data, "scenarios"), exist_ok=True)
    for name in sorted(os.listdir(scen)):
        if name.endswith(".txt"):
            shutil.copyfile(os.path.join(scen, name), os.path.join(data, "scenarios", name))


def cmd_single(args):
    web = args.web
    with open(os.path.join(web, "index.html"), encoding="utf-8") as f:
        page = f.read()
    # Every file goes in gzip-compressed and base64-encoded; the page unpacks them with the
    # browser's own DecompressionStream. Raw base64 of the uncompressed files would be twice the size.
    inline = ["<script>window.zorazInline = {"]
    for name in ("zoraz.js", "zoraz.wasm", "zoraz.data"):
        with open(os.path.join(web, name), "rb") as f:
            packed = gzip.compress(f.read(), 9, mtime=0)
        inline.append(f'"{name}": "{base64.b64encode(packed).decode("ascii")}",')
    inline.append("};</script>")
    marker = "<!-- inline files -->"
    if marker not in page:
        sys.exit("web_pack: index.html has no '<!-- inline files -->' marker")
    page = page.replace(marker, "\n".join(inline))
    out = os.path.join(web, "zoraz.html")
    with open(out, "w", encoding="utf-8") as f:
        f.write(page)
    print(f"web_pack: wrote {out} ({os.path.getsize(out)} bytes)")


def brotli_size(path):
    tool = shutil.which("brotli")
    if not tool:
        return None
    out = subprocess.run([tool, "-c", "-q", "11", path], check=True, capture_output=True).stdout
    return len(out)


def cmd_report(args):
    rows = []
    names = SHIPPED_FILES + (["zoraz.html"] if os.path.exists(os.path.join(args.web, "zoraz.html")) else [])
    for name in names:
        path = os.path.join(args.web, name)
        if not os.path.exists(path):
            continue
        with open(path, "rb") as f:
            raw = f.read()
        rows.append({"file": name, "raw": len(raw), "gzip": len(gzip.compress(raw, 9)), "brotli": brotli_size(path)})
    if args.json:
        print(json.dumps(rows, indent=1))
        return
    def fmt(v):
        return "-" if v is None else f"{v / 1024:.1f} KiB"
    print(f"{'file':<14}{'raw':>14}{'gzip -9':>14}{'brotli':>14}")
    total = {"raw": 0, "gzip": 0, "brotli": 0}
    for r in rows:
        print(f"{r['file']:<14}{fmt(r['raw']):>14}{fmt(r['gzip']):>14}{fmt(r['brotli']):>14}")
        if r["file"] != "zoraz.html":
            for k in total:
                total[k] = None if total[k] is None or r[k] is None else total[k] + r[k]
    print(f"{'total (served)':<14}{fmt(total['raw']):>14}{fmt(total['gzip']):>14}{fmt(total['brotli']):>14}")


def main():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    sub = p.add_subparsers(dest="cmd", required=True)
    d = sub.add_parser("data")
    d.add_argument("--source", required=True)
    d.add_argument("--out", required=True)
    s = sub.add_parser("single")
    s.add_argument("--web", required=True)
    r = sub.add_parser("report")
    r.add_argument("--web", required=True)
    r.add_argument("--json", action="store_true")
    args = p.parse_args()
    {"data": cmd_data, "single": cmd_single, "report": cmd_report}[args.cmd](args)


if __name__ == "__main__":
    main()
