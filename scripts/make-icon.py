#!/usr/bin/env python3
"""Draws the launcher's icon and writes it as a Windows icon file.

A blue tile with a white ring, the product's "O", and an amber arrow pointing down into
it: setting up. Each size is drawn at its own resolution, edges smoothed by their distance
to the shapes, so that the small sizes stay sharp. Sizes up to 64 are stored as bitmaps
(which every Windows reads), 256 as PNG.

    scripts/make-icon.py src/app/win32/olma-setup.ico
"""
import math
import struct
import sys
import zlib

SIZES = [16, 20, 24, 32, 40, 48, 64, 256]

TILE_TOP = (0x33, 0x86, 0xDB)
TILE_BOTTOM = (0x17, 0x4A, 0x8E)
EDGE = (0x0E, 0x33, 0x66)
RING = (0xFF, 0xFF, 0xFF)
ARROW = (0xFF, 0xC1, 0x2E)

# The arrow: a shaft and a head, in the tile's unit square (y grows downwards).
ARROW_OUTLINE = [(0.445, 0.30), (0.555, 0.30), (0.555, 0.50), (0.635, 0.50),
                 (0.50, 0.66), (0.365, 0.50), (0.445, 0.50)]


def rounded_box(x, y, centre, half, radius):
    qx = abs(x - centre) - (half - radius)
    qy = abs(y - centre) - (half - radius)
    outside = math.hypot(max(qx, 0.0), max(qy, 0.0))
    return outside + min(max(qx, qy), 0.0) - radius


def ring(x, y, radius, half_width):
    return abs(math.hypot(x - 0.5, y - 0.48) - radius) - half_width


def polygon(x, y, points):
    # Distance to a closed polygon, negative inside.
    d = float("inf")
    inside = False
    count = len(points)
    for i in range(count):
        ax, ay = points[i]
        bx, by = points[i - 1]
        ex, ey = bx - ax, by - ay
        wx, wy = x - ax, y - ay
        t = max(0.0, min(1.0, (wx * ex + wy * ey) / (ex * ex + ey * ey)))
        d = min(d, math.hypot(wx - ex * t, wy - ey * t))
        if (ay > y) != (by > y) and x < ax + (y - ay) * (bx - ax) / (by - ay):
            inside = not inside
    return -d if inside else d


def coverage(distance, size):
    return max(0.0, min(1.0, 0.5 - distance * size))


def over(below, colour, alpha):
    r, g, b, a = below
    out_a = alpha + a * (1 - alpha)
    if out_a == 0:
        return (0.0, 0.0, 0.0, 0.0)
    mix = [(c * alpha + bc * a * (1 - alpha)) / out_a for c, bc in zip(colour, (r, g, b))]
    return (mix[0], mix[1], mix[2], out_a)


def draw(size):
    # Small sizes get thicker strokes, so that they keep at least a pixel and a half.
    ring_half = max(0.065, 0.75 / size)
    rows = []
    for py in range(size):
        row = []
        for px in range(size):
            x, y = (px + 0.5) / size, (py + 0.5) / size
            pixel = (0.0, 0.0, 0.0, 0.0)
            tile = rounded_box(x, y, 0.5, 0.47, 0.17)
            t = y
            tile_colour = [a + (b - a) * t for a, b in zip(TILE_TOP, TILE_BOTTOM)]
            pixel = over(pixel, EDGE, coverage(tile, size))
            pixel = over(pixel, tile_colour, coverage(tile + 1.0 / size, size))
            pixel = over(pixel, RING, coverage(ring(x, y, 0.285, ring_half), size))
            pixel = over(pixel, ARROW, coverage(polygon(x, y, ARROW_OUTLINE), size))
            row.append(tuple(int(round(c)) for c in pixel[:3]) + (int(round(pixel[3] * 255)),))
        rows.append(row)
    return rows


def png(rows):
    size = len(rows)
    raw = b"".join(b"\0" + bytes(v for pixel in row for v in pixel) for row in rows)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def bitmap(rows):
    size = len(rows)
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    colours = b"".join(bytes((b, g, r, a)) for row in reversed(rows) for r, g, b, a in row)
    mask_row = ((size + 31) // 32) * 4
    mask = bytearray()
    for row in reversed(rows):
        bits = bytearray(mask_row)
        for x, pixel in enumerate(row):
            if pixel[3] == 0:
                bits[x // 8] |= 0x80 >> (x % 8)
        mask += bits
    return header + colours + bytes(mask)


def main():
    target = sys.argv[1] if len(sys.argv) > 1 else "src/app/win32/olma-setup.ico"
    images = []
    for size in SIZES:
        rows = draw(size)
        images.append((size, png(rows) if size >= 256 else bitmap(rows)))
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, data in images:
        edge = size % 256
        out += struct.pack("<BBBBHHII", edge, edge, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    out += b"".join(data for _, data in images)
    with open(target, "wb") as file:
        file.write(out)


if __name__ == "__main__":
    main()
