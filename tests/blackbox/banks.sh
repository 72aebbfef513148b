#!/usr/bin/env bash
# Bank creation as a player meets it: one start with the generated skins, "New Bank" chosen from the preset selector
# with the keys, " Live " typed into the dialog: the file Live.bank appears in the banks folder. Then "live" again:
# the "Error" box of a name in use shows beside the dialog; the whole screen is kept and must show the dialog's
# background and button fills. Return dismisses the box, Escape the dialog that comes back, "Don't Save" the
# application. On the same run a preset is saved into another bank through the menu, its "Set preset name" dialog
# and the overwrite prompt (below).
#
#     banks.sh <Tessivar> <python with numpy> <generated skins> <checker skins> <artefact folder>
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=kit.sh
source "$here/kit.sh"

blackbox_begin "$1" "$2" "$5"
generated=$3

blackbox_install_skins "$generated"
blackbox_launch
origin=$("$blackbox_python" -B "$here/blackbox.py" origin "$window")

open_new_bank_dialog() {
    xdotool windowfocus --sync "$window" 2>/dev/null || true
    # The selector's centre at the first start's scale; the pointer comes from elsewhere so that the click moves it.
    xdotool mousemove --window "$window" 600 400
    sleep 0.2
    xdotool mousemove --window "$window" 218 $((41 + origin)) click 1
    sleep 1
    # "New Bank" is the menu's last item: Up from no selection wraps to it.
    xdotool key Up
    sleep 0.3
    xdotool key Return
    dialog=$(timeout 10 xdotool search --sync --onlyvisible --name '^Create new Bank$' 2>/dev/null | head -1) || true
    [ -n "$dialog" ] || blackbox_fail "no \"Create new Bank\" dialog"
    sleep 0.5
    # Into the field, as a player clicks it (it is the dialog's third row).
    xdotool windowfocus --sync "$dialog" 2>/dev/null || true
    xdotool mousemove --window "$dialog" 170 103 click 1
    sleep 0.3
}

open_new_bank_dialog
xdotool key ctrl+a
xdotool type --delay 50 " Live "
xdotool key Return
bank=""
for _ in $(seq 50); do
    bank=$(find "$HOME" -name Live.bank -type f 2>/dev/null | head -1)
    [ -n "$bank" ] && break
    sleep 0.1
done
[ -n "$bank" ] || blackbox_fail "no Live.bank under $HOME"
"$blackbox_python" -B - "$bank" <<'PY' || blackbox_fail "Live.bank is not the new bank"
import json, sys
data = open(sys.argv[1], "rb").read()
assert not data.startswith(b"\xef\xbb\xbf")
bank = json.loads(data.decode("utf-8"))
assert bank["Name"] == "Live", bank["Name"]
assert bank["Default Program"] == 0
assert len(bank["Programs"]) == 1
PY

open_new_bank_dialog
xdotool key ctrl+a
xdotool type --delay 50 "live"
xdotool key Return
box=$(timeout 10 xdotool search --sync --onlyvisible --name '^Error$' 2>/dev/null | head -1) || true
[ -n "$box" ] || blackbox_fail "no \"Error\" box for a name in use"
# The box beside the dialog, so that both show.
geometry() {
    xwininfo -id "$1" | awk '/Absolute upper-left X/ { x = $NF } /Absolute upper-left Y/ { y = $NF }
        /Width:/ { w = $NF } /Height:/ { h = $NF } END { print x, y, w, h }'
}
read -r dx dy dw _ < <(geometry "$dialog")
xdotool windowmove "$box" $((dx + dw + 10)) "$dy"
sleep 0.8
shot="$blackbox_artefacts/banks-dialog-and-error-generated.png"
import -window root "png:$shot" || blackbox_fail "no picture of the screen"
# In each window: mostly the theme's alert background, and the button fill.
"$blackbox_python" -B - "$shot" $(geometry "$dialog") $(geometry "$box") <<'PY' || blackbox_fail "no dialog and box in $shot"
import sys
import numpy as np
from PIL import Image
pixels = np.asarray(Image.open(sys.argv[1]).convert("RGB")).astype(int)
numbers = [int(v) for v in sys.argv[2:]]
ok = True
for name, (x, y, w, h) in (("dialog", numbers[0:4]), ("box", numbers[4:8])):
    area = pixels[y:y + h, x:x + w]
    def count(colour):
        return int((np.abs(area - np.array(colour)).max(axis=2) <= 2).sum())
    background, button = count((23, 24, 25)), count((31, 32, 33))
    print(f"{name}: background {background} of {w * h} pixels, button fill {button}")
    ok = ok and w * h > 0 and background > w * h // 2 and button > 500
sys.exit(0 if ok else 1)
PY
xdotool windowfocus --sync "$box" 2>/dev/null || true
xdotool key Return
sleep 0.5
xdotool search --sync --onlyvisible --name '^Create new Bank$' >/dev/null 2>&1 || blackbox_fail "the dialog did not come back"
xdotool key Escape
sleep 0.3

# Saving a preset into another bank, on the same run: a second bank "Gig" becomes current, then "Save into Bank" >
# "Live" from the selector's menu by the keys. The "Set preset name" dialog offers the current preset's name, which
# Live holds too: Return brings the overwrite "Warning" inside the editor. Both are kept in one picture of the screen
# (the dialog moved beside the editor first) and checked by their background and button fills. Escape answers "No",
# the dialog comes back, and "Encore" is stored into Live.bank.
open_new_bank_dialog
xdotool key ctrl+a
xdotool type --delay 50 "Gig"
xdotool key Return
for _ in $(seq 50); do
    [ -f "$(dirname "$bank")/Gig.bank" ] && break
    sleep 0.1
done
[ -f "$(dirname "$bank")/Gig.bank" ] || blackbox_fail "no Gig.bank"
sleep 0.5

open_set_preset_name_dialog() {
    xdotool windowfocus --sync "$window" 2>/dev/null || true
    xdotool mousemove --window "$window" 600 400
    sleep 0.2
    xdotool mousemove --window "$window" 218 $((41 + origin)) click 1
    sleep 1
    # Up from no selection: "New Bank", "New Preset", "Current bank", "Current preset"; Right opens it at "Rename",
    # Down skips the disabled "Revert" and "Save" to "Save into Bank", whose first entry is the bank "Live".
    for keyName in Up Up Up Up Right Down Right Return; do
        xdotool key "$keyName"
        sleep 0.4
    done
    dialog=$(timeout 10 xdotool search --sync --onlyvisible --name '^Set preset name$' 2>/dev/null | head -1) || true
    [ -n "$dialog" ] || blackbox_fail "no \"Set preset name\" dialog"
    sleep 0.5
}

open_set_preset_name_dialog
read -r wx wy ww _ <<<"$window_geometry"
xdotool windowmove "$dialog" $((wx + ww + 10)) "$wy"
sleep 0.5
xdotool windowfocus --sync "$dialog" 2>/dev/null || true
xdotool key Return
sleep 1
shot="$blackbox_artefacts/presetstore-set-name-and-overwrite-generated.png"
import -window root "png:$shot" || blackbox_fail "no picture of the screen"
# The dialog's window, and the prompt centred in the editor (the window below its notification bar): mostly the
# theme's alert background, with button fills.
"$blackbox_python" -B - "$shot" $(geometry "$dialog") $window_geometry "$origin" <<'PY' ||
import sys
import numpy as np
from PIL import Image
pixels = np.asarray(Image.open(sys.argv[1]).convert("RGB")).astype(int)
numbers = [int(v) for v in sys.argv[2:]]
dx, dy, dw, dh = numbers[0:4]
wx, wy, ww, wh, origin = numbers[4:9]
editor_height = wh - origin
cx, cy = wx + ww // 2, wy + origin + editor_height // 2
# The prompt at the first start's scale of 0.75: about 386 x 165 around the editor's centre.
prompt = (cx - 170, cy - 60, 340, 120)
ok = True
for name, (x, y, w, h) in (("dialog", (dx, dy, dw, dh)), ("prompt", prompt)):
    area = pixels[y:y + h, x:x + w]
    def count(colour):
        return int((np.abs(area - np.array(colour)).max(axis=2) <= 2).sum())
    background, button = count((23, 24, 25)), count((31, 32, 33))
    print(f"{name}: background {background} of {w * h} pixels, button fill {button}")
    ok = ok and w * h > 0 and background > w * h // 2 and button > 500
sys.exit(0 if ok else 1)
PY
    blackbox_fail "no name dialog and overwrite prompt in $shot"
# "No": the dialog again, with the current preset's name; "Encore" goes into Live.
xdotool windowfocus --sync "$window" 2>/dev/null || true
xdotool key Escape
dialog=$(timeout 10 xdotool search --sync --onlyvisible --name '^Set preset name$' 2>/dev/null | head -1) || true
[ -n "$dialog" ] || blackbox_fail "the name dialog did not come back after No"
sleep 0.5
xdotool windowfocus --sync "$dialog" 2>/dev/null || true
xdotool mousemove --window "$dialog" 170 103 click 1
sleep 0.3
xdotool key ctrl+a
xdotool type --delay 50 "Encore"
xdotool key Return
stored=""
for _ in $(seq 50); do
    grep -q Encore "$bank" && stored=yes && break
    sleep 0.1
done
[ -n "$stored" ] || blackbox_fail "Encore was not stored into Live.bank"
"$blackbox_python" -B - "$bank" <<'PY' || blackbox_fail "Live.bank does not hold the saved preset"
import json, sys
bank = json.loads(open(sys.argv[1], "rb").read().decode("utf-8"))
names = [program["Name"] for program in bank["Programs"]]
print("Live.bank:", names)
assert bank["Name"] == "Live" and bank["Default Program"] == 0, bank["Default Program"]
assert len(names) == 2 and names[1] == "Encore", names
PY
blackbox_close d 10
[ "$app_status" = 0 ] || blackbox_fail "the application ended with status $app_status"
echo "all passed"
