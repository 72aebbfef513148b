"""The README and the development guide against the tree they describe.

    check_docs.py <project root> paths         every scripts/, tools/, bench/ and docs/ path they name exists
    check_docs.py <project root> screenshots   every committed screenshot is a PNG of the window's size, not blank
"""
import pathlib
import re
import struct
import sys

# The pictures scripts/screenshots writes: the editor's area of the window at its default size.
SCREENSHOTS = ("stomps", "amp", "cabinet", "mixer", "tuner")
WIDTH, HEIGHT = 1200, 675
PATH = re.compile(r"(?<![\w/.<>-])((?:scripts|tools|bench|docs)/[A-Za-z0-9_.\-/]*[A-Za-z0-9_\-])")


def documents(root):
    return [root / "README.md"] + sorted((root / "docs").glob("*.md"))


def check_paths(root):
    failures = []
    for document in documents(root):
        if not document.exists():
            failures.append(f"{document.relative_to(root)} is missing")
            continue
        for number, line in enumerate(document.read_text(encoding="utf-8").splitlines(), 1):
            for path in PATH.findall(line):
                if not (root / path).exists():
                    failures.append(f"{document.relative_to(root)}:{number}: {path} does not exist")
    return failures


def png_size(data):
    if data[:8] != b"\x89PNG\r\n\x1a\n" or data[12:16] != b"IHDR":
        return None
    return struct.unpack(">II", data[16:24])


def check_screenshots(root):
    from PIL import Image

    failures = []
    for name in SCREENSHOTS:
        path = root / "docs" / "screenshots" / f"{name}.png"
        if not path.exists():
            failures.append(f"{path.relative_to(root)} is missing")
            continue
        size = png_size(path.read_bytes())
        if size is None:
            failures.append(f"{path.relative_to(root)} is not a PNG")
            continue
        if size != (WIDTH, HEIGHT):
            failures.append(f"{path.relative_to(root)} is {size[0]} x {size[1]}, not {WIDTH} x {HEIGHT}")
            continue
        colours = Image.open(path).convert("RGB").getcolors(maxcolors=1 << 20)
        if colours is not None and len(colours) <= 64:
            failures.append(f"{path.relative_to(root)} has only {len(colours)} colours: blank or a placeholder")
    return failures


def main(argv):
    root = pathlib.Path(argv[1]).resolve()
    failures = check_paths(root) if argv[2] == "paths" else check_screenshots(root)
    for failure in failures:
        print("FAIL:", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
