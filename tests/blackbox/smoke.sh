#!/usr/bin/env bash
# The application as a player starts it: from a prefix with the generated skins, then with the checker skins. Each
# time the window appears, its picture is kept, and closing the window with "Don't Save" ends the process with status 0
# within 5 s and leaves the settings file.
#
#     smoke.sh <Tessivar> <python with numpy> <generated skins> <checker skins> <artefact folder>
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=kit.sh
source "$here/kit.sh"

blackbox_begin "$1" "$2" "$5"
generated=$3
checker=$4

for set in generated checker; do
    if [ "$set" = generated ]; then blackbox_install_skins "$generated"; else blackbox_install_skins "$checker"; fi
    rm -f "$blackbox_settings"
    blackbox_launch
    read -r _ _ width height <<<"$window_geometry"
    [ "$width" -gt 100 ] && [ "$height" -gt 100 ] || blackbox_fail "$set skins: a window of $width x $height"
    blackbox_shot "smoke-$set"
    origin=$("$blackbox_python" -B "$here/blackbox.py" origin "$window")
    [ "$origin" = 0 ] || [ "$origin" = 30 ] || blackbox_fail "$set skins: the editor's origin at $origin"
    blackbox_close d 5
    [ "$app_status" = 0 ] || blackbox_fail "$set skins: the application ended with status $app_status"
    [ -f "$blackbox_settings" ] || blackbox_fail "$set skins: no settings file after the quit"
    # "Don't Save" keeps the processor state out of the settings.
    if "$blackbox_python" -B "$here/blackbox.py" state "$blackbox_settings" >/dev/null; then
        blackbox_fail "$set skins: a processor state was saved although the answer was Don't Save"
    fi
    echo "$set skins: window ${width} x ${height}, editor at y = $origin, closed with Don't Save, status 0," \
        "settings written without a state"
done
echo "all passed"
