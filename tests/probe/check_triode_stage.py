"""The triode stages (probe triode-stage) against scipy: operating points and load-line tables against
scipy.optimize.root on the stages' residuals with the device laws re-typed here, the per-sample step of the table
stages against a reference built on scipy's natural cubic spline and brentq, the full-Newton stage against a
trapezoidal reference solved with scipy.optimize.root per sample, and the DC blocker against scipy.signal.freqz.

Usage: check_triode_stage.py PROBE."""
import json
import math
import os
import sys
import tempfile

import numpy as np
import scipy.io.wavfile
from scipy.interpolate import CubicSpline
from scipy.optimize import brentq, root
from scipy.signal import freqz

from probe_common import Checks, run_probe

probe = sys.argv[1]
checks = Checks("triode_stage")


# --- Device laws as the stages call them (the combined functions) ------------------------------------------------
def koren_plate(p, vg, vk, vp):
    mu, ex, kg1, kp, kvb, off = p
    vpk, g = vp - vk, vg - vk + off
    r = 1 / math.sqrt(kvb + vpk * vpk)
    x = kp * (1 / mu + g * r)
    if x > 400:
        e = 5.2214696897641443e173 * (x - 399)
    elif x < -400:
        e = 7.04551520987685e-175 / (-400 - x)
    else:
        e = math.exp(x)
    lg = math.log(1 + e)
    e1 = vpk / kp * lg
    if e1 <= 0:
        return 0.0, 0.0, 0.0, 0.0
    ip = 2 * e1 ** ex / kg1
    common = 2 * ex * (vpk / kp) ** ex * kp * lg ** (ex - 1) * e / kg1 / (1 + e)
    by_vg = common * r
    by_vp = ex * ip / vpk - common * vpk * g * r ** 3
    return ip, by_vg, -(by_vg + by_vp), by_vp


def vantor_plate(p, vg, vk, vp):
    mu, k1, knee, k0, off, q = p
    vgk, vpk = vg - vk, vp - vk
    e = vpk + mu * vgk + q * vgk * vgk + off
    if e <= 0:
        return 0.0, 0.0, 0.0, 0.0
    m = k0 + k1 * vgk
    r = 1 / (knee + vpk)
    ip = m * e ** 1.5 * vpk * r
    if ip < 0:
        return 0.0, 0.0, 0.0, 0.0
    by_vg = vpk * r * (1.5 * m * math.sqrt(e) * (mu + 2 * q * vgk) + k1 * e ** 1.5)
    by_vp = r * (m * e ** 1.5 - ip) + 1.5 * vpk * r * m * math.sqrt(e)
    return ip, by_vg, -(by_vg + by_vp), by_vp


def zoelzer_grid(p, vg, vk, vp):
    xi, gg, c, ig0 = p
    e = math.exp(c * (vg - vk))
    lg = math.log(1 + e)
    slope = xi * gg * c ** (1 - xi) * lg ** (xi - 1) * e / (1 + e) if lg > 0 else 0.0
    return gg * (lg / c) ** xi + ig0, slope, -slope, 0.0


def quadratic_grid(p, vg, vk, vp):
    a, b, c, knee = p
    x = vg - vk
    if x <= 0:
        return c, 0.0, 0.0, 0.0
    if x < knee:
        return a * x * x + b * x + c, 2 * a * x + b, -(2 * a * x + b), 0.0
    slope = 2 * a * knee + b
    return a * knee * knee + b * knee + c + slope * (x - knee), slope, -slope, 0.0


def zoelzer_direct(v, vk, r):
    """The closed-form grid node of the Zoelzer model: its fixed law 7.693e-6 x^2 + 3.88e-4 x for x = Vg - Vk >= 0."""
    if vk > v:
        return v, 0.0
    f = lambda vg: vg - v + r * (7.693e-6 * (vg - vk) ** 2 + 3.88e-4 * (vg - vk))
    vg = vk if f(vk) >= 0 else brentq(f, vk, v, xtol=1e-15, rtol=1e-15)
    return vg, (v - vg) / r


def quadratic_direct(p, v, vk, r):
    f = lambda vg: vg - v + r * quadratic_grid(p, vg, vk, 0.0)[0]
    low, high = v - 1.0, v + 1.0
    while f(low) > 0:
        low -= 2 * (v - low) + 1
    while f(high) < 0:
        high += 2 * (high - v) + 1
    vg = brentq(f, low, high, xtol=1e-15, rtol=1e-15)
    return vg, (v - vg) / r


KOREN = [94.08, 1.4, 1770, 630, 216, 0.424]
VANTOR = [89.5544, 4.171717e-8, 4.2, 1.09433e-6, 50.5, 0.16]
ZOELZER = [1.156, 0.0003263, 11.99, 0]
QUADRATIC = [0.0002152147111422227, 0, 0, 5]
TUBE = (62500, 2.3e-12, 2.4e-12, 9e-13)
TUBE_NO_CI = (62500, 1e-15, 1e-15, 1e-15)
# name: (grid law, grid parameters, direct solve, plate law, plate parameters, rp, Cgk, Cgp, Cpk)
SETS = {
    "uberschall.compositeModel": (zoelzer_grid, ZOELZER, lambda v, vk, r: zoelzer_direct(v, vk, r), koren_plate,
                                  KOREN) + TUBE,
    "peavey5150II.compositeModel": (quadratic_grid, QUADRATIC, lambda v, vk, r: quadratic_direct(QUADRATIC, v, vk, r),
                                    koren_plate, KOREN) + TUBE,
    "peavey5150II.hdModelNoCi": (quadratic_grid, QUADRATIC, lambda v, vk, r: quadratic_direct(QUADRATIC, v, vk, r),
                                 vantor_plate, VANTOR) + TUBE_NO_CI,
}


def tube(name, vg, vk, vp):
    grid, gp, _, plate, pp = SETS[name][:5]
    return plate(pp, vg, vk, vp), grid(gp, vg, vk, vp)


# --- The residuals of the operating points, in (Vg, Vk, Vp) ------------------------------------------------------
def operating_point(name, comp, vin, start, ac, idle=None):
    bp, rg, rp, rk, rlp, rlk = comp[:6]

    def f(x):
        vg, vk, vp = x
        (ip, pg, pk, pp), (ig, gg, gk, gpp) = tube(name, vg, vk, vp)
        res = [(vin - vg) / rg - ig, (bp - vp) / rp - ip, vk / rk - ip - ig]
        jac = [[-1 / rg - gg, -gk, -gpp], [-pg, -pk, -1 / rp - pp], [-pg - gg, 1 / rk - pk - gk, -pp - gpp]]
        if ac:
            res[1] -= (vp - idle[2]) / rlp
            jac[1][2] -= 1 / rlp
            res[2] += (vk - idle[1]) / rlk
            jac[2][1] += 1 / rlk
        return np.array(res), np.array(jac)

    sol = root(f, start, jac=True, method="hybr", options={"xtol": 1e-15})
    return sol.x, np.max(np.abs(f(sol.x)[0]))


def load_line_point(name, comp, idle, vgk, start):
    bp, rg, rp, rk, rlp = comp[:5]

    def f(x):
        vg, vk, vp = x
        (ip, pg, pk, pp), (ig, gg, gk, gpp) = tube(name, vg, vk, vp)
        res = [vg - vk - vgk, vk / rk - ip - ig, (bp - vp) / rp - ip - (vp - idle[2]) / rlp]
        jac = [[1, -1, 0], [-pg - gg, 1 / rk - pk - gk, -pp - gpp], [-pg, -pk, -1 / rp - pp - 1 / rlp]]
        return np.array(res), np.array(jac)

    sol = root(f, start, jac=True, method="hybr", options={"xtol": 1e-15})
    return sol.x, np.max(np.abs(f(sol.x)[0]))


def stage_json(**fields):
    return json.dumps(fields)


def table_stage(name, comp, rate, ck, half=None, **extra):
    fields = dict(stage="half" if half else "fully", deviceSet=name, components=list(comp), rate=rate,
                  cathodeCapacitance=ck, **extra)
    if half:
        fields.update(bypassedResistance=half[0], unbypassedResistance=half[1])
    return run_probe(probe, "triode-stage", json.dumps(fields))


# --- The stages of the checks --------------------------------------------------------------------------------------
UBERSCHALL_1 = [309, 73000, 180000, 1800, 500000, 1e12, 2.2e-11, 2.2e-8, 0]
PEAVEY_1 = [340, 83000, 210000, 1820, 500000, 1e12, 0, 1e-6, 0]
rp_tube = 62500
zo1 = rp_tube * 180000 / (rp_tube + 180000)
zo3 = rp_tube * 100000 / (rp_tube + 100000)
UBERSCHALL_3 = [309, zo1 + 68000, 100000, 2400, 274513.2743362832, 1e12, 0, 2.2e-8, 0]
UBERSCHALL_4 = [309, zo3, 100000, 3000, 470000, 1e12, 0, 2.2e-8, 0]
STAGES = [  # (label, device set, components, Ck, (Rkb, Rku) or None)
    ("Uberschall stage 1", "uberschall.compositeModel", UBERSCHALL_1, 4.7e-6, None),
    ("5150II twin of stage 1", "peavey5150II.compositeModel", PEAVEY_1, 1e-6, None),
    ("Uberschall stage 3", "uberschall.compositeModel", UBERSCHALL_3, 4.7e-7, None),
    ("Uberschall stage 4", "uberschall.compositeModel", UBERSCHALL_4, 2.2e-6, (1500.0, 1500.0)),
]


def check_operating_points(label, name, comp, ck, half):
    result = table_stage(name, comp, 48000, ck, half, tables=True)
    bp, rg, rp, rk, rlp, rlk, cx = comp[:7]
    idle, residual = operating_point(name, comp, 0.0, [0.0, (bp - bp / 2) / rp * rk, bp / 2], False)
    checks.expect(residual < 1e-12, f"{label}: scipy idle residual {residual}")
    cut_dc, _ = operating_point(name, comp, -1e6, [-1e6, 0.0, bp], False)
    cut_ac, _ = operating_point(name, comp, -1e6, [-1e6, 0.0, bp], True, idle)
    for key, expected in (("idle", idle), ("dcCutOff", cut_dc), ("acCutOff", cut_ac)):
        got = result[key]
        diff = max(abs(got[i] - expected[i]) for i in range(3))
        checks.expect(diff <= 1e-6, f"{label}: {key} {got[:3]} against scipy {list(expected)} ({diff})")

    got_idle = result["idle"]
    ip_idle = (bp - got_idle[2]) / rp
    checks.expect(abs(got_idle[3] - ip_idle) <= 1e-15 and abs(got_idle[4] - (got_idle[1] / rk - ip_idle)) <= 1e-15,
                  f"{label}: idle currents {got_idle[3:]}")
    checks.expect(result["current"] == got_idle, f"{label}: current status {result['current']}")
    checks.expect(result["dcCutOff"][3:] == [0, 0] and result["acCutOff"][3:] == [0, 0], f"{label}: cut-off currents")

    vpk_idle = idle[2] - idle[1]
    b = ip_idle / (vpk_idle - (cut_dc[2] - cut_dc[1]))
    a = ip_idle / (vpk_idle - (cut_ac[2] - cut_ac[1]))
    checks.expect(abs(result["dcSlope"] / b - 1) < 1e-7 and abs(result["acSlope"] / a - 1) < 1e-7,
                  f"{label}: slopes {result['dcSlope']}, {result['acSlope']} against {b}, {a}")
    checks.expect(abs(result["acCutOffVpk"] - (cut_ac[2] - cut_ac[1])) < 1e-6, f"{label}: AC cut-off Vpk")

    mu = KOREN[0]
    rpt, cgk, cgp = SETS[name][5:8]
    if half:
        rku = half[1]
        gain = mu * rp / (rpt + rp + (mu + 1) * rku)
        zout = rp * (rpt + (mu + 1) * rku) / (rpt + (mu + 1) * rku + rp)
    else:
        gain = mu * rp / (rpt + rp)
        zout = rpt * rp / (rpt + rp)
    cin = cgk + (1 + gain) * (cgp + cx)
    for key, expected in (("gain", gain), ("outputImpedance", zout), ("inputCapacitance", cin),
                          ("outputScale", (zout + rlp) / rlp)):
        checks.expect(abs(result[key] / expected - 1) < 1e-13, f"{label}: {key} {result[key]} against {expected}")
    return result, idle


def check_tables(label, name, comp, result, idle):
    bp, rg, rp, rk, rlp = comp[:5]
    t = result["tables"]
    x, vp, ip = t["x"], t["plateVoltage"], t["plateCurrent"]
    checks.expect(len(x) > 100 and t["plateCurrentX"] == x, f"{label}: table of {len(x)} points")
    # The abscissae are accumulated by repeated addition of 0.1.
    accumulated = [x[0]]
    for _ in range(len(x) - 1):
        accumulated.append(accumulated[-1] + 0.1)
    checks.expect(accumulated == x, f"{label}: abscissae not accumulated from {x[0]}")
    # scipy walks the load line itself, each point from its own previous solution, starting in cut-off.
    solved = [x[0], 0.0, result["acCutOff"][2]]
    for i in range(len(x)):
        solved, residual = load_line_point(name, comp, idle, x[i], solved)
        if i % 50:
            continue
        checks.expect(residual < 1e-9 and abs(solved[2] - vp[i]) <= 1e-6,
                      f"{label}: table point {i} at {x[i]}: Vp {vp[i]} against scipy {solved[2]} ({residual})")
        expected_ip = (bp - solved[2]) / rp - (solved[2] - idle[2]) / rlp
        checks.expect(abs(ip[i] - expected_ip) <= 1e-6 / rp, f"{label}: table point {i}: Ip {ip[i]}")
    # The plate voltage falls along the load line until grid current lifts the cathode (and the plate with it).
    lowest = int(np.argmin(vp))
    checks.expect(all(vp[i + 1] <= vp[i] for i in range(lowest)), f"{label}: plate voltage not decreasing")
    checks.expect(x[lowest] > 2.0, f"{label}: plate voltage lowest at {x[lowest]} V")


def natural_table(x, y):
    """The table as scipy builds it: natural cubic spline inside, the end chords outside."""
    spline = CubicSpline(x, y, bc_type="natural")
    low = ((y[1] - y[0]) / (x[1] - x[0]), x[0], y[0])
    high = ((y[-1] - y[-2]) / (x[-1] - x[-2]), x[-1], y[-1])

    def lookup(q):
        if q <= x[0]:
            return y[0] + low[0] * (q - x[0])
        if q >= x[-1]:
            return y[-1] + high[0] * (q - x[-1])
        return float(spline(q))

    return lookup


def check_process(label, name, comp, ck, half, result):
    """The per-sample step on sines with grid current and beyond the swept range, against the reference."""
    bp, rg, rp, rk, rlp = comp[:5]
    rate = 48000.0
    t = result["tables"]
    table = natural_table(np.array(t["x"]), np.array(t["plateCurrent"]))
    idle = result["idle"]
    a_inv, vpk_ac, scale = 1 / result["acSlope"], result["acCutOffVpk"], result["outputScale"]
    c = result["blocker"][0]
    direct = SETS[name][2]
    n = 2400
    time = np.arange(n) / rate
    signal = list(0.5 * np.sin(2 * np.pi * 1000 * time[:800])) + list(30 * np.sin(2 * np.pi * 200 * time[800:2000]))
    signal += [-200.0] * 10 + [-1e4] * 5 + list(np.zeros(n - len(signal) - 15))
    run = table_stage(name, comp, rate, ck, half, input=signal, trace=True)
    vk, x1, y1 = idle[1], idle[2], 0.0
    worst = 0.0
    beyond = 0
    for i, v in enumerate(signal):
        vg, ig = direct(v, vk, rg)
        q = vg - vk
        beyond += q < t["x"][0]
        ipv = table(q)
        if half:
            vk_new = vk + (1 / rate) * (1 / ck) * ((ig + ipv) * (1 + half[1] / half[0]) - vk / half[0])
        else:
            vk_new = vk + (1 / rate) * (1 / ck) * (ig + ipv - vk / rk)
        vk = vk_new
        vpv = ipv * a_inv + vpk_ac + vk
        y = c * (vpv - x1 + y1)
        x1, y1 = vpv, y
        worst = max(worst, abs(run["output"][i] - y * scale) / max(1.0, abs(y * scale)))
    checks.expect(beyond >= 15, f"{label}: only {beyond} samples beyond the table")
    checks.expect(worst <= 1e-9, f"{label}: process differs from the reference by {worst} (relative)")


for label, name, comp, ck, half in STAGES:
    result, idle = check_operating_points(label, name, comp, ck, half)
    check_tables(label, name, comp, result, idle)
    check_process(label, name, comp, ck, half, result)

# --- The DC blocker: a 10 Hz corner after construction and after every rate change --------------------------------
RATES = [22050, 44100, 48000, 96000, 192000, 384000]


def blocker_gain(c, rate):
    _, h = freqz([c, -c], [1, -c], worN=[10.0], fs=rate)
    return abs(h[0])


for rate in RATES:
    result = table_stage("uberschall.compositeModel", UBERSCHALL_1, rate, 4.7e-6, setRates=RATES)
    c, corner, blocker_rate, x1, y1 = result["blocker"]
    checks.expect(corner == 10 and blocker_rate == rate and x1 == result["idle"][2] and y1 == 0,
                  f"{rate} Hz: blocker {result['blocker']}")
    checks.expect(abs(blocker_gain(c, rate) * math.sqrt(2) - 1) <= 0.01, f"{rate} Hz: |H(10 Hz)| after construction")
    for new_rate, stored, period, c2, corner2, blocker_rate2 in result["rateChanges"]:
        checks.expect(stored == new_rate and period == 1 / new_rate and corner2 == 10 and blocker_rate2 == new_rate,
                      f"{rate} -> {new_rate} Hz: {stored}, {period}, {corner2}")
        checks.expect(abs(blocker_gain(c2, new_rate) * math.sqrt(2) - 1) <= 0.01,
                      f"{rate} -> {new_rate} Hz: |H(10 Hz)| = {blocker_gain(c2, new_rate)}")

# --- The full-Newton stage against a trapezoidal reference --------------------------------------------------------
PUBLISHED_IDLE_1 = [-2.1610607560241108e-19, 169.52678119765918, 1.4774345629585617, -1.346950705048084e-09]


def trapezoidal_reference(name, comp, ck, cc, rate, start, signal):
    """scipy.optimize.root per sample on the node equations in (Vg, Vp, Vk, Vo), companions G = 2 fs C, from the
    linear extrapolation of the last two solutions."""
    bp, rg, rp, rk, rl = comp[:5]
    cgp = SETS[name][7]
    ggp, gk, gc = 2 * rate * cgp, 2 * rate * ck, 2 * rate * cc
    last, before = np.array(start), np.array(start)
    hgp = hk = hc = 0.0
    nodes, output = [], []
    for v in signal:
        def f(x):
            vg, vp, vk, vo = x
            (ip, pg, pk, pp), (ig, gg, gkk, gpp) = tube(name, vg, vk, vp)
            igp = ggp * ((vg - last[0]) - (vp - last[1])) - hgp
            ik = gk * (vk - last[2]) - hk
            ic = gc * ((vp - last[1]) - (vo - last[3])) - hc
            res = [(v - vg) / rg - ig - igp, (bp - vp) / rp - ip + igp - ic, ik + vk / rk - ip - ig, ic - vo / rl]
            jac = [[-1 / rg - gg - ggp, -gpp + ggp, -gkk, 0], [-pg + ggp, -1 / rp - pp - ggp - gc, -pk, gc],
                   [-pg - gg, -pp - gpp, gk + 1 / rk - pk - gkk, 0], [0, gc, 0, -gc - 1 / rl]]
            return np.array(res), np.array(jac)

        sol = root(f, 2 * last - before, jac=True, method="hybr", options={"xtol": 1e-15})
        x = sol.x
        hgp = ggp * ((x[0] - last[0]) - (x[1] - last[1])) - hgp
        hk = gk * (x[2] - last[2]) - hk
        hc = gc * ((x[1] - last[1]) - (x[3] - last[3])) - hc
        before, last = last, x
        nodes.append(list(x))
    return nodes


for amplitude in (0.01, 5.0):
    rate = 48000
    n = int(0.02 * rate)
    signal = list(amplitude * np.sin(2 * np.pi * 1000 * np.arange(n) / rate))
    result = run_probe(probe, "triode-stage", stage_json(stage="hd", deviceSet="peavey5150II.hdModelNoCi",
                                                         components=PEAVEY_1, rate=rate, cathodeCapacitance=1e-6,
                                                         couplingCapacitance=1e-6, initial=PUBLISHED_IDLE_1,
                                                         input=signal, trace=True))
    reference = trapezoidal_reference("peavey5150II.hdModelNoCi", PEAVEY_1, 1e-6, 1e-6, rate, PUBLISHED_IDLE_1,
                                      signal)
    worst = max(abs(a - b) for got, ref in zip(result["trace"], reference) for a, b in zip(got, ref))
    checks.expect(worst <= 1e-6, f"full-Newton stage, {amplitude} V sine: nodes differ from the reference by {worst}")
    scale = result["outputScale"]
    worst_out = max(abs(o - scale * ref[3]) for o, ref in zip(result["output"], reference))
    checks.expect(worst_out <= 1e-6 * scale, f"full-Newton stage, {amplitude} V: output differs by {worst_out}")
    solves, iterations, worst_iterations = result["iterations"]
    checks.expect(solves == n and 1 <= worst_iterations < 100, f"{amplitude} V: iterations {result['iterations']}")
    rpt = 62500
    zout = rpt * PEAVEY_1[2] / (rpt + PEAVEY_1[2])
    checks.expect(result["outputImpedance"] == zout and abs(scale - (zout + PEAVEY_1[4]) / PEAVEY_1[4]) < 1e-15,
                  f"full-Newton stage: Zout {result['outputImpedance']}, scale {scale}")

# --- A WAV file goes through the same process, channel by channel -------------------------------------------------
with tempfile.TemporaryDirectory() as folder:
    rng = np.random.default_rng(31)
    stereo = (0.8 * rng.uniform(-1, 1, (3000, 2))).astype(np.float32)
    scipy.io.wavfile.write(os.path.join(folder, "in.wav"), 48000, stereo)
    for kind in ("fully", "hd"):
        fields = dict(stage=kind, components=PEAVEY_1, rate=48000, cathodeCapacitance=1e-6, volts=4.0,
                      wavIn=os.path.join(folder, "in.wav"), wavOut=os.path.join(folder, "out.wav"))
        fields.update(deviceSet="peavey5150II.compositeModel" if kind == "fully" else "peavey5150II.hdModelNoCi")
        if kind == "hd":
            fields.update(couplingCapacitance=1e-6)
        wav = run_probe(probe, "triode-stage", json.dumps(fields))
        checks.expect(wav["wavFrames"] == 3000 and wav["wavChannels"] == 2, f"{kind}: WAV {wav}")
        _, out = scipy.io.wavfile.read(os.path.join(folder, "out.wav"))
        for channel in range(2):
            fields.pop("wavIn", None)
            fields.pop("wavOut", None)
            direct = run_probe(probe, "triode-stage",
                               json.dumps(dict(fields, input=[4.0 * float(s) for s in stereo[:, channel]])))
            same = np.array_equal(out[:, channel], np.array(direct["output"], dtype=np.float32))
            checks.expect(same, f"{kind}: WAV channel {channel} differs from the same samples given as input")

# --- Refusals -----------------------------------------------------------------------------------------------------
for fields, message in ((dict(stage="fully", deviceSet="nope", components=UBERSCHALL_1, rate=48000,
                              cathodeCapacitance=1e-6), "unknown device set"),
                        (dict(stage="fully", deviceSet="uberschall.compositeModel", components=[1, 2], rate=48000,
                              cathodeCapacitance=1e-6), "nine numbers"),
                        (dict(stage="odd", deviceSet="uberschall.compositeModel", components=UBERSCHALL_1, rate=48000),
                         "must be fully, half or hd"),
                        (dict(stage="fully", deviceSet="uberschall.compositeModel", components=UBERSCHALL_1, rate=0,
                              cathodeCapacitance=1e-6), "must be positive")):
    completed = run_probe(probe, "triode-stage", json.dumps(fields), expect_ok=False)
    checks.expect(completed.returncode == 2 and message in completed.stderr, f"{fields}: {completed.stderr!r}")

checks.exit()
