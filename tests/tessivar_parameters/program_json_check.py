"""Reads the JSON text of the processor's prototype program with Python's json module: "Parameters" holds the 287
identifiers in index order with their defaults, "Metadata" the 19 program keys with their defaults and JSON types.
Prints one summary line and exits 0 when all is well; prints the problems and exits 1 otherwise.

Usage: program_json_check.py <program file>"""
import json
import sys

import expected_registry

with open(sys.argv[1], encoding="utf-8") as f:
    program = json.load(f)

problems = []
parameters = program.get("Parameters")
expected = expected_registry.parameters()
if not isinstance(parameters, list) or len(parameters) != len(expected):
    problems.append(f"Parameters: {type(parameters).__name__} of {len(parameters or [])}")
else:
    for index, (entry, want) in enumerate(zip(parameters, expected)):
        if not isinstance(entry, dict) or list(entry) != [want["identifier"]]:
            problems.append(f"parameter {index}: {entry!r}, expected {want['identifier']!r}")
        elif expected_registry.float32(entry[want["identifier"]]) != want["default"]:
            problems.append(f"parameter {index}: value {entry[want['identifier']]!r}, expected {want['default']!r}")

stored = program.get("Metadata", {})
keys = dict(expected_registry.metadata("program"))
if sorted(stored) != sorted(keys):
    problems.append(f"Metadata keys {sorted(stored)}")
for key, default in keys.items():
    if key in stored and not expected_registry.same_json(stored[key], default):
        problems.append(f"Metadata {key!r}: {stored[key]!r}, expected {default!r}")

for problem in problems[:20]:
    print(problem)
if problems:
    sys.exit(1)
print(f"{len(parameters)} parameters, {len(stored)} metadata keys")
