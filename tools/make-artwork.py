#!/usr/bin/env python3
"""Draws the archiver's artwork into archiver/window/res/: the title-strip gradient, the program icon
and the three title-button strips. The files are kept in the repository; run this again only
to change them."""
import os
import struct

OUT = os.path.join(os.path.dirname(__file__), "..", "archiver", "window", "res")


def hexrgb(s):
    s = s.lstrip("#")
    return tuple(int(s[i:i + 2], 16) for i in (0, 2, 4))


def write_bmp24(path, width, height, pixel):
    """pixel(x, y) -> (r, g, b), y counted from the top."""
    stride = (width * 3 + 3) & ~3
    rows = []
    for y in reversed(range(height)):
        row = bytearray()
        for x in range(width):
            r, g, b = pixel(x, y)
            row += bytes((b, g, r))
        row += b"\0" * (stride - len(row))
        rows.append(bytes(row))
    data = b"".join(rows)
    header = struct.pack("<2sIHHI", b"BM", 14 + 40 + len(data), 0, 0, 14 + 40)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(data), 2835, 2835, 0, 0)
    with open(path, "wb") as f:
        f.write(header + info + data)


def strip_pixel(x, y):
    top, first, last, body, bottom = map(hexrgb, ("#C2CFAD", "#89A264", "#60773E", "#4A602B", "#405425"))
    if y == 0:
        return top
    if 1 <= y <= 8:
        t = (y - 1) / 7
        return tuple(round(a + (b - a) * t) for a, b in zip(first, last))
    if y <= 18:
        return body
    return bottom


def button_pixel(glyph):
    face = hexrgb("#4A602B")
    rims = [hexrgb("#7D9459"), hexrgb("#C8D8A8"), hexrgb("#6A8045")]
    inks = [hexrgb("#A8A8A8"), hexrgb("#FFFFFF"), hexrgb("#A6FF3A")]

    def on_glyph(x, y):
        if glyph == "min":
            return 4 <= x <= 10 and 9 <= y <= 10
        if glyph == "max":
            inside = 4 <= x <= 10 and 4 <= y <= 10
            edge = x in (4, 10) or y in (4, 5, 10)
            return inside and edge
        if glyph == "close":
            # Two diagonals, two pixels thick.
            return 4 <= x <= 10 and 4 <= y <= 10 and (x - y in (0, 1) or x + y in (14, 15))
        return False

    def pixel(x, y):
        frame, fx = divmod(x, 15)
        if fx in (0, 14) or y in (0, 14):
            return rims[frame]
        if on_glyph(fx, y):
            return inks[frame]
        return face

    return pixel


def icon_image(size):
    """32-bit pixels (b, g, r, a) of the program icon, drawn at 16 x 16 and scaled."""
    k = size // 16
    outline, body, lid, light = map(hexrgb, ("#2E3F16", "#5A7A2E", "#8FB059", "#E8EBC8"))

    def base(x, y):
        if 1 <= x <= 14 and 5 <= y <= 14:
            if x in (1, 14) or y in (5, 14):
                return outline
            if x in (7, 8):
                return light if y % 2 else outline  # the zipper
            return body
        if 2 <= x <= 13 and 2 <= y <= 4:
            if x in (2, 13) or y == 2:
                return outline
            return lid
        return None

    pixels = []
    for y in reversed(range(size)):
        for x in range(size):
            c = base(x // k, y // k)
            pixels.append((0, 0, 0, 0) if c is None else (c[2], c[1], c[0], 255))
    return pixels


def write_ico(path, sizes):
    images = []
    for s in sizes:
        px = icon_image(s)
        xor = b"".join(bytes(p) for p in px)
        mask_stride = ((s + 31) // 32) * 4
        mask = bytearray()
        for y in range(s):  # bottom-up, as the pixels
            row = bytearray(mask_stride)
            for x in range(s):
                if px[y * s + x][3] == 0:
                    row[x // 8] |= 0x80 >> (x % 8)
            mask += row
        info = struct.pack("<IiiHHIIiiII", 40, s, s * 2, 1, 32, 0, len(xor) + len(mask), 0, 0, 0, 0)
        images.append(info + xor + bytes(mask))
    header = struct.pack("<HHH", 0, 1, len(sizes))
    offset = 6 + 16 * len(sizes)
    entries = b""
    for s, img in zip(sizes, images):
        entries += struct.pack("<BBBBHHII", s, s, 0, 0, 1, 32, len(img), offset)
        offset += len(img)
    with open(path, "wb") as f:
        f.write(header + entries + b"".join(images))


if __name__ == "__main__":
    os.makedirs(OUT, exist_ok=True)
    write_bmp24(os.path.join(OUT, "strip.bmp"), 20, 20, strip_pixel)
    for name in ("min", "max", "close"):
        write_bmp24(os.path.join(OUT, f"btn_{name}.bmp"), 45, 15, button_pixel(name))
    write_ico(os.path.join(OUT, "archiver.ico"), (16, 32))
