#!/usr/bin/env python3
"""Writes the skin archives the loader's tests read, with Python's zipfile (an independent writer), into a folder:

    make_archives.py <folder>

Images are small solid PNGs written here by hand: "red.png"-like entries of 4 x 3 pixels whose colour the tests know.
"""

import io
import pathlib
import struct
import sys
import warnings
import zipfile
import zlib

RED, GREEN, BLUE, WHITE = (255, 0, 0, 255), (0, 255, 0, 255), (0, 0, 255, 255), (255, 255, 255, 255)


def png(colour, width=4, height=3):
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))
    rows = b"".join(b"\x00" + bytes(colour) * width for _ in range(height))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


def archive(entries):
    """entries: (name, bytes, compression) in order."""
    buffer = io.BytesIO()
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")  # a duplicate name is wanted here
        with zipfile.ZipFile(buffer, "w") as z:
            for name, data, compression in entries:
                z.writestr(zipfile.ZipInfo(name, (2020, 1, 1, 0, 0, 0)), data, compress_type=compression)
    return bytearray(buffer.getvalue())


def declare_size(data, name, size):
    """Patches the uncompressed size that the local and the central header declare for one entry."""
    encoded = name.encode()
    for signature, offset, name_at in ((b"PK\x03\x04", 22, 30), (b"PK\x01\x02", 24, 46)):
        start = 0
        while (start := data.find(signature, start)) >= 0:
            if data[start + name_at:start + name_at + len(encoded)] == encoded:
                data[start + offset:start + offset + 4] = struct.pack("<I", size)
            start += 4
    return data


def main():
    out = pathlib.Path(sys.argv[1])
    out.mkdir(parents=True, exist_ok=True)
    D, S = zipfile.ZIP_DEFLATED, zipfile.ZIP_STORED

    commons = archive([
        ("Red.png", png(RED), D),
        ("Green.png", png(GREEN), S),
        ("Twice.png", png(RED), D),
        ("Twice.png", png(BLUE), S),
        ("Empty.png", b"", S),
        ("Text.png", b"this is no image\n", D),
        ("Big.png", bytes((64 << 20) + 1), D),
        ("Huge.png", png(WHITE), S),
        ("../Escape.png", png(BLUE), D),
        ("sub/Nested.png", png(GREEN), D),
        ("White.png", png(WHITE), D),
    ])
    commons = declare_size(commons, "Huge.png", 0xFFFFFFF0)
    (out / "Commons.rsc").write_bytes(commons)

    (out / "EQ.rsc").write_bytes(archive([("Colour.png", png(RED), D)]))
    (out / "eq.rsc").write_bytes(archive([("Colour.png", png(GREEN), D)]))
    (out / "Amp 1.rsc").write_bytes(archive([("Colour.png", png(BLUE), S)]))

    small = archive([("Red.png", png(RED), D), ("Green.png", png(GREEN), S), ("Blue.png", png(BLUE), D)])
    (out / "Small.rsc").write_bytes(small)
    (out / "Truncated.rsc").write_bytes(small[: len(small) // 2])
    (out / "TruncatedTail.rsc").write_bytes(small[:-10])
    (out / "Empty.rsc").write_bytes(b"")
    (out / "NotZip.rsc").write_bytes(b"PK but not a zip file at all\n" * 20)
    for seed in range(8):
        flipped = bytearray(small)
        for i in range(seed, len(flipped), 7 + seed):
            flipped[i] ^= 1 << (i % 8)
        (out / f"Flipped{seed}.rsc").write_bytes(flipped)


if __name__ == "__main__":
    main()
