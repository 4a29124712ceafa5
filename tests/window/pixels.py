#!/usr/bin/env python3
"""pixels.py SHOT.xwd CHECK [OUT.png]: checks a screenshot of the game's window taken by xwd.

CHECK is 'title' (the magenta prompt at y 300..332 is on view) or 'play' (the prompt is gone and
the ship is drawn at its start position). The picture is also written as OUT.png to look at.
Exit 0 when the check holds.

The XWD file is read here rather than by netpbm's xwdtopnm, which swaps the bytes of Xvfb's 32-bit
pixels (black came out blue and magenta cyan)."""
import struct
import sys
import zlib


def read_xwd(path):
    data = open(path, 'rb').read()
    h = struct.unpack('>25I', data[:100])  # the header is always written most significant byte first
    header_size, width, height = h[0], h[4], h[5]
    byte_order, bpp, stride = h[7], h[11], h[12]
    masks = h[14:17]
    ncolors = h[19]
    if bpp not in (24, 32):
        raise SystemExit('%d bits per pixel: only true-colour shots are read' % bpp)
    start = header_size + 12 * ncolors
    order = 'little' if byte_order == 0 else 'big'
    step = bpp // 8
    shifts = [(m & -m).bit_length() - 1 for m in masks]
    rgb = bytearray(width * height * 3)
    for y in range(height):
        row = data[start + y * stride:start + y * stride + width * step]
        for x in range(width):
            p = int.from_bytes(row[x * step:(x + 1) * step], order)
            i = 3 * (y * width + x)
            rgb[i] = (p & masks[0]) >> shifts[0]
            rgb[i + 1] = (p & masks[1]) >> shifts[1]
            rgb[i + 2] = (p & masks[2]) >> shifts[2]
    return width, height, bytes(rgb)


def write_png(path, img):
    w, h, px = img
    raw = b''.join(b'\x00' + px[3 * w * y:3 * w * (y + 1)] for y in range(h))

    def chunk(kind, body):
        return struct.pack('>I', len(body)) + kind + body + struct.pack('>I', zlib.crc32(kind + body))

    with open(path, 'wb') as f:
        f.write(b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', w, h, 8, 2, 0, 0, 0)) +
                chunk(b'IDAT', zlib.compress(raw, 6)) + chunk(b'IEND', b''))


def count(img, x0, y0, x1, y1, test):
    w, _, px = img
    n = 0
    for y in range(y0, y1):
        for x in range(x0, x1):
            i = 3 * (y * w + x)
            if test(px[i], px[i + 1], px[i + 2]):
                n += 1
    return n


def magenta(r, g, b):
    return r > 180 and b > 180 and g < 90


def lit(r, g, b):
    return r + g + b > 60


img = read_xwd(sys.argv[1])
if len(sys.argv) > 3:
    write_png(sys.argv[3], img)
if (img[0], img[1]) != (640, 480):
    raise SystemExit('window is %dx%d, not 640x480' % img[:2])
prompt = count(img, 120, 300, 520, 334, magenta)
ship = count(img, 0, 200, 64, 264, lit)
corner = count(img, 0, 0, 40, 40, lit)  # black on the title (the image starts at y 60)
print('%s: prompt pixels %d, ship pixels %d, lit pixels in the top-left corner %d' %
      (sys.argv[2], prompt, ship, corner))
if sys.argv[2] == 'title':
    sys.exit(0 if prompt > 200 and corner == 0 else 1)
sys.exit(0 if prompt == 0 and ship > 100 else 1)
