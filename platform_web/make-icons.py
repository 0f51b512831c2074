#!/usr/bin/env python3
"""The installed page's pictures, from the forge's: the icon (32 x 32) scaled by whole multiples to the
sizes an installed web app asks for (192 and 512, nearest pixel, so that it stays pixel art), and the
product picture (256-colour BMP) as a PNG for the system's media controls.

usage: make-icons.py ICON_PNG PRODUCT_BMP OUTDIR
"""
import struct
import sys
import zlib
from pathlib import Path

ICON_SIZES = (192, 512)


def paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    return a if pa <= pb and pa <= pc else b if pb <= pc else c


def read_png(path):
    """An 8-bit, non-interlaced PNG as rows of RGBA bytes."""
    data = Path(path).read_bytes()
    if data[:8] != b'\x89PNG\r\n\x1a\n':
        sys.exit(f'make-icons: {path} is not a PNG')
    at, chunks, palette, alpha = 8, b'', None, None
    while at < len(data):
        length, kind = struct.unpack('>I4s', data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        at += 12 + length
        if kind == b'IHDR':
            width, height, depth, colour, _, _, interlace = struct.unpack('>IIBBBBB', body)
        elif kind == b'PLTE':
            palette = [tuple(body[i:i + 3]) for i in range(0, len(body), 3)]
        elif kind == b'tRNS':
            alpha = body
        elif kind == b'IDAT':
            chunks += body
    channels = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}.get(colour)
    if depth != 8 or interlace or channels is None:
        sys.exit(f'make-icons: {path}: only 8-bit, non-interlaced PNGs are read')
    raw, stride, rows, previous = zlib.decompress(chunks), width * channels, [], bytearray(width * channels)
    for y in range(height):
        kind, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for x in range(stride):
            left = line[x - channels] if x >= channels else 0
            up, corner = previous[x], previous[x - channels] if x >= channels else 0
            line[x] = (line[x] + (0, left, up, (left + up) // 2, paeth(left, up, corner))[kind]) & 0xFF
        previous = line
        rgba = bytearray()
        for x in range(width):
            pixel = line[x * channels:(x + 1) * channels]
            if colour == 3:
                index = pixel[0]
                rgba += bytes(palette[index]) + bytes([alpha[index] if alpha and index < len(alpha) else 255])
            elif colour == 0:
                rgba += bytes([pixel[0]] * 3 + [255])
            elif colour == 4:
                rgba += bytes([pixel[0]] * 3 + [pixel[1]])
            elif colour == 2:
                rgba += pixel + b'\xff'
            else:
                rgba += pixel
        rows.append(bytes(rgba))
    return width, height, rows


def read_bmp(path):
    """A 256-colour, uncompressed BMP as rows of RGBA bytes, top row first."""
    data = Path(path).read_bytes()
    offset, = struct.unpack_from('<I', data, 10)
    header, width, height, _, bits, compression = struct.unpack_from('<IiiHHI', data, 14)
    if data[:2] != b'BM' or bits != 8 or compression != 0:
        sys.exit(f'make-icons: {path}: only 256-colour, uncompressed BMPs are read')
    colours, = struct.unpack_from('<I', data, 46)
    table = 14 + header
    palette = [bytes((data[table + 4 * i + 2], data[table + 4 * i + 1], data[table + 4 * i], 255))
               for i in range(colours or 256)]
    stride = (width + 3) & ~3
    rows = [b''.join(palette[i] for i in data[offset + y * stride:offset + y * stride + width])
            for y in range(abs(height))]
    return width, abs(height), rows[::-1] if height > 0 else rows


def write_png(path, width, height, rows):
    def chunk(kind, body):
        return struct.pack('>I', len(body)) + kind + body + struct.pack('>I', zlib.crc32(kind + body))
    raw = b''.join(b'\x00' + row for row in rows)
    Path(path).write_bytes(b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', width, height, 8, 6, 0, 0, 0)) +
                           chunk(b'IDAT', zlib.compress(raw, 9)) + chunk(b'IEND', b''))


def scaled(width, height, rows, size):
    """Nearest pixel to size x size, the picture centred on transparent margins when it does not divide."""
    factor = size // max(width, height)
    left, top = (size - width * factor) // 2, (size - height * factor) // 2
    blank = b'\x00' * 4
    out = []
    for y in range(size):
        source = (y - top) // factor
        if y < top or source >= height:
            out.append(blank * size)
            continue
        row = rows[source]
        line = b''.join(row[x * 4:x * 4 + 4] * factor for x in range(width))
        out.append(blank * left + line + blank * (size - left - len(line) // 4))
    return out


def main():
    icon, product, out = sys.argv[1:4]
    Path(out).mkdir(parents=True, exist_ok=True)
    width, height, rows = read_png(icon)
    for size in ICON_SIZES:
        write_png(Path(out) / f'icon-{size}.png', size, size, scaled(width, height, rows, size))
    write_png(Path(out) / 'product.png', *read_bmp(product))


if __name__ == '__main__':
    main()
