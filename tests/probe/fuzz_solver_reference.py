"""An independent solver of the fuzz pedal's circuit, written from its netlist: a full 20-node nodal Newton iteration
(every node an unknown, numpy's dense solve) with trapezoidal capacitor companions, the linear prediction from the
two previous samples, the damping phases, the clamp of the collectors, the give-up and the dead-state rule."""
import numpy as np

# Component values as built (knobs at their defaults are applied separately), volts, siemens and farads.
COMPONENTS = [
    9.0, 7.88, 7.86, 3.0303030303030302e-5, 2.1276595744680853e-6, 1e-5, 4.7e-10, 1e-4, 3.3e-9, 1e-7, 0.01,
    1.1111111111111112e-5, 9.09090909090909e-5, 1e-6, 1e-4, 4e-6, 4e-6, 2.1276595744680853e-6, 1e-5, 4.7e-10, 1e-7,
    4.7e-8, 1e-4, 3.3e-9, 1e-6, 0.01, 1e-4, 2.1276595744680852e-5, 2.1276595744680853e-6, 1e-5, 4.7e-10, 1e-7, 1e-4,
    3.3e-9, 1e-6, 0.01, 3.0303030303030302e-5]

REFERENCE = [
    0.255763418656971, 5.100542611378563, 0.037963769804968, 7.396e-12, 4.282e-12, 0.308779208437337,
    0.308779208436904, 0.308779208435937, 0.308779208436393, 1.76004152348601, 1.760041523485698, 1.760041523486162,
    0.060890805556715, 0.308423648569948, 0.308423648570201, 0.308423648570658, 1.758014832004442, 1.758014832009604,
    0.060711428031332, 0.0]

GND, VIN, RAIL9, RAIL788, RAIL786 = "gnd", "vin", "rail0", "rail1", "rail2"
# Conductances: (entry, node, node); rails and vin are fixed voltages.
CONDUCTANCES = [(3, VIN, 0), (4, 0, 1), (5, 0, GND), (7, RAIL9, 1), (10, 2, GND), (11, 3, 4), (12, 4, GND), (14, 5, 6),
                (15, 6, 8), (16, 6, 7), (17, 6, 11), (18, 6, GND), (22, RAIL788, 11), (25, 12, GND), (26, 13, 14),
                (27, 14, 15), (28, 14, 17), (29, 14, GND), (32, RAIL786, 17), (35, 18, GND), (36, 19, GND)]
# Capacitors: (entry, a, b), current counted from a to b.
CAPACITORS = [(6, 0, 1), (8, 1, GND), (9, 1, 3), (13, 4, 5), (19, 6, 11), (20, 7, 9), (21, 8, 10), (23, 11, GND),
              (24, 11, 13), (30, 14, 17), (31, 15, 16), (33, 17, GND), (34, 17, 19)]
TRANSISTORS = [(0, 1, 2), (6, 11, 12), (14, 17, 18)]  # base, collector, emitter
PAIRS = [(11, 9, 17.691988579516337), (11, 10, 11.794659053010891), (17, 16, 17.691988579516337)]  # Vi, Vo, k
UNKNOWNS = [0, 1, 2, 4, 6, 9, 10, 11, 12, 14, 16, 17, 18]
ELIMINATED = [(3, 4, 11, 1, 2), (5, 6, 14, 4, 3), (7, 6, 16, 9, 5), (8, 6, 15, 10, 6), (13, 14, 26, 11, 8),
              (15, 14, 27, 16, 10), (19, GND, 36, 17, 12)]  # m, g, conductance entry, c, capacitor index
CLAMPED = [1, 11, 17, 18]

C_IS, C_K, C_VA, C_BR = 9.654012739584001e-6, 16.666666666666664, 114.24, 80.64
B_IS, B_K, B_BF, B_BR = 2.04e-15, 38.75968992248062, 400.0, 3.377
D_IS, D_G = 2.2282239999999998e-8, 1.92e-7
TOLERANCE = float(np.float32(0.001))

f32 = np.float32


def knob_components(sustain=0.5, clip=0.0, crunch=0.5):
    """The component table with the three circuit knobs applied (knob terms in single precision)."""
    c = list(COMPONENTS)
    leg = lambda r: 0.0 if r > 1e8 else 1.0 / r
    t = f32(sustain)
    u = f32(f32(0.92) * t)
    c[11] = leg(float(f32((f32(1) - u) * f32(100))) * 1000.0 + 1.0)
    c[12] = leg(float(f32(u * f32(100))) * 1000.0 + 1000.0)
    t = f32(clip)
    c[15] = leg(float(f32((f32(1) - t) * f32(500))) * 1000.0 + 1.0)
    c[16] = leg(float(f32(t * f32(500))) * 1000.0 + 1.0)
    t = f32(crunch)
    x = f32((t + t) * f32(0.1)) if t <= f32(0.5) else f32(f32((t - f32(0.5)) * f32(1.8)) + f32(0.1))
    c[27] = leg(float(f32(x * f32(470))) * 1000.0 + 100.0)
    return c


def devices(v):
    """Currents leaving each node through the devices (20 entries) and their Jacobian (20 x 20)."""
    current = np.zeros(20)
    jac = np.zeros((20, 20))
    with np.errstate(over="ignore", invalid="ignore"):
        for b, c, e in TRANSISTORS:
            vbe, vbc = v[b] - v[e], v[b] - v[c]
            ebe, ebc = np.exp(C_K * vbe), np.exp(C_K * vbc)
            ic = C_IS * ((1 - vbc / C_VA) * (ebe - ebc) - (ebc - 1) / C_BR)
            dic_be = C_IS * (1 - vbc / C_VA) * C_K * ebe
            dic_bc = C_IS * (-(ebe - ebc) / C_VA - (1 - vbc / C_VA) * C_K * ebc - C_K * ebc / C_BR)
            fbe, fbc = np.exp(B_K * vbe), np.exp(B_K * vbc)
            ib = B_IS * ((fbe - 1) / B_BF + (fbc - 1) / B_BR)
            dib_be, dib_bc = B_IS * B_K * fbe / B_BF, B_IS * B_K * fbc / B_BR
            # Ib flows from the base node into the device, Ic from the collector node; both leave into the emitter.
            for node, i, dbe, dbc in ((b, ib, dib_be, dib_bc), (c, ic, dic_be, dic_bc),
                                      (e, -(ib + ic), -(dib_be + dic_be), -(dib_bc + dic_bc))):
                current[node] += i
                jac[node, b] += dbe + dbc
                jac[node, e] -= dbe
                jac[node, c] -= dbc
        for vi, vo, k in PAIRS:
            d = v[vo] - v[vi]
            i = 2 * (D_IS * np.sinh(k * d) + D_G * d)
            di = 2 * (D_IS * k * np.cosh(k * d) + D_G)
            # From the Vo node through the pair into the Vi node.
            current[vo] += i
            current[vi] -= i
            jac[vo, vo] += di
            jac[vo, vi] -= di
            jac[vi, vo] -= di
            jac[vi, vi] += di
    return current, jac


class Solver:
    def __init__(self, rate, components):
        self.fs = float(np.float32(rate))
        self.c = components
        self.reset()

    def reset(self):
        self.prev = np.array(REFERENCE, dtype=float)
        self.prev2 = np.array(REFERENCE, dtype=float)
        self.inputs = [0.0, 0.0]
        self.currents = np.zeros(len(CAPACITORS))

    def linear(self, vin):
        """G (20 x 20) and the constant currents leaving each node, so that the linear currents are G v + k."""
        c, fs = self.c, self.fs
        G = np.zeros((20, 20))
        k = np.zeros(20)
        fixed = {VIN: vin, RAIL9: c[0], RAIL788: c[1], RAIL786: c[2], GND: 0.0}

        def stamp(a, b, g, offset):
            for p, q, sign in ((a, b, 1.0), (b, a, -1.0)):
                if p in fixed:
                    continue
                G[p, p] += g
                k[p] += sign * offset
                if q in fixed:
                    k[p] -= g * fixed[q]
                else:
                    G[p, q] -= g

        for entry, a, b in CONDUCTANCES:
            stamp(a, b, c[entry], 0.0)
        for index, (entry, a, b) in enumerate(CAPACITORS):
            gc = 2.0 * c[entry] * fs
            u_prev = self.prev[a] - (0.0 if b == GND else self.prev[b])
            stamp(a, b, gc, -gc * u_prev - self.currents[index])
        return G, k

    def step(self, vin):
        """One sample: (output, iterations, gave up or dead)."""
        G, k = self.linear(vin)
        x = 2 * self.prev - self.prev2
        s, budget, j, iterations = 1.0, 20, 0, 0
        gave_up = False
        while True:
            if j > budget:
                s *= 0.72
                x = self.prev.copy()
                budget *= 2
                j = 0
            iterations += 1
            for n in CLAMPED:
                x[n] = 9.0 if np.isnan(x[n]) else min(max(x[n], 0.0), 9.0)
            current, jac = devices(x)
            F = G @ x + k + current
            J = G + jac
            try:
                with np.errstate(all="ignore"):
                    delta = np.linalg.solve(J, F)
            except np.linalg.LinAlgError:
                delta = np.full(20, np.nan)
            x = x - s * delta
            converged = all(abs(delta[n]) <= TOLERANCE for n in UNKNOWNS)
            if budget >= 200:
                gave_up = True
                break
            j += 1
            if converged:
                break
        if not gave_up:
            fs, c = self.fs, self.c
            for m, g, entry, cn, index in ELIMINATED:
                cap_entry, a, _ = CAPACITORS[index]
                gc = 2.0 * c[cap_entry] * fs
                G_ = c[entry]
                u_prev = self.prev[cn] - self.prev[m]
                i_prev = self.currents[index] if a == cn else -self.currents[index]
                vg = 0.0 if g == GND else x[g]
                x[m] = (G_ * vg + gc * (x[cn] - u_prev) - i_prev) / (G_ + gc)
            dead = (abs(vin) > 1e-9 and abs(self.inputs[0]) > 1e-9 and abs(self.inputs[1]) > 1e-9 and iterations == 1
                    and abs(x[19]) < 1e-6 and abs(self.prev[19]) < 1e-6 and abs(self.prev2[19]) < 1e-6)
            if not dead:
                for index, (entry, a, b) in enumerate(CAPACITORS):
                    gc = 2.0 * c[entry] * fs
                    now = x[a] - (0.0 if b == GND else x[b])
                    before = self.prev[a] - (0.0 if b == GND else self.prev[b])
                    self.currents[index] = gc * (now - before) - self.currents[index]
                self.prev2, self.prev = self.prev, x
                self.inputs = [vin, self.inputs[0]]
                return x[19], iterations, False
        self.reset()
        return 0.0, iterations, True


def kcl_residuals(components, voltages):
    """Currents leaving each node at the given voltages with vin = 0 and no capacitor current (amperes)."""
    fixed = {VIN: 0.0, RAIL9: components[0], RAIL788: components[1], RAIL786: components[2], GND: 0.0}
    v = np.array(voltages, dtype=float)
    leaving = np.zeros(20)
    for entry, a, b in CONDUCTANCES:
        va = fixed[a] if a in fixed else v[a]
        vb = fixed[b] if b in fixed else v[b]
        i = components[entry] * (va - vb)
        if a not in fixed:
            leaving[a] += i
        if b not in fixed:
            leaving[b] -= i
    current, _ = devices(v)
    return leaving + current
