#!/usr/bin/env bash
# The preset selector as a player meets it: one start from a prefix with the generated skins, the selector clicked,
# the second bank's sub-menu opened with the arrow keys; the whole screen is kept (the menu is a window of its own)
# and must show the menu's background and its highlighted rows. Escape closes the menu, "Don't Save" the application.
#
#     presets.sh <Tessivar> <python with numpy> <generated skins> <checker skins> <artefact folder>
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=kit.sh
source "$here/kit.sh"

blackbox_begin "$1" "$2" "$5"
generated=$3

blackbox_install_skins "$generated"
blackbox_launch
origin=$("$blackbox_python" -B "$here/blackbox.py" origin "$window")
xdotool windowfocus --sync "$window" 2>/dev/null || true
# The selector's centre at the first start's scale of 0.75 (290, 54 on the 1600 x 900 canvas); the pointer comes from
# elsewhere so that the click moves it.
xdotool mousemove --window "$window" 600 400
sleep 0.2
xdotool mousemove --window "$window" 218 $((41 + origin)) click 1
sleep 1
for keyName in Down Down Right; do
    xdotool key "$keyName"
    sleep 0.4
done
sleep 0.5
shot="$blackbox_artefacts/presets-menu-generated.png"
import -window root "png:$shot" || blackbox_fail "no picture of the screen"
"$blackbox_python" -B - "$shot" <<'PY' || blackbox_fail "no open preset menu in $shot"
import sys
import numpy as np
from PIL import Image
pixels = np.asarray(Image.open(sys.argv[1]).convert("RGB")).astype(int)
def count(colour):
    return int((np.abs(pixels - np.array(colour)).max(axis=2) == 0).sum())
background, highlight = count((31, 32, 33)), count((40, 41, 42))
print(f"menu background pixels {background}, highlighted {highlight}")
sys.exit(0 if background > 20000 and highlight > 500 else 1)
PY
xdotool key Escape
sleep 0.3
xdotool key Escape
sleep 0.3
blackbox_close d 10
[ "$app_status" = 0 ] || blackbox_fail "the application ended with status $app_status"
echo "all passed"
