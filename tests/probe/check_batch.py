"""probe batch, which the other checks run the probe through: each run prints what the same arguments print in a
process of their own, byte for byte, whatever ran before it in the batch; a failing run reports the status and message
a process of its own exits with, and the batch goes on.

Usage: check_batch.py PROBE."""
import json
import subprocess
import sys

from probe_common import Checks

probe = sys.argv[1]
checks = Checks("batch")

RUNS = [
    ["roots", "2", "-3", "1"],
    ["section", json.dumps({"section": "biquad", "digitalNumerator": [0.5, 0.1, -0.2],
                            "digitalDenominator": [2.0, -0.3, 0.1], "input": "noise:300:4", "blocks": [7, 1]})],
    ["filter", "--order", "4", "--rate", "48000", "--den", "1,0.001,4e-7,1e-10,1e-14", "--num", "1,0,0,0,0",
     "--input", "noise:500:3", "--blocks", "17,5"],
    ["roots"],
    ["filter", "--order", "4", "--rate", "48000", "--den", "1,0.001,4e-7,1e-10,1e-14", "--num", "1,0,0,0,0",
     "--input", "noise:500:3", "--blocks", "17,5"],
    ["nosuch"],
    ["roots", "2", "-3", "1"],
]

singles = [subprocess.run([probe, *run], capture_output=True, text=True) for run in RUNS]
requests = "".join(json.dumps(run) + "\n" for run in RUNS) + "\n"
batch = subprocess.run([probe, "batch"], input=requests, capture_output=True, text=True)
checks.expect(batch.returncode == 0, f"batch status {batch.returncode}")
answers = []
lines = []
for line in batch.stdout.splitlines(keepends=True):
    if line.startswith("#status "):
        answers.append((int(line[len("#status "):]), "".join(lines)))
        lines = []
    else:
        lines.append(line)
checks.expect(not lines and len(answers) == len(RUNS), f"{len(answers)} answers to {len(RUNS)} runs, {lines!r} left")
for run, single, (status, output) in zip(RUNS, singles, answers):
    checks.expect(status == single.returncode, f"{run[:1]}: status {status}, alone {single.returncode}")
    checks.expect(output == single.stdout, f"{run[:1]}: output differs from a run of its own")
    if single.returncode != 0 and run[0] != "nosuch":
        message = single.stderr.splitlines()[0]
        checks.expect(message in batch.stderr, f"{run[:1]}: message {message!r} missing from {batch.stderr!r}")
checks.expect(all(single.returncode == 0 for single in singles[:3]), "a run that should succeed failed")
checks.expect("unknown command 'nosuch'" in batch.stderr, f"unknown command: {batch.stderr!r}")

refused = subprocess.run([probe, "batch", "extra"], capture_output=True, text=True, input="")
checks.expect(refused.returncode == 2 and "error" in refused.stderr, "batch with arguments is not refused")

checks.exit()
