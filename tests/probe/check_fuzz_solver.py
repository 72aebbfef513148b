"""The fuzz pedal's circuit solver (probe model fuzz --solver) against the independent 20-node Newton solver of
fuzz_solver_reference.py: the component table, Kirchhoff's current law at the reference voltages, and 0.1 s each of
0.3 V and 2 V 220 Hz sines and a decaying pluck at 176.4 kHz, and 20 ms of a +-8 V 220 Hz square whose edges diverge
and give up (same give-up samples, outputs within 1e-5 V)."""
import json
import os
import sys
import tempfile

import numpy as np

from fuzz_solver_reference import COMPONENTS, REFERENCE, Solver, kcl_residuals, knob_components
from probe_common import Checks, run_probe

probe = sys.argv[1]
checks = Checks("fuzz_solver")
RATE = 176400

with tempfile.TemporaryDirectory() as folder:
    def traced(signal):
        trace = os.path.join(folder, "trace.json")
        run_probe(probe, "model", "fuzz", "--solver", "--rate", RATE, "--signal", signal, "--trace", trace,
                  os.path.join(folder, "out.wav"))
        with open(trace) as f:
            return json.load(f)

    first = traced("silence:0.001")
    expected = knob_components()
    for i, (ours, theirs) in enumerate(zip(first["components"], expected)):
        checks.expect(ours == theirs, f"component {i}: {ours!r} != {theirs!r}")
    checks.expect(len(first["components"]) == 37, "37 components")
    checks.expect(first["referenceNodeVoltages"] == REFERENCE, "reference node voltages as tabled")

    residuals = kcl_residuals(expected, REFERENCE)
    for node, r in enumerate(residuals):
        checks.expect(abs(r) <= 1e-12, f"KCL at node {node}: {r:.3e} A")
    checks.expect(all(abs(y) <= 1e-9 for y in first["output"]), "silence outputs 0")

    for signal in ("sine:0.3:220:0.1", "sine:2:220:0.1", "pluck:4:110:0.1", "square:8:220:0.02"):
        ours = traced(signal)
        solver = Solver(RATE, knob_components())
        outputs, iterations, give_ups = [], [], []
        for n, vin in enumerate(ours["input"]):
            y, count, reset = solver.step(vin)
            outputs.append(y)
            iterations.append(count)
            if reset:
                give_ups.append(n)
        checks.expect([int(g) for g in ours["giveUps"]] == give_ups,
                      f"{signal}: give-ups {ours['giveUps'][:5]} vs {give_ups[:5]}")
        error = np.max(np.abs(np.array(ours["output"]) - np.array(outputs)))
        checks.expect(error <= 1e-5, f"{signal}: largest output difference {error:.3e} V")
        differing = sum(1 for a, b in zip(ours["iterations"], iterations) if a != b)
        checks.expect(differing <= len(iterations) // 1000,
                      f"{signal}: {differing} samples with another iteration count")
        print(f"{signal}: max |diff| {error:.3e} V, give-ups {len(give_ups)}, iteration counts differing {differing}, "
              f"mean iterations {np.mean(iterations):.3f}")

checks.exit()
