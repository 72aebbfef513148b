#!/usr/bin/env python3
"""The skin archives the build wrote: both sets hold the twelve archives with exactly the manifest's entries at the
manifest's sizes; a second generator run under other time zones writes the same bytes; the checker set's pixels agree
with its index at the centre of every frame.

    check_skins.py <tessivar-skins> <manifest.tsv> <generated folder> <checker folder> <checker-index.json>
"""

import json
import os
import pathlib
import struct
import subprocess
import sys
import tempfile
import zipfile

import numpy
from PIL import Image

ARCHIVES = ["Commons", "Amp 1", "Amp 2", "Amp 3", "Amp 4", "Amp 5", "Amp 6", "EQ", "Reverb", "Delay", "Distortion",
            "Fuzz"]

failures = []


def fail(message):
    failures.append(message)
    print("FAIL:", message)


def read_manifest(path):
    rows = {name: {} for name in ARCHIVES}
    for line in pathlib.Path(path).read_text().splitlines():
        line = line.split("#", 1)[0]
        if not line.strip():
            continue
        folder, entry, width, height, frames, art, checker = [cell.strip() for cell in line.split("\t") if cell]
        rows[folder][entry] = {"width": int(width), "frameHeight": int(height), "frames": int(frames),
                               "checker": checker}
    return rows


def png_size(data):
    if data[:8] != b"\x89PNG\r\n\x1a\n" or data[12:16] != b"IHDR":
        raise ValueError("not a PNG with its IHDR first")
    return struct.unpack(">II", data[16:24])


def check_set(label, folder, manifest):
    folder = pathlib.Path(folder)
    for name in ARCHIVES:
        path = folder / f"{name}.rsc"
        if not path.is_file():
            fail(f"{label}: no {path.name}")
            continue
        with zipfile.ZipFile(path) as archive:
            infos = archive.infolist()
            names = [info.filename for info in infos]
            if names != sorted(manifest[name]):
                fail(f"{label}/{path.name}: entries {names}, the manifest lists {sorted(manifest[name])}")
            for info in infos:
                if info.compress_type != zipfile.ZIP_DEFLATED:
                    fail(f"{label}/{path.name}/{info.filename}: not deflated")
                if info.date_time != infos[0].date_time:
                    fail(f"{label}/{path.name}/{info.filename}: entry times differ")
                row = manifest[name].get(info.filename)
                if row is None:
                    continue
                width, height = png_size(archive.read(info))
                expected = (row["width"], row["frameHeight"] * row["frames"])
                if (width, height) != expected:
                    fail(f"{label}/{path.name}/{info.filename}: {width} x {height}, expected {expected[0]} x "
                         f"{expected[1]}")
    extra = sorted(p.name for p in folder.iterdir() if p.suffix == ".rsc" and p.stem not in ARCHIVES)
    if extra:
        fail(f"{label}: archives the set does not name: {extra}")


def expected_checker_colours(row):
    if row["checker"] not in ("frames", "disc-frames"):
        text = row["checker"].split(":")[-1]
        if text == "transparent":
            return [[0, 0, 0, 0]]
        values = [int(v) for v in text.split(",")]
        return [values + [255] * (4 - len(values))]
    if row["frames"] == 2:
        return [[255, 0, 255, 255], [0, 255, 255, 255]]
    return [[k, 255 - k, 128, 255] for k in range(row["frames"])]


def check_checker_index(folder, index_path, manifest):
    index = json.loads(pathlib.Path(index_path).read_text())
    if sorted(index) != sorted(ARCHIVES):
        fail(f"checker index: archives {sorted(index)}")
    for name in ARCHIVES:
        entries = index.get(name, {})
        if sorted(entries) != sorted(manifest[name]):
            fail(f"checker index/{name}: entries {sorted(entries)}, the manifest lists {sorted(manifest[name])}")
        with zipfile.ZipFile(pathlib.Path(folder) / f"{name}.rsc") as archive:
            for entry, described in entries.items():
                row = manifest[name].get(entry)
                if row is None:
                    continue
                frames, frame_height = described["frames"], described["frameHeight"]
                if (described["width"], described["height"], frames) != (
                        row["width"], row["frameHeight"] * row["frames"], row["frames"]):
                    fail(f"checker index/{name}/{entry}: sizes {described} against the manifest's {row}")
                if described["colours"] != expected_checker_colours(row):
                    fail(f"checker index/{name}/{entry}: colours against the manifest's rule")
                half = row["checker"].split("-half:")[0] if "-half:" in row["checker"] else None
                if described.get("half") != half:
                    fail(f"checker index/{name}/{entry}: half {described.get('half')}, the manifest's rule {half}")
                part = ("left-quarter" if row["checker"].startswith("left-quarter:")
                        else "view" if row["checker"].startswith("view:") else None)
                if row["checker"] == "disc-frames":
                    part = "disc"
                if described.get("part") != part:
                    fail(f"checker index/{name}/{entry}: part {described.get('part')}, the manifest's rule {part}")
                opaque = row["checker"].startswith("rgb:")
                if described.get("rgb", False) != opaque:
                    fail(f"checker index/{name}/{entry}: rgb {described.get('rgb')}, the manifest's rule {opaque}")
                block = None
                if row["checker"].startswith("block:"):
                    block = [int(v) for v in row["checker"].split(":")[1].split(",")]
                if described.get("block") != block:
                    fail(f"checker index/{name}/{entry}: block {described.get('block')}, the manifest's rule {block}")
                picture = Image.open(archive.open(entry))
                if (picture.mode == "RGB") != opaque:
                    fail(f"checker {name}/{entry}: PNG mode {picture.mode}, the manifest's rule rgb {opaque}")
                pixels = numpy.asarray(picture.convert("RGBA"))
                if part == "view":
                    # The colour between the header and footer bands (rows 90-739 of 900), transparent in them.
                    x, middle = described["width"] // 2, frame_height // 2
                    bands = (frame_height * 45 // 900, frame_height * 820 // 900)
                    if ([int(v) for v in pixels[middle, x]] != described["colours"][0]
                            or any(pixels[y, x][3] != 0 for y in bands)):
                        fail(f"checker {name}/{entry}: not {described['colours'][0]} between the bands only")
                    continue
                if part == "disc":
                    # Each frame's colour at its centre, transparent at its corners.
                    for frame in range(frames):
                        top, x = frame * frame_height, described["width"] // 2
                        seen = [int(v) for v in pixels[top + frame_height // 2, x]]
                        if seen != described["colours"][frame] or pixels[top, 0][3] != 0 or \
                                pixels[top + frame_height - 1, described["width"] - 1][3] != 0:
                            fail(f"checker {name}/{entry} frame {frame}: not a disc of {described['colours'][frame]}")
                    continue
                if part is not None:
                    # The colour over the left quarter, transparent elsewhere.
                    y, eighth = frame_height // 2, described["width"] // 8
                    if [int(v) for v in pixels[y, eighth]] != described["colours"][0] or pixels[y, 4 * eighth][3] != 0:
                        fail(f"checker {name}/{entry}: not {described['colours'][0]} over its left quarter only")
                    continue
                if block is not None:
                    # The colour over the rectangle, transparent elsewhere (its corner just outside, the middle).
                    x, y, w, h = block
                    inside = [int(v) for v in pixels[y + h // 2, x + w // 2]]
                    outside = [pixels[y + h // 2, x + w][3], pixels[max(y - 1, 0), x][3],
                               pixels[frame_height // 2, described["width"] // 2][3]]
                    if inside != described["colours"][0] or any(outside):
                        fail(f"checker {name}/{entry}: not {described['colours'][0]} over its block only")
                    continue
                if half is not None:
                    # The colour over one half, transparent over the other.
                    y, quarter = frame_height // 2, described["width"] // 4
                    filled, empty = (quarter, 3 * quarter) if half == "left" else (3 * quarter, quarter)
                    if [int(v) for v in pixels[y, filled]] != described["colours"][0] or pixels[y, empty][3] != 0:
                        fail(f"checker {name}/{entry}: not {described['colours'][0]} over its {half} half only")
                    continue
                for frame in range(frames):
                    y = frame * frame_height + frame_height // 2
                    x = described["width"] // 2
                    seen = [int(v) for v in pixels[y, x]]
                    wanted = described["colours"][frame]
                    if seen != wanted and not (seen[3] == 0 and wanted[3] == 0):
                        fail(f"checker {name}/{entry} frame {frame}: centre {seen}, the index says {wanted}")


def check_rerun(tool, manifest_path, generated, checker, index_path):
    for zone in ("America/New_York", "Asia/Kolkata"):
        with tempfile.TemporaryDirectory() as work:
            env = dict(os.environ, TZ=zone)
            subprocess.run([tool, "--manifest", manifest_path, "--out", f"{work}/generated"], env=env, check=True)
            subprocess.run([tool, "--checker", "--manifest", manifest_path, "--out", f"{work}/checker", "--index",
                            f"{work}/index.json"], env=env, check=True)
            for name in ARCHIVES:
                for label, built in (("generated", generated), ("checker", checker)):
                    again = pathlib.Path(work) / label / f"{name}.rsc"
                    if again.read_bytes() != (pathlib.Path(built) / f"{name}.rsc").read_bytes():
                        fail(f"{label}/{name}.rsc differs when written under TZ={zone}")
            if pathlib.Path(f"{work}/index.json").read_bytes() != pathlib.Path(index_path).read_bytes():
                fail(f"the checker index differs when written under TZ={zone}")


def main():
    tool, manifest_path, generated, checker, index_path = sys.argv[1:6]
    manifest = read_manifest(manifest_path)
    check_set("generated", generated, manifest)
    check_set("checker", checker, manifest)
    check_checker_index(checker, index_path, manifest)
    check_rerun(tool, manifest_path, generated, checker, index_path)
    if failures:
        print(f"{len(failures)} failures")
        return 1
    count = sum(len(entries) for entries in manifest.values())
    print(f"skins: {len(ARCHIVES)} archives per set, {count} entries, reproducible, checker set as indexed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
