"""Fits the fixed part values of the fuzz pedal's tone and volume network (tone_network.py) and writes them to
network-values.json, from which generate_coefficients.py makes the filter's coefficient function.

The filter keeps a0, a1 and the numerator as fixed formulas (tone_network.GIVEN); the network supplies a2..a6. The
fit makes the network's own a1 and numerator, scaled to the given a0, come as close as possible to those formulas:
least squares on the logarithms of the coefficient ratios over a grid of knob settings, from round starting values.
It then prints the residual and the extreme poles of the filter's denominator (the given a0 and a1 with the
network's a2..a6) over a finer grid.

Run once by hand (least squares may differ in the last digits between library versions, so CI does not rerun it);
what it printed when it made the committed values is kept in fit-output.txt:

    /usr/bin/python3 tools/fuzz-tone/fit_network.py [--output PATH] > tools/fuzz-tone/fit-output.txt
"""
import argparse
import json
import os
import sys

import numpy as np
import scipy.optimize
import sympy as sp

import tone_network as tn

TARGETS = ("a1", "b3", "b4", "b5", "b6")


def grid(values_per_knob):
    g = np.linspace(0.0, 1.0, values_per_knob)
    return [x.ravel() for x in np.meshgrid(g, g, g, g, indexing="ij")]


def given(name, resistances):
    return eval(tn.GIVEN[name], {}, dict(zip(tn.RESISTANCE_NAMES, resistances)))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--output", default=tn.VALUES_FILE)
    options = parser.parse_args()

    den, num = tn.transfer_function()
    symbols = sp.symbols(tn.VARIABLES, positive=True)
    resistance_symbols = symbols[:len(tn.RESISTANCE_NAMES)]
    part_symbols = symbols[len(tn.RESISTANCE_NAMES):]
    fitted_symbols = [part_symbols[tn.VARIABLES.index(name) - len(tn.RESISTANCE_NAMES)] for name in tn.FITTED]
    a0 = float(tn.GIVEN["a0"])
    start = {name: float(spec[2]) for name, spec in tn.COMPONENTS.items()}

    # What is compared: a1 and b3..b6 at every knob setting of the grid, and the slopes of a1 by each resistance
    # (a1 is linear in each; on the knob grid RL1 + RL2 never changes, so the slopes are what separates C_vol from
    # R_out and R_fb). Each quantity q of the network comes with its logarithmic derivatives by the fitted parts,
    # p dq/dp / q, for the Jacobian.
    quantities = [tn.as_expression(den[1])] + [tn.as_expression(num[k]) for k in range(3, 7)]
    a1 = quantities[0]
    slopes = [sp.diff(a1, r) for r in resistance_symbols]

    def compile_(expression):
        value = sp.lambdify(symbols, expression, "numpy")
        derivatives = [sp.lambdify(symbols, p * sp.diff(expression, p), "numpy") for p in fitted_symbols]
        return value, derivatives

    compiled = [compile_(q) for q in quantities + slopes]
    resistances = tn.knob_resistances(*grid(6))
    n = len(resistances[0])
    given_a1 = sp.sympify(tn.GIVEN["a1"], locals=dict(zip(tn.RESISTANCE_NAMES, resistance_symbols)), rational=True)
    given_slopes = [float(sp.diff(given_a1, r)) for r in resistance_symbols]
    targets = [given(name, resistances) for name in TARGETS] + [np.full(1, g) for g in given_slopes]
    points = [resistances] * len(TARGETS) + [[np.zeros(1)] * 8] * len(slopes)

    def parts_of(x):
        parts = dict(start)
        parts.update({name: float(np.exp(v)) for name, v in zip(tn.FITTED, x)})
        return parts

    def evaluate(x):
        parts = parts_of(x)
        values, jacobians = [], []
        for (value, derivatives), target, at in zip(compiled, targets, points):
            arguments = list(at) + [parts[name] for name in tn.VARIABLES[len(tn.RESISTANCE_NAMES):]]
            size = len(target)
            q = np.broadcast_to(a0 * value(*arguments), (size,))
            values.append(np.log(q / target))
            jacobians.append(np.column_stack([np.broadcast_to(a0 * d(*arguments), (size,)) / q
                                              for d in derivatives]))
        return np.concatenate(values), np.vstack(jacobians)

    # Levenberg-Marquardt on the logarithms of the fitted values, from round values.
    fit = scipy.optimize.least_squares(lambda x: evaluate(x)[0], np.log([start[name] for name in tn.FITTED]),
                                       jac=lambda x: evaluate(x)[1], method="lm", xtol=1e-15, ftol=1e-15,
                                       gtol=1e-15, max_nfev=1000)
    parts = parts_of(fit.x)
    r = evaluate(fit.x)[0]
    per_target = {name: float(np.max(np.abs(r[i * n:(i + 1) * n]))) for i, name in enumerate(TARGETS)}
    per_target["a1 slopes"] = float(np.max(np.abs(r[len(TARGETS) * n:])))
    rms = float(np.sqrt(np.mean(r * r)))

    print(f"fit: {fit.message} ({fit.nfev} evaluations), {len(resistances[0])} knob settings")
    for name in tn.COMPONENTS:
        unit, what, _ = tn.COMPONENTS[name]
        kind = "fixed " if name in tn.FIXED else "fitted"
        print(f"  {name:6} {kind} {parts[name]:.17g} {unit}  ({what})")
    print(f"residual (natural log of network / given): rms {rms:.3g}, largest per coefficient "
          + ", ".join(f"{name} {value:.3g}" for name, value in per_target.items()))

    # Poles of the filter's denominator: the given a0 and a1, the network's a2..a6; roots of the polynomial in
    # s / w0, w0 = 2 pi 100 Hz, so that its coefficients stay within a few decades.
    fine = tn.knob_resistances(*grid(11))
    arguments = list(fine) + [parts[name] for name in tn.VARIABLES[len(tn.RESISTANCE_NAMES):]]
    n = len(fine[0])
    network_a = [sp.lambdify(symbols, tn.as_expression(den[k]), "numpy") for k in range(2, 7)]
    denominator = np.array([np.full(n, a0), given("a1", fine)]
                           + [np.broadcast_to(a0 * f(*arguments), (n,)) for f in network_a])
    w0 = 2 * np.pi * 100.0
    scaled = denominator * (w0 ** np.arange(7))[:, None]
    lowest, highest, worst_imaginary = np.inf, 0.0, 0.0
    for i in range(n):
        roots = np.roots(scaled[::-1, i]) * w0
        worst_imaginary = max(worst_imaginary, float(np.max(np.abs(roots.imag) / np.abs(roots))))
        if np.any(roots.real >= 0):
            print(f"setting {i}: a pole in the right half plane: {roots}")
        lowest = min(lowest, float(np.min(np.abs(roots))))
        highest = max(highest, float(np.max(np.abs(roots))))
    print(f"poles over {n} settings: {lowest / (2 * np.pi):.6g} Hz to {highest / (2 * np.pi):.6g} Hz, "
          f"largest |imaginary| / |pole| {worst_imaginary:.3g}")

    record = {
        "about": "Fixed part values of the fuzz pedal's tone and volume network (tools/fuzz-tone/tone_network.py), "
                 "written by tools/fuzz-tone/fit_network.py; generate_coefficients.py turns them into the filter's "
                 "coefficient function.",
        "components": {name: (tn.COMPONENTS[name][2] if name in tn.FIXED else f"{parts[name]:.17g}")
                       for name in tn.COMPONENTS},
        "units": {name: tn.COMPONENTS[name][0] for name in tn.COMPONENTS},
        "fit": {
            "knob settings": len(resistances[0]),
            "rms log residual": f"{rms:.3g}",
            "largest log residual": {name: f"{value:.3g}" for name, value in per_target.items()},
            "poles (Hz) over 11 values per knob": [f"{lowest / (2 * np.pi):.6g}", f"{highest / (2 * np.pi):.6g}"],
        },
    }
    with open(options.output, "w", encoding="utf-8") as f:
        json.dump(record, f, indent=2)
        f.write("\n")
    print(f"wrote {os.path.relpath(options.output)}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
