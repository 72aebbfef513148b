#!/usr/bin/env bash
# The cabinet view as a player meets it: the application opens, from the generated skins, on the chain A cabinet view
# saved in its state (seeded as the end-to-end run seeds it: the probe's state with ActiveView "CabA"), at 1200 x 675;
# its picture shows both cabinet pictures and both columns of knobs.
#
#     cabview.sh <Tessivar> <python with numpy> <generated skins> <artefact folder> <probe>
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=kit.sh
source "$here/kit.sh"

blackbox_begin "$1" "$2" "$4"
generated=$3
probe=$5

mkdir -p "$blackbox_work/probe-home" "$XDG_CONFIG_HOME/Tessivar"
HOME="$blackbox_work/probe-home" "$probe" render --as-standalone --session 'ActiveView="CabA"' \
    --save-state "$blackbox_work/cabview.state" >/dev/null || blackbox_fail "the probe wrote no state"
cat >"$blackbox_settings" <<XML
<?xml version="1.0" encoding="UTF-8"?>

<PROPERTIES>
  <VALUE name="filterState" val="$(cat "$blackbox_work/cabview.state")"/>
</PROPERTIES>
XML

blackbox_install_skins "$generated"
blackbox_launch
read -r _ _ width height <<<"$window_geometry"
origin=$("$blackbox_python" -B "$here/blackbox.py" origin "$window")
[ "$width" = 1200 ] && [ "$height" = $((675 + origin)) ] || blackbox_fail "a window of $width x $height"
blackbox_shot cabview-generated
"$blackbox_python" -B - "$shot" "$origin" <<'PY' || blackbox_fail "the cabinet view's picture"
import pathlib, sys
import numpy
from PIL import Image
pixels = numpy.asarray(Image.open(sys.argv[1]).convert("RGB")).astype(int)
origin = int(sys.argv[2])
failures = []

def at(x, y):
    return pixels[y + origin, x]

# Both cabinet pictures: around each pad (reference centres (582, 506) and (1018, 506), at 0.75) the art is not flat.
for name, cx in (("slot 1", 436), ("slot 2", 763)):
    area = pixels[origin + 230:origin + 520, cx - 120:cx + 120]
    if area.reshape(-1, 3).std(axis=0).sum() < 12:
        failures.append(f"{name}: the cabinet picture area is uniform")
# The knobs of both columns (reference x 202 and 1401, rows 309 .. 629) differ from the background beside them.
for column, blank in ((152, 112), (1051, 1091)):
    for row in (309, 389, 469, 549, 629):
        y = round(row * 0.75)
        if abs(at(column, y) - at(blank, y)).sum() < 30:
            failures.append(f"no knob at ({column}, {y})")
# The level sliders' tracks and the blend slider's track are drawn: not the background around them.
for x, y, bx, by in ((76, 333, 40, 333), (1124, 333, 1160, 333), (600, 120, 600, 100)):
    if abs(at(x, y) - at(bx, by)).sum() < 20:
        failures.append(f"nothing drawn at ({x}, {y})")
for failure in failures:
    print(failure)
sys.exit(1 if failures else 0)
PY
echo "the cabinet view of chain A at 1200 x 675: both cabinet pictures, both knob columns, the sliders"
blackbox_close d 20
echo "all passed"
