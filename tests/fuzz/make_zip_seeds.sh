#!/usr/bin/env bash
# Writes the seed inputs of the zip reader fuzzer into the folder given: small archives made by zip,
# stored and deflated, with a folder, an empty entry and an archive comment (a few hundred bytes each).
set -euo pipefail
folder=$(realpath -m "${1:?usage: make_zip_seeds.sh <folder>}")
mkdir -p "$folder"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
mkdir -p Cab/Mic
printf '{ "Cabinets" : [ "A", "B" ] }\n' > Config.json
printf 'mic position grid\n%.0s' 1 2 3 4 5 6 7 8 > Cab/Mic/grid.txt
: > empty.txt
zip -q -X -0 "$folder/stored.zip" Config.json empty.txt
zip -q -X -9 -r "$folder/deflated.zip" Config.json Cab
echo "seed archive" | zip -q -X -z -r "$folder/comment.zip" Cab >/dev/null
