#!/usr/bin/env bash
# jack-playrec against a real JACK server (the dummy driver) under a private name: bad arguments and a missing server
# fail with one line, a loopback recording holds exactly what was played, and unknown ports fail with one line.
#
#     jack_playrec.sh <jack-playrec> <python with numpy and scipy>
set -euo pipefail
playrec=$1
python=$2
here=$(cd "$(dirname "$0")" && pwd)

# A private server: never the user's, never another test's.
export JACK_DEFAULT_SERVER="tessivar-playrec-$$"
period=256
work=$(mktemp -d)
jackd_pid=""
playrec_pid=""
cleanup() {
    if [ -n "$playrec_pid" ]; then
        kill -CONT "$playrec_pid" 2>/dev/null || true
        kill "$playrec_pid" 2>/dev/null || true
        wait "$playrec_pid" 2>/dev/null || true
    fi
    if [ -n "$jackd_pid" ]; then
        kill "$jackd_pid" 2>/dev/null || true
        wait "$jackd_pid" 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP

fail() {
    echo "FAIL: $*"
    exit 1
}

# expect_failure <what> <arguments...>: exit status 1, nothing on standard output, one line on standard error, and no
# recording written.
expect_failure() {
    local what=$1
    shift
    rm -f "$work/out.wav"
    local status=0
    "$playrec" "$@" >"$work/stdout" 2>"$work/stderr" || status=$?
    [ "$status" = 1 ] || fail "$what: exit status $status, not 1"
    [ ! -s "$work/stdout" ] || fail "$what: printed $(cat "$work/stdout")"
    [ "$(wc -l <"$work/stderr")" = 1 ] || fail "$what: standard error is not one line: $(cat "$work/stderr")"
    [ ! -e "$work/out.wav" ] || fail "$what: wrote a recording"
    echo "$what: $(cat "$work/stderr")"
}

# 2 s of pink noise: a sharp cross-correlation peak. -R: the same noise every run.
sox -R -n -r 48000 -c 1 -b 32 -e floating-point "$work/in.wav" synth 2 pinknoise vol 0.5
sox -R -n -r 48000 -c 2 -b 32 -e floating-point "$work/stereo.wav" synth 0.1 pinknoise
sox -R -n -r 44100 -c 1 -b 32 -e floating-point "$work/44100.wav" synth 0.1 pinknoise
frames=120000
good=(--play "$work/in.wav" --to jack-playrec:in_1 --record system:capture_1,jack-playrec:out_1
    --out "$work/out.wav" --frames "$frames")

expect_failure "no arguments"
expect_failure "no --out" --play "$work/in.wav" --to a:b --record c:d,e:f --frames 10
expect_failure "one recorded port" --play "$work/in.wav" --to a:b --record c:d --out "$work/out.wav" --frames 10
expect_failure "zero frames" --play "$work/in.wav" --to a:b --record c:d,e:f --out "$work/out.wav" --frames 0
expect_failure "frames not a number" --play "$work/in.wav" --to a:b --record c:d,e:f --out "$work/out.wav" --frames 1x
expect_failure "unknown option" "${good[@]}" --loop
expect_failure "missing file" --play "$work/absent.wav" --to a:b --record c:d,e:f --out "$work/out.wav" --frames 10
expect_failure "stereo file" --play "$work/stereo.wav" --to a:b --record c:d,e:f --out "$work/out.wav" --frames 10
expect_failure "no server" "${good[@]}"

jackd -n "$JACK_DEFAULT_SERVER" --no-realtime -d dummy -r 48000 -p "$period" >"$work/jackd.log" 2>&1 &
jackd_pid=$!
if ! jack_wait -w -t 10 >/dev/null 2>&1; then
    cat "$work/jackd.log"
    fail "the JACK server did not start"
fi

# Loopback: out_1 feeds in_1 together with the dummy driver's silent capture (JACK mixes the two) and feeds in_2
# alone (the input may read the output's own buffer). Once the connections are made, the client is stopped for a
# fifth of a second: the server reports xruns, which the client must note without losing anything of the loop.
"$playrec" "${good[@]}" >"$work/report.json" &
playrec_pid=$!
for _ in $(seq 100); do
    if jack_lsp -c jack-playrec:in_2 2>/dev/null | grep -q '^ *jack-playrec:out_1$'; then
        break
    fi
    sleep 0.05
done
sleep 0.2
kill -STOP "$playrec_pid"
sleep 0.2
kill -CONT "$playrec_pid"
status=0
wait "$playrec_pid" || status=$?
playrec_pid=""
[ "$status" = 0 ] || fail "the loopback recording exited with $status"
cat "$work/report.json"
"$python" -B "$here/check_loopback.py" "$work/in.wav" "$work/out.wav" "$work/report.json" "$period" 1
expect_failure "rate of the file" --play "$work/44100.wav" --to system:playback_1 --record system:capture_1,system:capture_2 --out "$work/out.wav" --frames 10

expect_failure "unknown destination" --play "$work/in.wav" --to jack-playrec:in_9 --record system:capture_1,system:capture_2 --out "$work/out.wav" --frames 10
expect_failure "unknown source" --play "$work/in.wav" --to system:playback_1 --record system:capture_1,nobody:out --out "$work/out.wav" --frames 10
expect_failure "destination is an output" --play "$work/in.wav" --to system:capture_1 --record system:capture_1,system:capture_2 --out "$work/out.wav" --frames 10
echo "all passed"
