#!/usr/bin/env python3
"""Writes the cabinet pack: a zip of Config.json and 117 responses of the speaker-cabinet model in
cabinet_model.py, 24-bit mono WAV files at 44100 Hz; and, in the same run, the 105 built-in cabinet
responses of builtin_cabinets.py (one raw little-endian float32 file each and index.json) into the
folder ImpulseResponses beside the archive, or into the folder given second.

The archive is deterministic: no random state, entries in a fixed order, every entry deflated and
dated 1980-01-01 00:00. The built-in responses use one random generator per key, seeded by the key.

    python3 tools/cabinet-pack/make_cabinet_pack.py Source/core/resources/CabinetIRs.zip
"""

import json
import pathlib
import struct
import sys
import zipfile

import numpy as np

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import builtin_cabinets  # noqa: E402
import cabinet_model as model  # noqa: E402

COMMAND = "python3 tools/cabinet-pack/make_cabinet_pack.py Source/core/resources/CabinetIRs.zip"
COMMENT = ("Cabinet pack written by tools/cabinet-pack/make_cabinet_pack.py (model: tools/cabinet-pack/"
           "cabinet_model.py). Rerun: " + COMMAND)

FILE_SAMPLES = 4096  # samples per file; the second half is silent
FULL_SCALE = 1 << 23
PCM_SUBFORMAT = bytes.fromhex("0100000000001000800000aa00389b71")

# Normalised start values of the microphone and the cabinet controls; readers do not use them.
LOAD = {"X": 0.5, "Y": 0.5, "Z": 0.0, "W": 0.0, "Resonance": 0.0, "HPF": 0.0, "LPF": 1.0, "Delay": 0.0,
        "Phase": 0.0, "Level": 0.5, "Panning": 0.5}


def config_text():
    config = {
        "IRs": {"nc": model.RADIUS_COUNT, "na": model.ANGLE_COUNT, "nd": model.Z_COUNT, "nr": model.W_COUNT,
                "ns": model.RESPONSE_LENGTH, "sr": model.SAMPLE_RATE},
        "Load": LOAD,
        "Render": {"sdd": True, "zmin": 0.0, "zmax": 0.04, "rgl": 0.0, "zgl": 0.0, "wgl": 0.0},
    }
    return json.dumps(config, ensure_ascii=True)


def to_24_bit(h):
    """Rounded 24-bit integers of a response, zero-padded to the file length."""
    values = np.zeros(FILE_SAMPLES, dtype=np.int64)
    values[: len(h)] = np.clip(np.round(h * FULL_SCALE), -FULL_SCALE, FULL_SCALE - 1).astype(np.int64)
    return values


def wav_bytes(values):
    """RIFF/WAVE, extensible format: mono, 44100 Hz, 24-bit PCM, a fact chunk, the samples."""
    data = bytearray()
    for v in values:
        data += int(v).to_bytes(3, "little", signed=True)
    fmt = struct.pack("<HHIIHHHHI", 0xFFFE, 1, model.SAMPLE_RATE, model.SAMPLE_RATE * 3, 3, 24, 22, 24, 4)
    fmt += PCM_SUBFORMAT
    chunks = b"WAVE"
    chunks += b"fmt " + struct.pack("<I", len(fmt)) + fmt
    chunks += b"fact" + struct.pack("<II", 4, len(values))
    chunks += b"data" + struct.pack("<I", len(data)) + bytes(data)
    return b"RIFF" + struct.pack("<I", len(chunks)) + chunks


def entry(name):
    info = zipfile.ZipInfo(name, date_time=(1980, 1, 1, 0, 0, 0))
    info.compress_type = zipfile.ZIP_DEFLATED
    info.create_system = 3
    info.external_attr = 0o100644 << 16
    return info


def write_pack(path, responses):
    with zipfile.ZipFile(path, "w") as archive:
        archive.comment = COMMENT.encode("ascii")
        archive.writestr(entry("Config.json"), config_text().encode("ascii"), compresslevel=9)
        for name in sorted(responses, key=lambda n: n.encode("ascii")):
            archive.writestr(entry(name), wav_bytes(to_24_bit(responses[name])), compresslevel=9)


def main(pack_path, responses_folder=None):
    if responses_folder is None:
        responses_folder = pathlib.Path(pack_path).resolve().parent / "ImpulseResponses"
    responses = model.render_grid()
    write_pack(pack_path, responses)
    builtin_cabinets.write_responses(responses_folder, responses, COMMAND)


if __name__ == "__main__":
    if len(sys.argv) not in (2, 3):
        sys.exit("usage: make_cabinet_pack.py <output zip> [<built-in responses folder>]")
    main(*sys.argv[1:])
