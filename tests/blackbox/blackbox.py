#!/usr/bin/env python3
"""The black-box kit's Python side: what the X server shows of a window, read as numpy arrays, the closer that asks a
window to close as a window manager would, and the settings file's processor state.

    blackbox.py shot <window id> <out.png>            keeps the window's picture; prints "width height"
    blackbox.py origin <window id>                    the editor's top inside the window: 30 below the notification
                                                      bar (94,124,96) while input is muted, else 0
    blackbox.py colour <png> <x> <y>                  prints "r g b"
    blackbox.py box <png> <r> <g> <b> [tolerance]     bounding box of the pixels of that colour: "x y width height"
    blackbox.py ready <window id> [seconds]           waits until the window has painted (not all black, as an
                                                      unpainted window reads) and two looks 0.2 s apart agree
    blackbox.py atoms                                 interns the window manager's protocol atoms (run first)
    blackbox.py close <window id>                     sends WM_DELETE_WINDOW (there is no window manager under Xvfb)
    blackbox.py state <settings file>                 the byte count of the decoded "filterState" (exit 1 if none)
"""

import pathlib
import subprocess
import sys
import xml.etree.ElementTree

import numpy

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent.parent / "common"))
import juce_base64  # noqa: E402

NOTIFICATION = (94, 124, 96)
NOTIFICATION_HEIGHT = 30


def capture(window):
    """The window's pixels as a height x width x 3 uint8 array (ImageMagick's import, binary PPM)."""
    data = subprocess.run(["import", "-window", str(window), "-depth", "8", "ppm:-"], check=True, capture_output=True).stdout
    fields = []
    position = 0
    while len(fields) < 4:
        while data[position:position + 1].isspace():
            position += 1
        if data[position:position + 1] == b"#":
            position = data.index(b"\n", position) + 1
            continue
        end = position
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[position:end])
        position = end
    position += 1
    if fields[0] != b"P6" or int(fields[3]) != 255:
        raise ValueError(f"unexpected PPM header {fields}")
    width, height = int(fields[1]), int(fields[2])
    return numpy.frombuffer(data[position:position + width * height * 3], dtype=numpy.uint8).reshape(height, width, 3)


def load(path):
    from PIL import Image
    return numpy.asarray(Image.open(path).convert("RGB"))


def save(pixels, path):
    from PIL import Image
    pathlib.Path(path).parent.mkdir(parents=True, exist_ok=True)
    Image.fromarray(pixels).save(path)


def near(pixels, colour, tolerance):
    return numpy.all(numpy.abs(pixels.astype(int) - numpy.array(colour)) <= tolerance, axis=-1)


def bounding_box(pixels, colour, tolerance=0):
    ys, xs = numpy.nonzero(near(pixels, colour, tolerance))
    if len(xs) == 0:
        return None
    return int(xs.min()), int(ys.min()), int(xs.max() - xs.min() + 1), int(ys.max() - ys.min() + 1)


def editor_origin(pixels):
    band = pixels[: NOTIFICATION_HEIGHT - 2, :]
    return NOTIFICATION_HEIGHT if near(band, NOTIFICATION, 1).mean() > 0.5 else 0


def wait_ready(window, seconds):
    import time
    deadline = time.monotonic() + seconds
    previous = None
    while time.monotonic() < deadline:
        try:
            pixels = capture(window)
        except subprocess.CalledProcessError:
            pixels = None
        if pixels is not None and pixels.any():
            if previous is not None and previous.shape == pixels.shape and numpy.array_equal(previous, pixels):
                return True
            previous = pixels
        time.sleep(0.2)
    return False


def intern_atoms():
    """JUCE looks the window manager's protocol atoms up at start-up without creating them and ignores a close request
    whose atoms it did not find: under a window manager they exist, here the kit creates them (the server keeps them,
    -noreset)."""
    from Xlib import display
    d = display.Display()
    for name in ("WM_PROTOCOLS", "WM_DELETE_WINDOW"):
        d.intern_atom(name)
    d.sync()
    d.close()


def close(window):
    from Xlib import X, display
    from Xlib.protocol import event
    d = display.Display()
    target = d.create_resource_object("window", window)
    protocols = d.intern_atom("WM_PROTOCOLS")
    delete = d.intern_atom("WM_DELETE_WINDOW")
    message = event.ClientMessage(window=target, client_type=protocols, data=(32, [delete, X.CurrentTime, 0, 0, 0]))
    target.send_event(message, event_mask=X.NoEventMask)
    d.sync()
    d.close()


def state(settings):
    root = xml.etree.ElementTree.parse(settings).getroot()
    for value in root.iter("VALUE"):
        if value.get("name") == "filterState":
            return juce_base64.decode(value.get("val"))
    return None


def main(argv):
    command, arguments = argv[1], argv[2:]
    if command == "shot":
        pixels = capture(int(arguments[0], 0))
        save(pixels, arguments[1])
        print(pixels.shape[1], pixels.shape[0])
    elif command == "origin":
        print(editor_origin(capture(int(arguments[0], 0))))
    elif command == "colour":
        r, g, b = load(arguments[0])[int(arguments[2]), int(arguments[1])]
        print(r, g, b)
    elif command == "box":
        tolerance = int(arguments[4]) if len(arguments) > 4 else 0
        box = bounding_box(load(arguments[0]), tuple(int(v) for v in arguments[1:4]), tolerance)
        print(*box) if box else print("none")
    elif command == "ready":
        if not wait_ready(int(arguments[0], 0), float(arguments[1]) if len(arguments) > 1 else 20.0):
            print("the window did not settle", file=sys.stderr)
            return 1
    elif command == "atoms":
        intern_atoms()
    elif command == "close":
        close(int(arguments[0], 0))
    elif command == "state":
        data = state(arguments[0])
        if data is None:
            return 1
        print(len(data))
    else:
        print(__doc__, file=sys.stderr)
        return 2
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
