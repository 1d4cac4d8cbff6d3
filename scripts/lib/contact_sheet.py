#!/usr/bin/env python3
"""Writes a contact sheet of the screen pictures in a folder: an SVG that places each PNG small,
with its name under it, drawn to one PNG by rsvg-convert.

Usage: contact_sheet.py FOLDER OUT.png [COLUMNS]"""
import html
import pathlib
import subprocess
import sys

TILE_W, TILE_H = 180, 320  # a quarter of the 720 x 1280 screen
LABEL_H, GAP = 28, 12


def main() -> int:
    folder = pathlib.Path(sys.argv[1]).resolve()
    out = pathlib.Path(sys.argv[2]).resolve()
    columns = int(sys.argv[3]) if len(sys.argv) > 3 else 8
    shots = sorted(p for p in folder.glob("*.png") if p.resolve() != out)
    if not shots:
        print(f"contact sheet: no pictures in {folder}", file=sys.stderr)
        return 1
    rows = (len(shots) + columns - 1) // columns
    width = columns * (TILE_W + GAP) + GAP
    height = rows * (TILE_H + LABEL_H + GAP) + GAP
    parts = [
        f'<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" '
        f'width="{width}" height="{height}">',
        f'<rect width="{width}" height="{height}" fill="#202228"/>',
    ]
    for i, shot in enumerate(shots):
        x = GAP + (i % columns) * (TILE_W + GAP)
        y = GAP + (i // columns) * (TILE_H + LABEL_H + GAP)
        name = html.escape(shot.stem)
        parts.append(f'<image x="{x}" y="{y}" width="{TILE_W}" height="{TILE_H}" '
                     f'xlink:href="{html.escape(shot.name)}"/>')
        parts.append(f'<text x="{x + TILE_W / 2}" y="{y + TILE_H + 19}" fill="#f4f4f4" '
                     f'font-family="DejaVu Sans" font-size="13" text-anchor="middle">{name}</text>')
    parts.append("</svg>")
    svg = folder / ".contact-sheet.svg"  # beside the pictures, so their names resolve
    svg.write_text("\n".join(parts) + "\n", encoding="utf-8")
    try:
        subprocess.run(["rsvg-convert", "-o", str(out), str(svg)], check=True)
    finally:
        svg.unlink(missing_ok=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
