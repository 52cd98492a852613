#!/usr/bin/env python3
"""Packs PNG files into one Windows icon (.ico), each image kept as PNG,
as Windows reads them since Vista. orvessa.ico holds the program's two
icon pictures, made with
  packaging/windows/make-ico.py packaging/windows/orvessa.ico \\
      packaging/icons/orvessa-48.png packaging/icons/orvessa-256.png
"""
import struct
import sys


def png_size(data):
    if data[:8] != b"\x89PNG\r\n\x1a\n" or data[12:16] != b"IHDR":
        raise SystemExit("not a PNG file")
    return struct.unpack(">II", data[16:24])


def main(out, pngs):
    images = [open(p, "rb").read() for p in pngs]
    header = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    entries, bodies = b"", b""
    for data in images:
        width, height = png_size(data)
        if width > 256 or height > 256:
            raise SystemExit("an icon image is at most 256 x 256")
        # 256 is written as 0; colour count 0 and 32 bits per pixel, as for RGBA.
        entries += struct.pack("<BBBBHHII", width % 256, height % 256, 0, 0, 1, 32, len(data), offset)
        bodies += data
        offset += len(data)
    with open(out, "wb") as f:
        f.write(header + entries + bodies)


if __name__ == "__main__":
    if len(sys.argv) < 3:
        raise SystemExit("usage: make-ico.py OUT.ico IMAGE.png...")
    main(sys.argv[1], sys.argv[2:])
