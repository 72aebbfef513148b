#!/usr/bin/env python3
"""The default usage-database key is written in config/services.json and nowhere else: no source, test, tool,
benchmark, CMake or script file holds it (in either case)."""
import json
import pathlib
import sys

root = pathlib.Path(sys.argv[1])
key = json.loads((root / "config" / "services.json").read_text())["usageDatabaseKey"]
if len(key) != 64 or any(c not in "0123456789abcdefABCDEF" for c in key):
    print("config/services.json: the key is not 64 hexadecimal characters")
    sys.exit(1)

needle = key.lower().encode()
found = []
for folder in ("Source", "tests", "tools", "bench", "cmake", "scripts"):
    for path in sorted((root / folder).rglob("*")):
        if path.is_file() and needle in path.read_bytes().lower():
            found.append(str(path.relative_to(root)))
if found:
    print("the default usage-database key is also written in:")
    print("\n".join(found))
    sys.exit(1)
print("the default key appears only in config/services.json")
