#!/usr/bin/env bash
# The single-amp footer as a player meets it, from the generated skins, in one launch at 1200 x 675: the bar over the
# amp view; the tuner button opens the tuner popup (Escape closes it); its menu's "Toggle Mini Tuner" puts the mini
# tuner over the button; the gear opens the input-level assistant, the MIDI button the MIDI settings popup (each
# closed again); the EQ button shows the equaliser view. Each picture is kept and checked by boxes.
#
#     footer.sh <Tessivar> <python with numpy> <generated skins> <artefact folder>
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=kit.sh
source "$here/kit.sh"

blackbox_begin "$1" "$2" "$4"
generated=$3

blackbox_install_skins "$generated"
blackbox_launch
origin=$("$blackbox_python" -B "$here/blackbox.py" origin "$window")
read -r _ _ width height <<<"$window_geometry"
[ "$width" = 1200 ] && [ "$height" = $((675 + origin)) ] || blackbox_fail "a window of $width x $height"

# Box mean difference between two pictures (editor coordinates x0 y0 x1 y1).
box_difference() {
    "$blackbox_python" -B - "$1" "$2" "$origin" "$3" "$4" "$5" "$6" <<'PY'
import sys
import numpy
from PIL import Image
a = numpy.asarray(Image.open(sys.argv[1]).convert("RGB")).astype(int)
b = numpy.asarray(Image.open(sys.argv[2]).convert("RGB")).astype(int)
o = int(sys.argv[3])
x0, y0, x1, y1 = (int(v) for v in sys.argv[4:8])
print(int(abs(a[y0 + o:y1 + o, x0:x1] - b[y0 + o:y1 + o, x0:x1]).mean()))
PY
}

# Takes pictures named $1 until the box differs from the reference picture $2 by more than $7 (2 s at most).
shot_until_changed() {
    local name=$1 reference=$2 waited=0 d=0
    while :; do
        blackbox_shot "$name"
        d=$(box_difference "$reference" "$shot" "$3" "$4" "$5" "$6")
        [ "$d" -gt "$7" ] && return 0
        [ "$waited" -lt 20 ] || blackbox_fail "$name: the box ($3, $4)-($5, $6) stayed as it was (difference $d)"
        sleep 0.1
        waited=$((waited + 1))
    done
}

click_at() {
    xdotool mousemove --window "$window" "$1" $(($2 + origin)) click "${3:-1}"
}

blackbox_shot footer-amp-view
base=$blackbox_artefacts/footer-amp-view.png
"$blackbox_python" -B - "$base" "$origin" <<'PY' || blackbox_fail "the footer bar over the amp view"
import sys
import numpy
from PIL import Image
p = numpy.asarray(Image.open(sys.argv[1]).convert("RGB")).astype(int)
o = int(sys.argv[2])
failures = []
# Module buttons, knobs and the gear are drawn: their boxes are not flat.
for name, x, y in (("input", 120, 622), ("gate", 240, 622), ("tuner", 360, 622), ("stomps", 480, 622),
                   ("amp", 600, 622), ("cab", 720, 622), ("eq", 840, 622), ("midi", 960, 622), ("output", 1080, 622)):
    box = p[o + y - 18:o + y + 18, x - 18:x + 18]
    if box.reshape(-1, 3).std(axis=0).sum() < 10:
        failures.append(f"{name}: a flat box")
# The captions: white text in the caption row.
if (p[o + 653:o + 667, 60:1140] > 200).all(axis=2).sum() < 200:
    failures.append("no caption text")
for f in failures:
    print(f)
sys.exit(1 if failures else 0)
PY
echo "the bar: knobs, module buttons and captions drawn"

# The tuner popup and back.
xdotool mousemove --window "$window" 600 $((300 + origin))
click_at 360 622
shot_until_changed footer-tuner-popup "$base" 225 200 975 450 5
xdotool key Escape
shot_until_changed footer-tuner-closed "$blackbox_artefacts/footer-tuner-popup.png" 225 200 975 450 5
echo "the tuner popup opens and closes"

# The tuner button's menu: "Toggle Mini Tuner", the last item.
click_at 360 622 3
sleep 0.3
xdotool key Up Return
shot_until_changed footer-mini-tuner "$base" 333 583 387 661 5
echo "the mini tuner over the tuner button"

# The gear and the assistant.
click_at 165 606
shot_until_changed footer-assistant "$base" 300 200 900 450 5
xdotool key Escape
sleep 0.3
# The MIDI settings popup.
click_at 960 622
shot_until_changed footer-midi-settings "$base" 300 100 900 550 5
xdotool key Escape
sleep 0.3
# The equaliser view: its button lights (the view itself is drawn by the views).
click_at 840 622
shot_until_changed footer-eq-view "$base" 820 600 860 640 3
echo "the assistant, the MIDI settings popup and the equaliser view"

blackbox_close s 10
