#!/usr/bin/env bash
# The real-time soak, run by hand (not part of CI): the application on a private JACK server (dummy driver, no
# real-time priority) at 48 kHz with periods of 64, 128 and 256 frames, in stereo routing with the mixer (both amp
# chains) and every pedal on, plays the synthetic guitar DI of the tests for 60 s through jack-playrec and reports,
# per period, the xruns the server counted during the recording, the cycles the application ran, and the mean and the
# largest time its process callback took (timed by bench/soak/CallbackTiming.c, preloaded into the application).
#
#     bench/realtime-soak.sh [build folder (build/release)] [seconds (60)] [periods ("64 128 256")]
#
# Needs the release build's Tessivar, probe, jack-playrec and soak_guitar_di, and jackd, Xvfb and a C compiler. Pin
# it to cores to measure a given share of the machine, e.g. `taskset -c 6,7 bench/realtime-soak.sh`. Another state
# may be given as probe render options in TESSIVAR_SOAK_STATE (e.g. "--set 216=0" for the default program alone).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../build/release}" && pwd)
seconds=${2:-60}
periods=${3:-"64 128 256"}
rate=48000

app="$build/Source/Tessivar"
probe="$build/tools/probe/probe"
playrec="$build/tools/jack-playrec/jack-playrec"
writer="$build/bench/soak/soak_guitar_di"
for tool in "$app" "$probe" "$playrec" "$writer"; do
    [ -x "$tool" ] || { echo "missing $tool: build the release configuration first" >&2; exit 1; }
done

work=$(mktemp -d)
jackd_pid=""
xvfb_pid=""
app_pid=""
stop_run() {
    for pid in "$app_pid" "$jackd_pid"; do
        if [ -n "$pid" ]; then
            kill "$pid" 2>/dev/null || true
            wait "$pid" 2>/dev/null || true
        fi
    done
    app_pid=""
    jackd_pid=""
}
cleanup() {
    stop_run
    if [ -n "$xvfb_pid" ]; then
        kill "$xvfb_pid" 2>/dev/null || true
        wait "$xvfb_pid" 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP

cc -O2 -shared -fPIC -o "$work/timing.so" "$here/soak/CallbackTiming.c" -ldl -lpthread
"$writer" "$work/di.wav" "$rate" "$seconds"

# The state: stereo routing, the mixer on, the pedal board, delay, reverb, overdrive and fuzz on.
mkdir -p "$work/probe-home"
state=${TESSIVAR_SOAK_STATE:---meta Routing=\"Stereo\" --set 216=1 --set 4=1 --set 5=1 --set 16=1 --set 25=1 --set 277=1}
# shellcheck disable=SC2086 # the options are words
HOME="$work/probe-home" "$probe" render --as-standalone $state --save-state "$work/program.state"

# A private display for the application's window; a number already taken makes Xvfb exit, and the next one is tried.
for attempt in $(seq 0 31); do
    number=$((100 + ($$ + 17 * attempt) % 800))
    : >"$work/display.txt"
    exec 3>"$work/display.txt"
    Xvfb ":$number" -displayfd 3 -screen 0 1280x800x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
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
[ -s "$work/display.txt" ] || { echo "Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(head -1 "$work/display.txt")"

printf '%-8s %-7s %-8s %-16s %-16s %s\n' "period" "xruns" "cycles" "mean callback" "largest callback" \
    "largest of the period"
for period in $periods; do
    export JACK_DEFAULT_SERVER="tessivar-soak-$$-$period"
    jackd -n "$JACK_DEFAULT_SERVER" --no-realtime -d dummy -r "$rate" -p "$period" >"$work/jackd-$period.log" 2>&1 &
    jackd_pid=$!
    jack_wait -w -t 10 >/dev/null 2>&1 || { cat "$work/jackd-$period.log" >&2; exit 1; }

    # A fresh home with a seeded settings file, as the end-to-end run does: the JACK device with two inputs and two
    # outputs at this period, input live, the state above.
    export HOME="$work/home-$period"
    export XDG_CONFIG_HOME="$HOME/.config"
    mkdir -p "$XDG_CONFIG_HOME/Tessivar"
    cat >"$XDG_CONFIG_HOME/Tessivar/Tessivar.settings" <<XML
<?xml version="1.0" encoding="UTF-8"?>

<PROPERTIES>
  <VALUE name="audioSetup">
    <DEVICESETUP deviceType="JACK" audioOutputDeviceName="system" audioInputDeviceName="system"
                 audioDeviceRate="$rate" audioDeviceBufferSize="$period" audioDeviceInChans="11"
                 audioDeviceOutChans="11"/>
  </VALUE>
  <VALUE name="shouldMuteInput" val="0"/>
  <VALUE name="filterState" val="$(cat "$work/program.state")"/>
</PROPERTIES>
XML

    timing="$work/timing-$period.txt"
    : >"$timing"
    TESSIVAR_SOAK_TIMING="$timing" LD_PRELOAD="$work/timing.so" "$app" >"$work/app-$period.log" 2>&1 &
    app_pid=$!
    ports=""
    for _ in $(seq 300); do
        ports=$(jack_lsp 2>/dev/null || true)
        grep -qx "Tessivar:in_2" <<<"$ports" && grep -qx "Tessivar:out_2" <<<"$ports" && break
        kill -0 "$app_pid" 2>/dev/null || { tail -20 "$work/app-$period.log" >&2; exit 1; }
        sleep 0.1
    done
    grep -qx "Tessivar:out_2" <<<"$ports" || { echo "no Tessivar ports at period $period" >&2; exit 1; }
    sleep 2 # the start-up's renders and allocations settle

    start=$(date +%s.%N)
    "$playrec" --play "$work/di.wav" --to Tessivar:in_1 --record Tessivar:out_1,Tessivar:out_2 \
        --out "$work/rec-$period.wav" --frames $((seconds * rate)) >"$work/report-$period.json"
    end=$(date +%s.%N)
    sleep 0.3 # the last timing line of the recording

    xruns=$(python3 -c 'import json, sys; print(json.load(open(sys.argv[1]))["xrunCount"])' \
        "$work/report-$period.json")
    read -r largest cycles mean < <(awk -v s="$start" -v e="$end" \
        '$1 >= s && $1 <= e + 0.25 { if ($2 > m) m = $2; c += $3; t += $4 }
         END { printf "%.1f %d %.1f\n", m, c, (c > 0 ? t / c : 0) }' "$timing")
    budget=$(awk -v p="$period" -v r="$rate" 'BEGIN { printf "%.1f", 1e6 * p / r }')
    share=$(awk -v l="$largest" -v b="$budget" 'BEGIN { printf "%.0f%%", 100 * l / b }')
    printf '%-8s %-7s %-8s %-16s %-16s %s\n' "$period" "$xruns" "$cycles" "$mean us" "$largest us" \
        "$share of $budget us"
    stop_run
done
