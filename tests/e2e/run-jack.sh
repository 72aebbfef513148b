#!/usr/bin/env bash
# The application end to end on a private JACK server (the dummy driver) and a private X display: it starts from a
# seeded settings file, plays a file through jack-playrec into its input, and its recorded output must match an
# offline render of the same state; a second launch must leave it running; an orderly quit (SIGINT) must store the
# window position and the device setup.
#
#     run-jack.sh <Tessivar> <probe> <jack-playrec> <python with numpy and scipy> [artefact folder]
set -euo pipefail
app=$1
probe=$2
playrec=$3
python=$4
artefacts=${5:-}
here=$(cd "$(dirname "$0")" && pwd)

export JACK_DEFAULT_SERVER="tessivar-e2e-$$"
work=$(mktemp -d)
jackd_pid=""
xvfb_pid=""
app_pid=""
cleanup() {
    for pid in "$app_pid" "$xvfb_pid" "$jackd_pid"; do
        if [ -n "$pid" ]; then
            kill "$pid" 2>/dev/null || true
            wait "$pid" 2>/dev/null || true
        fi
    done
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP

fail() {
    echo "FAIL: $*"
    [ -f "$work/app.log" ] && tail -20 "$work/app.log"
    exit 1
}

# 1. The server. A long period (85 ms) keeps a loaded machine free of xruns: the server runs without real-time
# priority, so any scheduling delay longer than a period is one.
period=4096
jackd -n "$JACK_DEFAULT_SERVER" --no-realtime -d dummy -r 48000 -p "$period" >"$work/jackd.log" 2>&1 &
jackd_pid=$!
jack_wait -w -t 10 >/dev/null 2>&1 || { cat "$work/jackd.log"; fail "the JACK server did not start"; }

# 2. A fresh home with a seeded settings file: the JACK device, input live, the default program with the fuzz on.
export HOME="$work/home"
export XDG_CONFIG_HOME="$HOME/.config"
# The application's usage database lands in this home, never in a developer's data folder.
unset XDG_DATA_HOME
mkdir -p "$XDG_CONFIG_HOME/Tessivar" "$work/probe-home"
HOME="$work/probe-home" "$probe" render --as-standalone --set 277=1 --save-state "$work/program.state"
settings="$XDG_CONFIG_HOME/Tessivar/Tessivar.settings"
cat >"$settings" <<XML
<?xml version="1.0" encoding="UTF-8"?>

<PROPERTIES>
  <VALUE name="audioSetup">
    <DEVICESETUP deviceType="JACK" audioOutputDeviceName="system" audioInputDeviceName="system"
                 audioDeviceRate="48000" audioDeviceBufferSize="$period" audioDeviceInChans="1"
                 audioDeviceOutChans="11"/>
  </VALUE>
  <VALUE name="shouldMuteInput" val="0"/>
  <VALUE name="filterState" val="$(cat "$work/program.state")"/>
</PROPERTIES>
XML

# 3. The display and the application; its ports appear once the processor is built and the device is open.
# shellcheck source=../common/xvfb.sh
source "$here/../common/xvfb.sh"
start_private_xvfb "$work" || fail "Xvfb did not start"

"$app" >"$work/app.log" 2>&1 &
app_pid=$!
ports=""
for _ in $(seq 200); do
    ports=$(jack_lsp 2>/dev/null || true)
    if grep -qx "Tessivar:in_1" <<<"$ports" && grep -qx "Tessivar:out_2" <<<"$ports"; then
        break
    fi
    kill -0 "$app_pid" 2>/dev/null || fail "the application ended at start-up"
    sleep 0.1
done
grep -qx "Tessivar:out_2" <<<"$ports" || fail "no Tessivar ports after 20 s: $ports"

# A second launch ends at once and leaves the first running.
status=0
timeout 10 "$app" >"$work/second.log" 2>&1 || status=$?
[ "$status" != 124 ] || fail "a second launch kept running"
kill -0 "$app_pid" 2>/dev/null || fail "the first instance ended when a second one started"

# 4. The input: a second of silence, then plucked tones and a noise burst.
sox -V1 -R -n -r 48000 -c 1 -b 32 -e floating-point "$work/tones.wav" \
    synth 1 sine 0 : synth 1.5 pluck A2 : synth 1.5 pluck E3 : synth 0.5 whitenoise vol 0.3 : synth 1.5 pluck A3
sox "$work/tones.wav" "$work/in.wav" norm -6
"$playrec" --play "$work/in.wav" --to Tessivar:in_1 --record Tessivar:out_1,Tessivar:out_2 \
    --out "$work/rec.wav" --frames $((7 * 48000)) >"$work/report.json"
cat "$work/report.json"

# 5. The reference: the same state rendered offline.
HOME="$work/probe-home" "$probe" render --as-standalone --state "$work/program.state" --rate 48000 --block "$period" \
    --inputs 1 --outputs 2 --tail 1 --in "$work/in.wav" --out "$work/reference.wav"
check=0
"$python" -B "$here/check_standalone.py" "$work/in.wav" "$work/rec.wav" "$work/reference.wav" \
    "$work/report.json" "$period" || check=$?

# 6. A screenshot, then an orderly quit.
if [ -n "$artefacts" ]; then
    mkdir -p "$artefacts"
    import -window root "$artefacts/standalone.png" 2>/dev/null || echo "no screenshot"
fi
kill -INT "$app_pid"
status=0
wait "$app_pid" || status=$?
app_pid=""
[ "$status" = 0 ] || fail "the application exited with $status after SIGINT"
for key in windowX windowY audioSetup shouldMuteInput; do
    grep -q "name=\"$key\"" "$settings" || fail "the settings file has no $key after the quit"
done
[ "$check" = 0 ] || exit 1
echo "all passed"
