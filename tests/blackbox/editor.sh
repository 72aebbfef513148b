#!/usr/bin/env bash
# The main editor as a player meets it: the first start with the checker skins (the header controls found by their
# fills below the notification bar), the resize button's cycle of window sizes, the scale and view saved with "Save"
# at quit, and a relaunch, from the generated skins, that opens at the saved size; its picture shows the captions and
# the controls' texts.
#
#     editor.sh <Tessivar> <python with numpy> <generated skins> <checker skins> <artefact folder>
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=kit.sh
source "$here/kit.sh"

blackbox_begin "$1" "$2" "$5"
generated=$3
checker=$4
checks() { "$blackbox_python" -B "$here/editor_checks.py" "$@"; }

window_size() {
    xwininfo -id "$window" | awk '/Width:/ { w = $NF } /Height:/ { h = $NF } END { print w, h }'
}

# Waits until the window has the size given (width height), 10 s at most.
wait_for_size() {
    local waited=0
    while [ "$(window_size)" != "$1 $2" ]; do
        [ "$waited" -lt 200 ] || blackbox_fail "the window is $(window_size), not $1 x $2"
        sleep 0.05
        waited=$((waited + 1))
    done
    "$blackbox_python" -B "$here/blackbox.py" ready "$window" 10 || blackbox_fail "the window did not settle at $1 x $2"
}

# Clicks the resize button of an editor at the given scale.
click_resize() {
    local centre
    centre=$(awk -v s="$1" -v o="$origin" 'BEGIN { printf "%d %d", int(36 * s + 0.5), int(54 * s + 0.5) + o }')
    # shellcheck disable=SC2086
    xdotool mousemove --window "$window" $centre click 1
}

blackbox_install_skins "$checker"
blackbox_launch
read -r _ _ width height <<<"$window_geometry"
[ "$width $height" = "1200 705" ] || blackbox_fail "first start: a window of $width x $height, not 1200 x 705"
blackbox_shot editor-first-start-checker
origin=$("$blackbox_python" -B "$here/blackbox.py" origin "$window")
[ "$origin" = 30 ] || blackbox_fail "the editor at y = $origin, not below the notification bar"
failures=$(checks boxes "$shot" "$origin" 0.75 1) || blackbox_fail "first start: $failures"
echo "first start: 1200 x 705, the header controls at their places"

scale=0.75
for step in "1.0 1600 930" "0.5 800 480" "0.75 1200 705" "1.0 1600 930" "0.5 800 480"; do
    read -r next w h <<<"$step"
    click_resize "$scale"
    wait_for_size "$w" "$h"
    scale=$next
done
blackbox_shot editor-800-checker
failures=$(checks boxes "$shot" "$origin" 0.5 1) || blackbox_fail "at 800 x 450: $failures"
echo "resize cycle: 1600 x 930, 800 x 480, 1200 x 705, and back to 800 x 480"

blackbox_close s 10
[ "$app_status" = 0 ] || blackbox_fail "the application ended with status $app_status"
saved=$(checks session "$blackbox_settings") || blackbox_fail "no session metadata saved"
"$blackbox_python" -B - "$saved" <<'PY' || blackbox_fail "saved session metadata: $saved"
import json, sys
session = json.loads(sys.argv[1])
ok = session.get("GUIScalingFactor") == 0.5 and session.get("ActiveView") == "AmpA" and \
    "RoutingLocked" in session and session["RoutingLocked"] is None
sys.exit(0 if ok else 1)
PY
echo "saved: GUIScalingFactor 0.5, ActiveView AmpA, RoutingLocked null"

# The relaunch, with the generated skins in place of the checker set.
blackbox_install_skins "$generated"
blackbox_launch
read -r _ _ width height <<<"$window_geometry"
[ "$width $height" = "800 480" ] || blackbox_fail "relaunch: a window of $width x $height, not 800 x 480"
blackbox_shot editor-relaunch-generated
failures=$(checks text "$shot" "$origin" 0.5) || blackbox_fail "relaunch: $failures"
# The generated skins draw the amp view's panel in shades: no flat background to find there.
failures=$(checks boxes "$shot" "$origin" 0.5 1 | grep -v "background is not black\|background is not one flat colour") || true
[ -z "$failures" ] || blackbox_fail "relaunch: $failures"
echo "relaunch: 800 x 480 with the generated skins, captions and texts drawn"
blackbox_close d 10
echo "all passed"
