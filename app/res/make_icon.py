#!/usr/bin/env python3
"""Draws the application icon and writes it as a Windows .ico file.

The emblem is a white V-shaped edge pair on a blue tile with a yellow vertex at its
tip: two faces meeting at a shared vertex. Nine images: 48, 32 and 16 pixels square,
each in 16 colours, 256 colours and 24-bit colour. The output is byte-for-byte
reproducible, so the committed .ico can be checked against this script.

Usage: make_icon.py OUTPUT.ico
"""
import math
import struct
import sys

SIZES = (48, 32, 16)
SUPERSAMPLE = 4

TILE = (28, 64, 150)
EDGE = (255, 255, 255)
VERTEX = (255, 204, 0)

# The standard 16-colour palette of the platform.
VGA16 = [
    (0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0),
    (0, 0, 128), (128, 0, 128), (0, 128, 128), (192, 192, 192),
    (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0),
    (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255),
]
# The 16 colours first, then a 6x6x6 colour cube; the rest unused (black).
PALETTE256 = VGA16 + [(r * 51, g * 51, b * 51)
                      for r in range(6) for g in range(6) for b in range(6)]
PALETTE256 += [(0, 0, 0)] * (256 - len(PALETTE256))


def in_tile(x, y):
    inset, radius = 0.04, 0.2
    lo, hi = inset + radius, 1.0 - inset - radius
    dx = max(lo - x, 0.0, x - hi)
    dy = max(lo - y, 0.0, y - hi)
    return x >= inset and x <= 1 - inset and y >= inset and y <= 1 - inset \
        and dx * dx + dy * dy <= radius * radius


def segment_distance(x, y, ax, ay, bx, by):
    vx, vy = bx - ax, by - ay
    t = ((x - ax) * vx + (y - ay) * vy) / (vx * vx + vy * vy)
    t = min(1.0, max(0.0, t))
    return math.hypot(x - (ax + t * vx), y - (ay + t * vy))


TIP = (0.5, 0.74)


def on_edge(x, y):
    half_width = 0.065
    return (segment_distance(x, y, 0.22, 0.24, *TIP) <= half_width
            or segment_distance(x, y, 0.78, 0.24, *TIP) <= half_width)


def on_vertex(x, y):
    return math.hypot(x - TIP[0], y - TIP[1]) <= 0.11


def sample(x, y):
    """Colour at a point in unit coordinates (y down), or None outside the tile."""
    if not in_tile(x, y):
        return None
    if on_vertex(x, y):
        return VERTEX
    if on_edge(x, y):
        return EDGE
    return TILE


def render(size, samples):
    """Rows of (colour, opaque) from top to bottom."""
    rows = []
    for py in range(size):
        row = []
        for px in range(size):
            total = [0.0, 0.0, 0.0]
            covered = 0
            for sy in range(samples):
                for sx in range(samples):
                    c = sample((px + (sx + 0.5) / samples) / size,
                               (py + (sy + 0.5) / samples) / size)
                    if c is not None:
                        covered += 1
                        for i in range(3):
                            total[i] += c[i]
            opaque = covered * 2 >= samples * samples
            colour = tuple(round(t / covered) for t in total) if covered else (0, 0, 0)
            row.append((colour, opaque))
        rows.append(row)
    return rows


def nearest(palette, colour):
    return min(range(len(palette)),
               key=lambda i: sum((a - b) ** 2 for a, b in zip(palette[i], colour)))


def pad4(data):
    return data + b"\0" * (-len(data) % 4)


def and_mask(rows):
    out = b""
    for row in reversed(rows):
        bits = bytearray((len(row) + 7) // 8)
        for x, (_, opaque) in enumerate(row):
            if not opaque:
                bits[x // 8] |= 0x80 >> (x % 8)
        out += pad4(bytes(bits))
    return out


def image(size, bits):
    # Palette images use hard edges: blended edge colours would map to stray entries.
    rows = render(size, SUPERSAMPLE if bits == 24 else 1)
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, bits, 0, 0, 0, 0, 0, 0)
    pixels = b""
    if bits == 24:
        for row in reversed(rows):
            line = b"".join(bytes((c[2], c[1], c[0])) if o else b"\0\0\0" for c, o in row)
            pixels += pad4(line)
        palette = b""
    else:
        table = VGA16 if bits == 4 else PALETTE256
        palette = b"".join(bytes((b, g, r, 0)) for r, g, b in table)
        for row in reversed(rows):
            idx = [nearest(table, c) if o else 0 for c, o in row]
            if bits == 4:
                line = bytes((idx[i] << 4) | idx[i + 1] for i in range(0, len(idx), 2))
            else:
                line = bytes(idx)
            pixels += pad4(line)
    return header + palette + pixels + and_mask(rows)


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__.strip().splitlines()[-1])
    entries = [(size, bits) for bits in (4, 8, 24) for size in SIZES]
    images = [image(size, bits) for size, bits in entries]
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for (size, bits), data in zip(entries, images):
        colours = 16 if bits == 4 else 0
        out += struct.pack("<BBBBHHII", size, size, colours, 0, 1, bits, len(data), offset)
        offset += len(data)
    out += b"".join(images)
    with open(sys.argv[1], "wb") as f:
        f.write(out)


if __name__ == "__main__":
    main()
