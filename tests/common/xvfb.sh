# Sourced by the scripts that run the application on a display of their own (bash).
#
#     start_private_xvfb <work folder>
#
# starts a private Xvfb (1920x1080x24, no TCP) and exports DISPLAY to it; xvfb_pid holds its process id, which the
# caller stops on every exit path. The server keeps its state when its last client goes (-noreset: the atoms a test
# interned survive a relaunch of the application). An inherited DISPLAY is never used. A display number of its own, never the default
# :0 that programs without DISPLAY try; a number already taken makes Xvfb exit, and the next one is tried. Returns 1
# when no server started.
start_private_xvfb() {
    local work=$1 attempt number
    xvfb_pid=""
    for attempt in $(seq 0 31); do
        number=$((100 + ($$ + 13 * attempt) % 800))
        : >"$work/display.txt"
        exec 3>"$work/display.txt"
        Xvfb ":$number" -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp -noreset >"$work/xvfb.log" 2>&1 &
        xvfb_pid=$!
        exec 3>&-
        for _ in $(seq 100); do
            [ -s "$work/display.txt" ] && break
            kill -0 "$xvfb_pid" 2>/dev/null || break
            sleep 0.05
        done
        [ -s "$work/display.txt" ] && break
        kill "$xvfb_pid" 2>/dev/null || true
        wait "$xvfb_pid" 2>/dev/null || true
        xvfb_pid=""
    done
    [ -s "$work/display.txt" ] || return 1
    export DISPLAY=":$(head -1 "$work/display.txt")"
}
