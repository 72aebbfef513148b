#!/usr/bin/env bash
# The amp A view as a player meets it, from the generated skins, in one launch at 1200 x 675: the model name button
# over the amp panel; a click on it opens the amp model selector, whose list shows each model's guide picture, its
# white name and description and the disclaimer row (a picture of the whole screen); Escape closes it again. Each
# picture is kept and checked by boxes.
#
#     ampview.sh <Tessivar> <python with numpy> <generated skins> <artefact folder>
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=kit.sh
source "$here/kit.sh"

blackbox_begin "$1" "$2" "$4"
generated=$3

blackbox_install_skins "$generated"
blackbox_launch
origin=$("$blackbox_python" -B "$here/blackbox.py" origin "$window")
read -r left top width height <<<"$window_geometry"
[ "$width" = 1200 ] && [ "$height" = $((675 + origin)) ] || blackbox_fail "a window of $width x $height"

# The view with its name button: the button's box holds the look and feel's fill and white text.
blackbox_shot ampview-closed
closed=$shot
"$blackbox_python" -B - "$closed" "$origin" <<'PY' || blackbox_fail "no model name button in $closed"
import sys
import numpy
from PIL import Image
p = numpy.asarray(Image.open(sys.argv[1]).convert("RGB")).astype(int)
o = int(sys.argv[2])
box = p[o + 114:o + 135, 548:653]
fill = int((numpy.abs(box - numpy.array((31, 32, 33))).max(axis=2) <= 2).sum())
white = int((box > 200).all(axis=2).sum())
print(f"name button: fill {fill} of {box.shape[0] * box.shape[1]} pixels, white {white}")
sys.exit(0 if fill > box.shape[0] * box.shape[1] // 2 and white > 10 else 1)
PY

# A click on the button opens the selector; the picture is the screen's, as the X server shows it.
xdotool mousemove --window "$window" 100 $((600 + origin))
xdotool mousemove --window "$window" 600 $((124 + origin)) click 1
waited=0
while :; do
    sleep 0.2
    shot="$blackbox_artefacts/ampview-selector.png"
    import -window root "png:$shot" || blackbox_fail "no picture of the screen"
    # The selector covers the panel from y 97 down in the theme background, right of its list too.
    if "$blackbox_python" -B - "$shot" "$left" $((top + origin)) <<'PY'; then break; fi
import sys
import numpy
from PIL import Image
p = numpy.asarray(Image.open(sys.argv[1]).convert("RGB")).astype(int)
x, y = int(sys.argv[2]), int(sys.argv[3])
strip = p[y + 120:y + 520, x + 1170:x + 1195]
sys.exit(0 if (numpy.abs(strip - numpy.array((23, 24, 25))).max(axis=2) <= 3).mean() > 0.9 else 1)
PY
    waited=$((waited + 1))
    [ "$waited" -lt 25 ] || blackbox_fail "the selector did not open"
done
"$blackbox_python" -B - "$shot" "$left" $((top + origin)) <<'PY' || blackbox_fail "the model list in $shot"
import sys
import numpy
from PIL import Image
p = numpy.asarray(Image.open(sys.argv[1]).convert("RGB")).astype(int)
x, y = int(sys.argv[2]), int(sys.argv[3])
failures = []
# The list lies at (38, 99) in the editor, rows of 107 pixels; rows 0 to 3 show whole.
for row in range(4):
    top = y + 99 + 107 * row
    picture = p[top + 8:top + 99, x + 48:x + 310]
    if picture.reshape(-1, 3).std(axis=0).sum() < 10:
        failures.append(f"row {row}: a uniform picture area")
    name = p[top + 30:top + 62, x + 340:x + 620]
    if (name > 200).all(axis=2).sum() < 30:
        failures.append(f"row {row}: no white name")
    else:
        print(f"row {row}: picture drawn, name in white")
for f in failures:
    print(f)
sys.exit(1 if failures else 0)
PY

# The disclaimer row at the end of the list.
xdotool mousemove --window "$window" 700 $((400 + origin))
xdotool click --repeat 8 --delay 30 5
sleep 0.5
shot="$blackbox_artefacts/ampview-selector-disclaimer.png"
import -window root "png:$shot" || blackbox_fail "no picture of the screen"
"$blackbox_python" -B - "$shot" "$left" $((top + origin)) <<'PY' || blackbox_fail "no disclaimer text in $shot"
import sys
import numpy
from PIL import Image
p = numpy.asarray(Image.open(sys.argv[1]).convert("RGB")).astype(int)
x, y = int(sys.argv[2]), int(sys.argv[3])
white = int((p[y + 420:y + 560, x + 40:x + 1160] > 200).all(axis=2).sum())
print(f"disclaimer area: {white} white pixels")
sys.exit(0 if white > 300 else 1)
PY
echo "the selector: guide pictures, white names and the disclaimer"

# Escape closes it: the panel shows again where the list was.
xdotool key Escape
waited=0
while :; do
    sleep 0.2
    blackbox_shot ampview-after-escape
    if "$blackbox_python" -B - "$shot" "$closed" "$origin" <<'PY'; then break; fi
import sys
import numpy
from PIL import Image
a = numpy.asarray(Image.open(sys.argv[1]).convert("RGB")).astype(int)
b = numpy.asarray(Image.open(sys.argv[2]).convert("RGB")).astype(int)
o = int(sys.argv[3])
sys.exit(0 if abs(a[o + 150:o + 550, 40:1160] - b[o + 150:o + 550, 40:1160]).mean() < 2 else 1)
PY
    waited=$((waited + 1))
    [ "$waited" -lt 25 ] || blackbox_fail "the selector did not close on Escape"
done
echo "Escape closes the selector"

blackbox_close s 10
