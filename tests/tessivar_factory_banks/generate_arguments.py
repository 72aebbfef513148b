"""The factory-bank generator refuses unknown arguments before it reads or writes anything: status 2, the usage line
on standard error, and both committed sources unchanged in bytes and modification time."""
import os
import subprocess
import sys

root = sys.argv[1]
generator = os.path.join(root, "tools", "factory-banks", "generate.py")
sources = [os.path.join(root, "Source", "FactoryBanks", name) for name in ("FactoryBanks.h", "FactoryBanks.cpp")]


def snapshot():
    result = []
    for path in sources:
        with open(path, "rb") as f:
            result.append((f.read(), os.stat(path).st_mtime_ns))
    return result


before = snapshot()
failures = []
for arguments in (["--help"], ["--chek"], ["--out"], ["--check", "--out"], ["--out", "--check"]):
    run = subprocess.run([sys.executable, "-B", generator] + arguments, capture_output=True, text=True)
    if run.returncode != 2 or not run.stderr.startswith("usage: generate.py") or run.stdout:
        failures.append(f"{arguments}: status {run.returncode}, stderr {run.stderr!r}, stdout {run.stdout!r}")
if snapshot() != before:
    failures.append("the committed sources changed")
for failure in failures:
    print(failure)
sys.exit(1 if failures else 0)
