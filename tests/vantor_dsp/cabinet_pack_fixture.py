"""Cabinet packs for the pack reader's tests, written with Python's zipfile, and an independent decode
of a pack's responses.

Usage:
  cabinet_pack_fixture.py decode PACK OUT   OUT gets float64 samples, "ns" per grid slot in slot order
                                            (value / 2^23 of channel 0's 24-bit samples), decoded here
  cabinet_pack_fixture.py fixtures FOLDER   FOLDER gets one small pack per case (see CASES)"""
import io
import json
import struct
import sys
import warnings
import zipfile

import numpy as np


def slot_of(name, counts):
    nc, na, nd, nr = counts
    z, r, w = int(name[3:5]), int(name[8:10]), int(name[12:14])
    a = 0 if name[7] in "RC" else 1
    return [((r * na + angle) * nd + z) * nr + w for angle in (range(na) if r == 0 else [a])]


def decode_24bit_channel0(data):
    assert data[:4] == b"RIFF" and data[8:12] == b"WAVE"
    pos, fmt, samples = 12, None, None
    while pos + 8 <= len(data):
        tag, size = data[pos:pos + 4], struct.unpack("<I", data[pos + 4:pos + 8])[0]
        body = data[pos + 8:pos + 8 + size]
        if tag == b"fmt ":
            fmt = struct.unpack("<HHIIHH", body[:16])
        elif tag == b"data":
            samples = body
        pos += 8 + size + (size & 1)
    channels, bits = fmt[1], fmt[5]
    assert bits == 24
    raw = np.frombuffer(samples, dtype=np.uint8).reshape(-1, 3 * channels)[:, :3].astype(np.int32)
    values = raw[:, 0] | (raw[:, 1] << 8) | (raw[:, 2] << 16)
    values = np.where(values >= 1 << 23, values - (1 << 24), values)
    return values / float(1 << 23)


def decode(pack, out):
    with zipfile.ZipFile(pack) as z:
        irs = json.loads(z.read("Config.json"))["IRs"]
        counts = (irs["nc"], irs["na"], irs["nd"], irs["nr"])
        ns = irs["ns"]
        grid = np.zeros((counts[0] * counts[1] * counts[2] * counts[3], ns))
        for info in z.infolist():
            if info.filename.startswith("P") and info.filename.endswith(".wav"):
                x = decode_24bit_channel0(z.read(info))[:ns]
                for s in slot_of(info.filename, counts):
                    grid[s] = x
    grid.astype("<f8").tofile(out)


# The small pack of the fixtures: 2 radii x 2 angles x 2 Z x 2 W, 64 samples of 16-bit PCM.
SMALL_IRS = {"nc": 2, "na": 2, "nd": 2, "nr": 2, "ns": 64, "sr": 48000}
SMALL_RENDER = {"sdd": True, "zmin": 0.5, "zmax": 2, "rgl": 1.5, "zgl": "loud", "wgl": -3}


def wav(samples, channels=1, tag=1, bits=16):
    data = b"".join(struct.pack("<h", int(v)) for v in samples for _ in range(channels))
    fmt = struct.pack("<HHIIHH", tag, channels, 48000, 48000 * 2 * max(channels, 1), 2 * max(channels, 1), bits)
    body = b"WAVE" + b"fmt " + struct.pack("<I", len(fmt)) + fmt + b"data" + struct.pack("<I", len(data)) + data
    return b"RIFF" + struct.pack("<I", len(body)) + body


def small_names():
    names = ["P_Z%02d_XC00_W%02d.wav" % (z, w) for z in range(2) for w in range(2)]
    names += ["P_Z%02d_X%s01_W%02d.wav" % (z, side, w) for side in "LR" for z in range(2) for w in range(2)]
    return names


def response(index, length=64):
    # A distinct, recognisable response per file: sample k is 100 * (index + 1) + k.
    return [100 * (index + 1) + k for k in range(length)]


def config(irs=None, render=None, drop=None, text=None):
    if text is not None:
        return text
    root = {"IRs": dict(SMALL_IRS, **(irs or {})), "Load": {"X": 0.5}, "Render": render or SMALL_RENDER}
    if drop:
        del root[drop]
    return json.dumps(root)


def write_pack(path, entries, compression=zipfile.ZIP_STORED):
    with zipfile.ZipFile(path, "w", compression) as z:
        for name, data in entries:
            z.writestr(zipfile.ZipInfo(name, (2020, 1, 1, 0, 0, 0)), data, compress_type=compression)


def small(cfg=None, replace=None, extra=(), omit=(), first=()):
    entries = list(first)
    if cfg is not False:
        entries.append(("Config.json", cfg if cfg is not None else config()))
    for i, name in enumerate(small_names()):
        if name in omit:
            continue
        entries.append((name, (replace or {}).get(name, wav(response(i)))))
    entries += list(extra)
    return entries


def damage_deflate(path, name):
    data = bytearray(open(path, "rb").read())
    with zipfile.ZipFile(path) as z:
        info = z.getinfo(name)
    header = info.header_offset
    name_length, extra_length = struct.unpack("<HH", data[header + 26:header + 30])
    start = header + 30 + name_length + extra_length
    for k in range(info.compress_size // 4, info.compress_size // 2):
        data[start + k] ^= 0x5A
    open(path, "wb").write(bytes(data))


def fixtures(folder):
    third = small_names()[2]
    cases = {
        "good": small(extra=[("readme.txt", "not a response"), ("Q_Z00_XC00_W00.wav", "junk"),
                             ("P_notes.txt", "junk"), ("P_Z00_XC00_W00.WAV", "junk"), ("Pack/", "")]),
        "no_config": small(cfg=False),
        "invalid_json": small(cfg=config(text="{ \"IRs\": { nope")),
        "array_root": small(cfg=config(text="[1, 2, 3]")),
        "no_load": small(cfg=config(drop="Load")),
        "no_irs": small(cfg=config(drop="IRs")),
        "no_render": small(cfg=config(drop="Render")),
        "truncated_wav": small(replace={third: wav(response(2))[:60]}),
        "not_pcm": small(replace={third: wav(response(2), tag=2)}),
        "no_channels": small(replace={third: wav(response(2), channels=0)}),
        "short_response": small(replace={third: wav(response(2, 32))}),
        "short_name": small(extra=[("P_Z00.wav", wav(response(0)))]),
        "index_outside": small(extra=[("P_Z02_XR01_W00.wav", wav(response(0)))]),
        "incomplete_grid": small(omit=[third]),
        "duplicate": small(extra=[(third, wav(response(40)))]),
        "real_count": small(cfg=config(irs={"nc": 2.0})),
        "radius_count_1": small(cfg=config(irs={"nc": 1})),
        "angle_count_0": small(cfg=config(irs={"na": 0})),
        "length_not_power": small(cfg=config(irs={"ns": 100})),
        "length_too_short": small(cfg=config(irs={"ns": 32})),
        "rate_zero": small(cfg=config(irs={"sr": 0})),
        "rate_text": small(cfg=config(irs={"sr": "fast"})),
        "grid_too_large": small(cfg=config(irs={"nc": 100, "nd": 10, "nr": 10})),
        "empty": [],
    }
    for case, entries in cases.items():
        write_pack("%s/%s.zip" % (folder, case), entries)
    write_pack(folder + "/damaged_deflate.zip", small(), zipfile.ZIP_DEFLATED)
    damage_deflate(folder + "/damaged_deflate.zip", third)
    write_pack(folder + "/deflated.zip", small(), zipfile.ZIP_DEFLATED)
    good = open(folder + "/good.zip", "rb").read()
    open(folder + "/truncated_archive.zip", "wb").write(good[:len(good) // 2])


if __name__ == "__main__":
    warnings.simplefilter("ignore")
    if sys.argv[1] == "decode":
        decode(sys.argv[2], sys.argv[3])
    elif sys.argv[1] == "fixtures":
        fixtures(sys.argv[2])
    else:
        sys.exit(__doc__)
