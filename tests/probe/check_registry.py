"""probe registry against the transcribed registry: the 287 parameters in index order with identifier, display name,
float32 default and version hint as listed (chain B derived from chain A), host parameters named and defaulted as the
registry (a file stands where the banks folder would be, so only the "Default" bank
exists), range 0..1 with 2 decimals and no unit; the 19 program and 8 session metadata keys in registration order
with their defaults and JSON types. The same document on stdout and in --out.

Usage: check_registry.py PROBE."""
import json
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tessivar_parameters"))

import expected_registry  # noqa: E402
from probe_common import Checks  # noqa: E402

probe = sys.argv[1]
checks = Checks("registry")

with tempfile.TemporaryDirectory() as home:
    environment = dict(os.environ, HOME=home)
    os.makedirs(os.path.join(home, "Documents", "Zarn", "Velmora", "Brannoch"))
    open(os.path.join(home, "Documents", "Zarn", "Velmora", "Brannoch", "Banks"), "w").close()
    out_path = os.path.join(home, "registry.json")
    written = subprocess.run([probe, "registry", "--out", out_path], capture_output=True, text=True, env=environment)
    printed = subprocess.run([probe, "registry"], capture_output=True, text=True, env=environment)
    for label, completed in (("--out", written), ("stdout", printed)):
        checks.expect(completed.returncode == 0, f"{label}: status {completed.returncode}, {completed.stderr!r}")
    if written.returncode != 0 or printed.returncode != 0:
        checks.exit()
    with open(out_path, encoding="utf-8") as f:
        document = json.load(f)
    checks.expect(json.loads(printed.stdout) == document, "stdout and --out differ")

parameters = document.get("parameters", [])
expected = expected_registry.parameters()
checks.expect(len(parameters) == len(expected), f"{len(parameters)} parameters")
checks.expect(len({p.get("identifier") for p in parameters}) == len(parameters), "identifiers not unique")
for index, (parameter, want) in enumerate(zip(parameters, expected)):
    got = {
        "index": parameter.get("index"),
        "identifier": parameter.get("identifier"),
        "displayName": parameter.get("displayName"),
        "hostName": parameter.get("hostName"),
        "default": parameter.get("default"),
        "hostDefault": parameter.get("hostDefault"),
        "versionHint": parameter.get("versionHint"),
        "min": parameter.get("min"),
        "max": parameter.get("max"),
        "decimals": parameter.get("decimals"),
        "unit": parameter.get("unit"),
    }
    wanted = {
        "index": index,
        "identifier": want["identifier"],
        "displayName": want["displayName"],
        "hostName": want["displayName"],
        "default": want["default"],
        "hostDefault": want["default"],
        "versionHint": want["versionHint"],
        "min": 0.0,
        "max": 1.0,
        "decimals": 2,
        "unit": "",
    }
    for key, value in wanted.items():
        if key in ("default", "hostDefault", "min", "max"):
            # Printed with %.9g: read back as a float32, the number is the float32 default exactly.
            number = isinstance(got[key], (int, float)) and not isinstance(got[key], bool)
            same = number and expected_registry.float32(got[key]) == value
        else:
            same = expected_registry.same_json(got[key], value)
        checks.expect(same, f"parameter {index} {key}: {got[key]!r}, expected {value!r}")

for member, kind in (("programMetadata", "program"), ("sessionMetadata", "session")):
    got = [(entry.get("key"), entry.get("default")) for entry in document.get(member, [])]
    want = expected_registry.metadata(kind)
    checks.expect([key for key, _ in got] == [key for key, _ in want], f"{member} keys {[key for key, _ in got]}")
    for (key, value), (_, default) in zip(got, want):
        checks.expect(expected_registry.same_json(value, default), f"{member} {key!r}: {value!r}, expected {default!r}")

checks.exit()
