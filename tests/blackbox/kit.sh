# The black-box kit (bash, sourced): the application from a temporary prefix with a chosen skin set, on a private X
# display, with a fresh home; its window, pictures and an orderly close. Every process it starts is stopped by its pid
# on every exit path.
#
#     source tests/blackbox/kit.sh
#     blackbox_begin <Tessivar> <python with numpy> <artefact folder>
#     blackbox_install_skins <skin folder>     (the archives under <prefix>/share/tessivar/Zarn/Velmora/Brannoch/Resources)
#     blackbox_launch                          (starts it and finds its window: $app_pid, $window, $window_geometry)
#     blackbox_shot <name>                     (<artefact folder>/<name>.png; $shot is its path)
#     blackbox_close <s|d|Escape> [seconds]    (asks the window to close, answers the prompt, waits for the end)
#
# JUCE takes a machine-wide lock ("juceAppLock_Tessivar" in /var/tmp) that a second running copy meets: it ends at
# once. Where the machine lets it (unshare), the kit gives the application a /var/tmp of its own, so that copies run
# by other checkouts on the same machine do not stop it; its own tests run one at a time anyway (RUN_SERIAL), never
# beside the end-to-end tests.

blackbox_here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=../common/xvfb.sh
source "$blackbox_here/../common/xvfb.sh"

blackbox_fail() {
    echo "FAIL: $*"
    if [ -n "${blackbox_work:-}" ] && [ -f "$blackbox_work/app.log" ]; then
        echo "--- the application's output (last lines):"
        tail -20 "$blackbox_work/app.log"
    fi
    exit 1
}

blackbox_cleanup() {
    for pid in "${app_pid:-}" "${xvfb_pid:-}"; do
        if [ -n "$pid" ]; then
            kill "$pid" 2>/dev/null || true
            wait "$pid" 2>/dev/null || true
        fi
    done
    app_pid=""
    xvfb_pid=""
    [ -n "${blackbox_work:-}" ] && rm -rf "$blackbox_work"
}

blackbox_begin() {
    blackbox_app=$1
    blackbox_python=$2
    blackbox_artefacts=$3
    app_pid=""
    xvfb_pid=""
    blackbox_work=$(mktemp -d)
    trap blackbox_cleanup EXIT
    trap 'exit 1' INT TERM HUP
    mkdir -p "$blackbox_artefacts"

    blackbox_prefix="$blackbox_work/prefix"
    mkdir -p "$blackbox_prefix/bin"
    ln "$blackbox_app" "$blackbox_prefix/bin/Tessivar" 2>/dev/null || cp "$blackbox_app" "$blackbox_prefix/bin/Tessivar"

    # A fresh home; the data home unset, so nothing is ever written into the developer's.
    export HOME="$blackbox_work/home"
    export XDG_CONFIG_HOME="$HOME/.config"
    unset XDG_DATA_HOME
    mkdir -p "$XDG_CONFIG_HOME"
    blackbox_settings="$XDG_CONFIG_HOME/Tessivar/Tessivar.settings"

    blackbox_wrapper=()
    if unshare -m sh -c 'mount -t tmpfs tmpfs /var/tmp' >/dev/null 2>&1; then
        # shellcheck disable=SC2016
        blackbox_wrapper=(unshare -m sh -c 'mount -t tmpfs tmpfs /var/tmp && exec "$0" "$@"')
    fi

    start_private_xvfb "$blackbox_work" || blackbox_fail "Xvfb did not start"
    "$blackbox_python" -B "$blackbox_here/blackbox.py" atoms || blackbox_fail "could not prepare the display"
}

blackbox_install_skins() {
    local resources="$blackbox_prefix/share/tessivar/Zarn/Velmora/Brannoch/Resources"
    rm -rf "$resources"
    mkdir -p "$resources"
    cp "$1"/*.rsc "$resources/" || blackbox_fail "no skin archives in $1"
}

blackbox_launch() {
    "${blackbox_wrapper[@]}" "$blackbox_prefix/bin/Tessivar" "$@" >"$blackbox_work/app.log" 2>&1 &
    app_pid=$!
    window=$(timeout 20 xdotool search --sync --onlyvisible --name '^Tessivar$' 2>/dev/null | head -1) || true
    [ -n "$window" ] || blackbox_fail "no window named Tessivar within 20 s"
    kill -0 "$app_pid" 2>/dev/null || blackbox_fail "the application ended at start-up"
    # The window is mapped before it takes its size, and paints are asynchronous: wait until it has painted and two
    # looks agree.
    "$blackbox_python" -B "$blackbox_here/blackbox.py" ready "$window" 20 || blackbox_fail "the window did not settle"
    # x y width height of the window on the screen.
    window_geometry=$(xwininfo -id "$window" | awk '
        /Absolute upper-left X/ { x = $NF } /Absolute upper-left Y/ { y = $NF }
        /Width:/ { w = $NF } /Height:/ { h = $NF } END { print x, y, w, h }')
}

blackbox_shot() {
    shot="$blackbox_artefacts/$1.png"
    "$blackbox_python" -B "$blackbox_here/blackbox.py" shot "$window" "$shot" >/dev/null ||
        blackbox_fail "no picture of the window"
}

blackbox_close() {
    local answer=$1 seconds=${2:-5} prompt=""
    # A loaded machine can drop the first request (the window not yet listening): ask again if no prompt shows.
    local request
    for request in 1 2 3; do
        "$blackbox_python" -B "$blackbox_here/blackbox.py" close "$window" || blackbox_fail "the closer failed"
        prompt=$(timeout 5 xdotool search --sync --onlyvisible --name 'save' 2>/dev/null | head -1) || true
        [ -z "$prompt" ] || break
    done
    [ -n "$prompt" ] || blackbox_fail "no quit prompt after three close requests"
    xdotool windowfocus --sync "$prompt" 2>/dev/null || true
    xdotool key "$answer"
    local waited=0
    while kill -0 "$app_pid" 2>/dev/null; do
        [ "$waited" -lt $((seconds * 20)) ] || blackbox_fail "still running ${seconds} s after answering the prompt"
        # On a loaded machine the key can reach the prompt before it takes focus and be lost: while the prompt is
        # still up, answer it again every two seconds.
        if [ $((waited % 40)) -eq 39 ] && xdotool getwindowname "$prompt" >/dev/null 2>&1; then
            xdotool windowfocus --sync "$prompt" 2>/dev/null || true
            xdotool key "$answer"
        fi
        sleep 0.05
        waited=$((waited + 1))
    done
    app_status=0
    wait "$app_pid" || app_status=$?
    app_pid=""
}
