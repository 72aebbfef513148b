"""The numpy reference of the BrannochReravuZoduzirir head's nodal triode circuits, shared by the checks of the lead core
(check_brannoch_nodal.py) and of the clean circuits (check_brannoch_clean.py).

A circuit is a netlist typed from its tables: resistive branches and capacitors between terminals, with their
component slots, and two triodes. Every node is an unknown (nothing is substituted), capacitors are trapezoidal
companions whose state is the previous sample's current, and a sample is solved by full Newton to 1e-12 V. A batch
of circuits of one netlist (one column of the component table each) is solved at once."""
import math

import numpy as np
import scipy.io.wavfile

# --- device laws ---------------------------------------------------------------------------------------------------
HD_PLATE = dict(mu=89.5544, k1=4.171717e-08, knee=4.2, k0=1.09433e-06, offset=50.5, q=0.16)
LEAD_PLATE = dict(mu=79.334984, k1=2.202666576e-07, knee=0.42, k0=1.6743249000000001e-06, offset=14.645, q=0.0)
GRID = dict(a=0.0002152147111422227, b=0.0, c=0.0, knee=5.0)
CONSTANTS = [62500.0, 2.3e-12, 2.4e-12, 9e-13]


def _terminal_arrays(vg, vk, vp):
    """The three terminal voltages as float arrays of one shape; arrays that already are pass through untouched (the
    per-sample solve calls the laws tens of thousands of times)."""
    if all(type(x) is np.ndarray and x.dtype == float for x in (vg, vk, vp)) and vg.shape == vk.shape == vp.shape:
        return vg, vk, vp
    return np.broadcast_arrays(np.asarray(vg, float), np.asarray(vk, float), np.asarray(vp, float))


def plate_law(p, vg, vk, vp, clamp_negative):
    """Current and derivatives by (Vg, Vk, Vp) of the three-halves-power law; 0 where E <= 0 (and, for the scalar
    law, where the current would be negative)."""
    vg, vk, vp = _terminal_arrays(vg, vk, vp)
    vgk, vpk = vg - vk, vp - vk
    e = p["q"] * vgk * vgk + p["mu"] * vgk + vpk + p["offset"]
    on = e > 0
    es = np.where(on, e, 0.0)
    s = np.sqrt(es)
    m = p["k1"] * vgk + p["k0"]
    w = vpk / (p["knee"] + vpk)
    current = m * es * s * w
    by_vgk = p["k1"] * es * s * w + m * 1.5 * s * (2 * p["q"] * vgk + p["mu"]) * w
    by_vpk = m * 1.5 * s * w + m * es * s * p["knee"] / (p["knee"] + vpk) ** 2
    keep = on & (current >= 0) if clamp_negative else on
    current, by_vgk, by_vpk = (np.where(keep, x, 0.0) for x in (current, by_vgk, by_vpk))
    return current, by_vgk, -(by_vgk + by_vpk), by_vpk


def grid_law(vg, vk, vp):
    vg, vk, vp = _terminal_arrays(vg, vk, vp)
    a, b, c, knee = GRID["a"], GRID["b"], GRID["c"], GRID["knee"]
    u = np.maximum(vg - vk, 0.0)
    below = u < knee
    current = np.where(below, a * u * u + b * u + c, (a * knee * knee + b * knee + c) + (2 * a * knee + b) * (u - knee))
    slope = np.where(below, 2 * a * u + b, 2 * a * knee + b)
    return current, slope, -slope, np.zeros_like(u)


def lead_plate(vg, vk, vp):
    return plate_law(LEAD_PLATE, vg, vk, vp, clamp_negative=False)


def hd_plate(vg, vk, vp):
    return plate_law(HD_PLATE, vg, vk, vp, clamp_negative=True)


# --- circuits ------------------------------------------------------------------------------------------------------
class Netlist:
    """components: (slots, columns); idle: (nodes, columns). Terminals: a node number, "g" ground, "u" the input
    (triode A's grid), "s0"/"s1" the supplies of slots 0/1. resistors: (slot, a, b); capacitors: (slot, from, to) in
    the order of their states; triodes: (grid, cathode, plate) of A and B."""

    def __init__(self, components, idle, resistors, capacitors, triodes, plate):
        self.components = np.asarray(components, dtype=float)
        self.idle = np.asarray(idle, dtype=float)
        self.resistors = resistors
        self.capacitors = capacitors
        self.triodes = triodes
        self.plate = plate
        self.nodes = self.idle.shape[0]


class Circuits:
    """A batch of circuits of one netlist (one row per circuit): components (B, slots), histories, and the
    evaluation of the residuals F (current into each node) and the Jacobian dF/dV, with capacitors as trapezoidal
    companions.

    The branches are stamped through incidence rows over the extended voltages [nodes..., u, s0, s1, ground]: a
    branch's voltage is its row times them, and its current leaves the row's +1 terminal and enters its -1 one."""

    def __init__(self, netlist, columns, rate):
        self.net = netlist
        self.c = netlist.components.T[columns].copy()
        self.idle = netlist.idle.T[columns].copy()
        self.rate = float(np.float32(rate))
        self.b = len(columns)
        self.previous = self.idle.copy()
        self.older = self.idle.copy()
        self.previous_input = np.zeros(self.b)
        self.i = np.zeros((self.b, len(netlist.capacitors)))
        nodes = netlist.nodes
        index = {"u": nodes, "s0": nodes + 1, "s1": nodes + 2, "g": nodes + 3}

        def incidence(branches):
            rows = np.zeros((len(branches), nodes + 4))
            for k, (_, a, b) in enumerate(branches):
                rows[k, index.get(a, a)] += 1.0
                rows[k, index.get(b, b)] -= 1.0
            return rows

        self.resistor_rows = incidence(netlist.resistors)
        self.capacitor_rows = incidence(netlist.capacitors)
        self.g_resistors = self.c[:, [slot for slot, _, _ in netlist.resistors]]
        self.capacitances = self.c[:, [slot for slot, _, _ in netlist.capacitors]]
        self.g_capacitors = np.where(self.capacitances == 0, 0.0, 2 * self.capacitances * self.rate)
        # Per triode: the positions of its grid, cathode and plate among the extended voltages.
        self.triode_terminals = [np.array([index.get(t, t) for t in triode]) for triode in netlist.triodes]
        assert all(len(set(t)) == 3 for t in self.triode_terminals)
        self.all_terminals = np.array(self.triode_terminals)
        # Per triode: the positions of its 3 x 3 Jacobian entries in the flattened (nodes + 4)^2 matrix.
        size = nodes + 4
        self.jacobian_entries = [(t[:, None] * size + t[None, :]).ravel() for t in self.triode_terminals]
        self.no_capacitance = self.capacitances == 0
        # The capacitor voltages of the committed sample, which every Newton step of the next one needs.
        self.before = None

    def extended(self, v, u):
        """[v, u, s0, s1, 0] per circuit."""
        return np.concatenate([v, np.asarray(u, float).reshape(self.b, 1), self.c[:, :2], np.zeros((self.b, 1))], axis=1)

    def terminal(self, t, v, u):
        if t == "g":
            return np.zeros(self.b)
        if t == "u":
            return u
        if t in ("s0", "s1"):
            return self.c[:, int(t[1])]
        return v[:, t]

    def capacitor_currents(self, v, u, extended=None):
        now = (self.extended(v, u) if extended is None else extended) @ self.capacitor_rows.T
        if self.before is None:
            self.before = self.extended(self.previous, self.previous_input) @ self.capacitor_rows.T
        return np.where(self.no_capacitance, 0.0, self.g_capacitors * (now - self.before) - self.i)

    def plate_currents(self, v, u):
        """The plate current of each triode at v."""
        return [self.net.plate(*(self.terminal(t, v, u) for t in triode))[0] for triode in self.net.triodes]

    def linear_jacobian(self, admittance=None):
        """dF by the extended voltages of the resistors and capacitors: (B, nodes + 4, nodes + 4), the rows past the
        nodes zero."""
        g = self.g_capacitors
        if admittance:
            g = np.where(self.capacitances == 0, 0.0, admittance(self.capacitances))
        nodes = self.net.nodes
        r, c = self.resistor_rows, self.capacitor_rows
        stamp = np.einsum("ki,bk,kj->bij", r, self.g_resistors, r) + np.einsum("ki,bk,kj->bij", c, g, c)
        stamp[:, nodes:, :] = 0.0
        return -stamp

    def evaluate(self, v, u, admittance=None):
        """F and J at v; with admittance (a function of the capacitance) J uses it for the capacitors instead of
        the companion conductance, and the derivative by the input u is returned as well."""
        nodes = self.net.nodes
        if admittance is None and hasattr(self, "_jacobian"):
            linear = self._jacobian
        else:
            linear = self.linear_jacobian(admittance)
            if admittance is None:
                self._jacobian = linear
        extended = self.extended(v, u)
        resistor_currents = self.g_resistors * (extended @ self.resistor_rows.T)
        f_extended = -(resistor_currents @ self.resistor_rows
                       + self.capacitor_currents(v, u, extended) @ self.capacitor_rows)
        linear = linear.copy()
        # Both triodes' laws at once: (B, triodes) arrays of their grid, cathode and plate voltages.
        voltages = extended[:, self.all_terminals]
        vg, vk, vp = (np.ascontiguousarray(voltages[:, :, k]) for k in range(3))
        ig, gg, gk, gp = grid_law(vg, vk, vp)
        ip, pg, pk, pp = self.net.plate(vg, vk, vp)
        # The grid current flows from grid to cathode, the plate current from plate to cathode.
        currents = np.empty(vg.shape + (3,))
        currents[..., 0], currents[..., 1], currents[..., 2] = -ig, ig + ip, -ip
        derivatives = np.empty(vg.shape + (3, 3))
        derivatives[..., 0, 0], derivatives[..., 0, 1], derivatives[..., 0, 2] = -gg, -gk, -gp
        derivatives[..., 1, 0], derivatives[..., 1, 1], derivatives[..., 1, 2] = gg + pg, gk + pk, gp + pp
        derivatives[..., 2, 0], derivatives[..., 2, 1], derivatives[..., 2, 2] = -pg, -pk, -pp
        flat = linear.reshape(self.b, -1)
        for k, (terminals, entries) in enumerate(zip(self.triode_terminals, self.jacobian_entries)):
            f_extended[:, terminals] += currents[:, k]
            flat[:, entries] += derivatives[:, k].reshape(self.b, 9)
        f = f_extended[:, :nodes]
        jac = linear[:, :nodes, :nodes].copy()
        by_input = linear[:, :nodes, nodes].copy()
        return f, jac, by_input

    def solve(self, u, tolerance=1e-12, limit=100):
        """Full Newton from the extrapolated start to |step| <= tolerance; returns (v, iterations, converged)."""
        v = 2 * self.previous - self.older
        for iteration in range(1, limit + 1):
            f, jac, _ = self.evaluate(v, u)
            step = np.linalg.solve(jac, f[..., None])[..., 0]
            v = v - step
            if np.max(np.abs(step)) <= tolerance:
                return v, iteration, True
        return v, limit, False

    def commit(self, v, u):
        self.i = self.capacitor_currents(v, u)
        self.older = self.previous
        self.previous = v
        self.previous_input = np.asarray(u, float).copy()
        self.before = None


def admittance_at(frequency, rate):
    """The capacitor admittance of the trapezoidal rule at a frequency: 2 C fs j tan(pi f / fs)."""
    return lambda c: 2j * c * float(np.float32(rate)) * math.tan(math.pi * frequency / rate)


def write_wav(path, rate, x):
    scipy.io.wavfile.write(path, rate, np.asarray(x, dtype=np.float32))


def read_wav(path):
    _, y = scipy.io.wavfile.read(path)
    return y.astype(float)


def fit(x, frequency, rate):
    """Complex amplitude of the sinusoid at frequency in x (least squares with a constant)."""
    t = np.arange(len(x)) / rate
    basis = np.stack([np.cos(2 * np.pi * frequency * t), np.sin(2 * np.pi * frequency * t), np.ones_like(t)], axis=1)
    (a, b, _), *_ = np.linalg.lstsq(basis, x, rcond=None)
    return complex(a, -b)
