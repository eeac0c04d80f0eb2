#!/usr/bin/env python3
"""Draws "Tavrin Cube.png": the pairing cube, three shaded faces of a cube seen from above a corner, on a
transparent 448 x 390 canvas (the aspect the workspace gives the cube's poses).

Run once from this folder; the PNG is kept in the repository. Standard library only.
"""
import math
import struct
import zlib

WIDTH, HEIGHT = 448, 390
SAMPLES = 3  # per side, for smooth edges
CENTER = (224.0, 195.0)
RADIUS = 186.0  # of the hexagon the cube's outline makes
TOP = (176, 150, 255)
LEFT = (122, 88, 232)
RIGHT = (84, 52, 190)
EDGE = (236, 228, 255)
LINE = 3.0


def corner(k):
    angle = math.radians(90 + 60 * k)
    return (CENTER[0] + RADIUS * math.cos(angle) * 1.19, CENTER[1] - RADIUS * math.sin(angle))


def inside(point, polygon):
    x, y = point
    hit = False
    for (x1, y1), (x2, y2) in zip(polygon, polygon[1:] + polygon[:1]):
        if (y1 > y) != (y2 > y) and x < (x2 - x1) * (y - y1) / (y2 - y1) + x1:
            hit = not hit
    return hit


def distance_to_segment(point, a, b):
    px, py = point
    ax, ay = a
    bx, by = b
    dx, dy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy)))
    return math.hypot(px - ax - t * dx, py - ay - t * dy)


# Corners from the top, counter-clockwise; the middle point is the cube's near corner.
C = [corner(k) for k in range(6)]
MID = CENTER
FACES = [
    ([C[0], C[1], MID, C[5]], TOP),
    ([C[1], C[2], C[3], MID], LEFT),
    ([MID, C[3], C[4], C[5]], RIGHT),
]
EDGES = [(C[k], C[(k + 1) % 6]) for k in range(6)] + [(MID, C[1]), (MID, C[3]), (MID, C[5])]


def colour(x, y):
    for polygon, fill in FACES:
        if inside((x, y), polygon):
            if any(distance_to_segment((x, y), a, b) < LINE for a, b in EDGES):
                return EDGE
            return fill
    return None


def pixel(px, py):
    total = [0.0, 0.0, 0.0, 0.0]
    for sy in range(SAMPLES):
        for sx in range(SAMPLES):
            found = colour(px + (sx + 0.5) / SAMPLES, py + (sy + 0.5) / SAMPLES)
            if found:
                for i in range(3):
                    total[i] += found[i]
                total[3] += 1
    if total[3] == 0:
        return (0, 0, 0, 0)
    return tuple(round(total[i] / total[3]) for i in range(3)) + (round(255 * total[3] / SAMPLES**2),)


def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)


rows = b"".join(b"\0" + bytes(v for x in range(WIDTH) for v in pixel(x, y)) for y in range(HEIGHT))
with open("Tavrin Cube.png", "wb") as file:
    file.write(b"\x89PNG\r\n\x1a\n")
    file.write(chunk(b"IHDR", struct.pack(">IIBBBBB", WIDTH, HEIGHT, 8, 6, 0, 0, 0)))
    file.write(chunk(b"IDAT", zlib.compress(rows, 9)))
    file.write(chunk(b"IEND", b""))
