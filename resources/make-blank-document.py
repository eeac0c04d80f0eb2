#!/usr/bin/env python3
"""Draws TorrentBlankDocument.png: a blank page with a folded corner on a transparent 294 x 294 canvas.

Run once from this folder; the PNG is kept in the repository. Standard library only.
"""
import struct
import zlib

SIZE = 294
SAMPLES = 4  # per side, for smooth edges
LEFT, RIGHT, TOP, BOTTOM = 52.0, 242.0, 14.0, 280.0
FOLD = 54.0
RADIUS = 10.0
LINE = 3.0
PAPER = (252, 252, 252)
EDGE = (196, 196, 200)
FLAP = (228, 228, 232)


def inside_page(x, y, inset):
    left, right, top, bottom = LEFT + inset, RIGHT - inset, TOP + inset, BOTTOM - inset
    if not (left <= x <= right and top <= y <= bottom):
        return False
    # The cut corner.
    if x - (right - FOLD + inset) > y - top:
        return False
    # Rounded lower corners and upper-left corner.
    r = max(RADIUS - inset, 0.0)
    for cx, cy in ((left + r, top + r), (left + r, bottom - r), (right - r, bottom - r)):
        if (x < left + r if cx == left + r else x > right - r) and (y < top + r if cy == top + r else y > bottom - r):
            if (x - cx) ** 2 + (y - cy) ** 2 > r * r:
                return False
    return True


def inside_flap(x, y):
    fx = RIGHT - FOLD
    return fx <= x <= RIGHT and TOP <= y <= TOP + FOLD and (x - fx) <= (y - TOP)


def pixel(px, py):
    totals = [0.0, 0.0, 0.0, 0.0]
    for sy in range(SAMPLES):
        for sx in range(SAMPLES):
            x = px + (sx + 0.5) / SAMPLES
            y = py + (sy + 0.5) / SAMPLES
            colour = None
            if inside_flap(x, y):
                colour = FLAP if (x - (RIGHT - FOLD)) < (y - TOP) - LINE * 1.4 and x < RIGHT - LINE else EDGE
            elif inside_page(x, y, LINE):
                colour = PAPER
            elif inside_page(x, y, 0.0):
                colour = EDGE
            if colour:
                for i in range(3):
                    totals[i] += colour[i]
                totals[3] += 1
    n = SAMPLES * SAMPLES
    if totals[3] == 0:
        return (0, 0, 0, 0)
    return tuple(round(totals[i] / totals[3]) for i in range(3)) + (round(255 * totals[3] / n),)


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def main():
    rows = bytearray()
    for y in range(SIZE):
        rows.append(0)
        for x in range(SIZE):
            rows.extend(pixel(x, y))
    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(bytes(rows), 9))
    png += chunk(b"IEND", b"")
    with open("TorrentBlankDocument.png", "wb") as out:
        out.write(png)


if __name__ == "__main__":
    main()
