#!/usr/bin/env python3
"""The main editor's checks on pictures of the application's window (tests/blackbox/editor.sh).

    editor_checks.py boxes <png> <origin> <scale> <standalone 0|1>     the header controls found by their fills
    editor_checks.py text <png> <origin> <scale>                        text pixels inside every caption and control
    editor_checks.py session <settings file>                            the saved "Session Metadata" as JSON

Boxes are the editor's layout at the given scale (1600 x 900 reference, sizes and centres rounded half to even),
moved down by the origin (the notification bar above the editor). Prints one line per failure; exit 1 on any.
"""

import json
import pathlib
import sys

import numpy

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import blackbox  # noqa: E402

# Reference size and centre of each header control.
CONTROLS = {
    "resizeButton": (36, 36, 36, 54),
    "presetsLabel": (348, 36, 290, 20),
    "presetSelector": (348, 36, 290, 54),
    "previousPresetButton": (36, 36, 92, 54),
    "nextPresetButton": (36, 36, 488, 54),
    "tempoLabel": (348, 36, 1084, 20),
    "tempoField": (64, 36, 1060, 54),
    "tapTempoButton": (44, 36, 1118, 54),
    "routingLabel": (220, 36, 1306, 20),
    "routingSelector": (220, 36, 1306, 54),
    "routingLockButton": (36, 36, 1440, 54),
    "manualButton": (36, 36, 1564, 54),
    "versionLabel": (164, 36, 1506, 20),
    "mixerModeButton": (140, 28, 800, 125),
}

FILL = (31, 32, 33)
OUTLINE = (39, 39, 39)


def box(name, scale, origin):
    w, h, x, y = CONTROLS[name]
    width, height = round(w * scale), round(h * scale)
    cx, cy = round(x * scale), round(y * scale)
    return cx - width // 2, cy - height // 2 + origin, width, height


def fill_box(pixels, region, colour, tolerance=2, margin=1):
    """The bounding box of the colour inside the region grown by the margin, in window coordinates."""
    x, y, w, h = region
    x0, y0 = max(0, x - margin), max(0, y - margin)
    found = blackbox.bounding_box(pixels[y0:y + h + margin, x0:x + w + margin], colour, tolerance)
    if found is None:
        return None
    return found[0] + x0, found[1] + y0, found[2], found[3]


def edges_match(found, expected, tolerance):
    """Every edge of the found box within the tolerance of the expected one."""
    if found is None:
        return False
    fx, fy, fw, fh = found
    ex, ey, ew, eh = expected
    return all(abs(a - b) <= tolerance for a, b in ((fx, ex), (fy, ey), (fx + fw, ex + ew), (fy + fh, ey + eh)))


def check_boxes(pixels, origin, scale, standalone):
    failures = []
    editor = pixels[origin:origin + round(900 * scale), :round(1600 * scale)]
    # The checker background, black, or the flat checker fill of the view that covers it.
    _, counts = numpy.unique(editor.reshape(-1, 3), axis=0, return_counts=True)
    if counts.max() < 0.5 * len(editor.reshape(-1, 3)):
        failures.append("the background is not one flat colour")
    names = ["presetSelector", "routingSelector", "manualButton", "mixerModeButton"]
    if standalone:
        names += ["tapTempoButton", "tempoField"]
    for name in names:
        expected = box(name, scale, origin)
        found = fill_box(pixels, expected, FILL)
        if name == "tempoField":
            outline = fill_box(pixels, expected, OUTLINE, margin=1)
            if not edges_match(outline, expected, 1):
                failures.append(f"{name}: outline at {outline}, expected {expected}")
            # The fill lies inside the outline.
            if not edges_match(found, expected, 2):
                failures.append(f"{name}: fill at {found}, expected inside {expected}")
            continue
        if not edges_match(found, expected, 1):
            failures.append(f"{name}: fill at {found}, expected {expected}")
    return failures


def check_text(pixels, origin, scale):
    """Light pixels (text) inside every caption and every control that shows a text."""
    failures = []
    for name in ["presetsLabel", "tempoLabel", "routingLabel", "versionLabel", "presetSelector", "tempoField",
                 "tapTempoButton", "routingSelector", "manualButton", "mixerModeButton"]:
        x, y, w, h = box(name, scale, origin)
        area = pixels[y:y + h, x:x + w].astype(int)
        light = (area.min(axis=-1) > 150).sum()
        if light < 6:
            failures.append(f"{name}: {light} text pixels in {(x, y, w, h)}")
    return failures


def session(settings):
    data = blackbox.state(settings)
    if data is None:
        raise SystemExit("no processor state in the settings")
    text = data.decode("utf-8", errors="replace")
    start, end = text.find("{"), text.rfind("}")
    root = json.loads(text[start:end + 1])
    return root["Session Metadata"]


def main(argv):
    command, arguments = argv[1], argv[2:]
    if command in ("boxes", "text"):
        pixels = blackbox.load(arguments[0])
        origin, scale = int(arguments[1]), float(arguments[2])
        failures = check_boxes(pixels, origin, scale, arguments[3] == "1") if command == "boxes" else check_text(pixels, origin, scale)
        for failure in failures:
            print(failure)
        return 1 if failures else 0
    if command == "session":
        print(json.dumps(session(arguments[0]), sort_keys=True))
        return 0
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
