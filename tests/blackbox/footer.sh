#!/usr/bin/env bash
# The single-amp footer as a player meets it, from the generated skins, in one launch at 1200 x 675: the bar over the
# amp view; the tuner button opens the tuner popup (Escape closes it); its menu's "Toggle Mini Tuner" puts the mini
# tuner over the button; the gear opens the input-level assistant, the MIDI button the MIDI settings popup (each
# closed again); the EQ button shows the equaliser view; then the header's mixer button brings the mixer footer and its
# amp B button the amp B view. Each picture is kept and checked by boxes.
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

# The mixer layout: the header's mixer button, then the amp B button (its lamp lights). The mixer footer over the amp
# B view, every caption and control drawn, the mini tuner (still switched on) over this footer's tuner button.
click_at 600 94
shot_until_changed footer-mixer-mode "$blackbox_artefacts/footer-eq-view.png" 480 560 720 640 5
click_at 546 626
shot_until_changed footer-mixer-amp-b "$blackbox_artefacts/footer-mixer-mode.png" 536 614 556 618 3
"$blackbox_python" -B - "$blackbox_artefacts/footer-mixer-amp-b.png" "$blackbox_artefacts/footer-mini-tuner.png" \
    "$origin" <<'PY' || blackbox_fail "the mixer footer over the amp B view"
import sys
import numpy
from PIL import Image
p = numpy.asarray(Image.open(sys.argv[1]).convert("RGB")).astype(int)
single = numpy.asarray(Image.open(sys.argv[2]).convert("RGB")).astype(int)
o = int(sys.argv[3])
failures = []
# Every control is drawn: its box is not flat (editor coordinates, half-size of the box).
controls = (("input", 114, 622, 18), ("gear", 159, 606, 6), ("gate", 222, 622, 14), ("tuner", 330, 622, 18),
            ("stomps", 438, 622, 18), ("amp A", 546, 581, 14), ("amp B", 546, 626, 14), ("cab A", 654, 581, 14),
            ("cab B", 654, 626, 14), ("amp A prev", 497, 581, 6), ("amp A next", 595, 581, 6),
            ("cab A prev", 624, 581, 6), ("cab A next", 684, 581, 6), ("amp B prev", 497, 626, 6),
            ("amp B next", 595, 626, 6), ("cab B prev", 624, 626, 6), ("cab B next", 684, 626, 6),
            ("lock A", 695, 565, 6), ("lock B", 695, 610, 6), ("level A", 762, 585, 10), ("level B", 762, 630, 10),
            ("solo A", 792, 585, 6), ("solo B", 792, 630, 6), ("blend", 816, 615, 8), ("eq", 870, 622, 18),
            ("midi", 978, 622, 18), ("output", 1086, 622, 18))
for name, x, y, r in controls:
    box = p[o + y - r:o + y + r, x - r:x + r]
    if box.reshape(-1, 3).std(axis=0).sum() < 10:
        failures.append(f"{name}: a flat box")
# The ten captions: white text under each group.
for name, x in (("INPUT", 114), ("GATE", 222), ("TUNER", 330), ("STOMP BOXES", 438), ("AMPLIFIER SELECT", 546),
                ("CABINET SELECT", 654), ("BLEND", 762), ("EQ", 870), ("MIDI", 978), ("OUTPUT", 1086)):
    if (p[o + 654:o + 667, x - 50:x + 50] > 200).all(axis=2).sum() < 8:
        failures.append(f"caption {name}: no white text")
# Amp B's lamp is lit, amp A's dark: the amp B view is up.
def lamp(y):
    return p[o + y - 12:o + y - 8, 536:556].reshape(-1, 3).mean(axis=0)
b, a = lamp(626), lamp(581)
if not (b[1] > 170 and b[0] < 150):
    failures.append(f"amp B's lamp {b.round()} is not lit")
if a[1] > 100:
    failures.append(f"amp A's lamp {a.round()} is lit")
# The mini tuner stands over this footer's tuner button as it stood over the single-amp footer's.
mixer_mini = p[o + 590:o + 655, 310:350]
single_mini = single[o + 590:o + 655, 340:380]
difference = abs(mixer_mini - single_mini).mean()
if difference > 12:
    failures.append(f"the mini tuner over the tuner button differs by {difference:.1f}")
for f in failures:
    print(f)
sys.exit(1 if failures else 0)
PY
echo "the mixer footer over the amp B view: controls, captions, lamp and mini tuner"

blackbox_close s 10
