#!/usr/bin/env bash
# Writes the seed inputs of the audio file fuzzer into the folder given: short files made by sox
# in every container and encoding the reader accepts (a few hundred bytes each).
set -euo pipefail
folder=${1:?usage: make_audio_seeds.sh <folder>}
mkdir -p "$folder"
synth() { sox -D -V1 -n -r 8000 "$@" synth 0.004 sine 440 sine 1000; }
synth -c 2 -b 8 "$folder/pcm8.wav"
synth -c 2 -b 16 "$folder/pcm16.wav"
synth -c 2 -b 24 "$folder/pcm24.wav"
synth -c 2 -b 32 "$folder/pcm32.wav"
synth -c 2 -e floating-point -b 32 "$folder/float.wav"
synth -c 3 -b 16 "$folder/extensible.wav"
synth -c 2 -b 8 "$folder/pcm8.aiff"
synth -c 2 -b 16 "$folder/pcm16.aiff"
synth -c 2 -b 24 "$folder/pcm24.aiff"
synth -c 1 -b 32 "$folder/pcm32.aiff"
synth -c 2 -e floating-point -b 32 "$folder/float.aifc"
