"""The device current laws of the circuit library (probe law) against Python models typed from their formulas.

Usage: check_laws.py PROBE. For every law: the single functions and the combined function agree with the model to
rel 1e-12 on voltage grids that cross every branch (cut-off, knee, guard regions); the single derivatives agree with
central differences of the single current function (h = 1e-6 max(1, |V|)) to rel 1e-5 away from branch points; the
combined function agrees with the single functions wherever it adds no guard. The closed-form grid solves agree with
scipy.optimize.brentq on Vg - v + R Ig(Vg - Vk) = 0 to 1e-9 V. The models use the math module (the C library's
exp, log, pow), wrapped so that overflow gives inf and a pole gives inf or NaN as C does."""
import math
import os
import sys
import tempfile

from scipy.optimize import brentq

from probe_common import Checks, run_probe

probe = sys.argv[1]
checks = Checks("laws")
inf, nan = math.inf, math.nan


# --- C-like elementary functions -----------------------------------------------------------------------------------
def exp(x):
    try:
        return math.exp(x)
    except OverflowError:
        return inf


def log(x):
    if x != x or x > 0:
        return math.log(x)
    return -inf if x == 0 else nan


def pw(a, b):
    try:
        return math.pow(a, b)
    except OverflowError:
        return inf
    except ValueError:
        return inf if a == 0 else nan


def div(a, b):
    if b != 0 or a != a or b != b:
        return a / b if b != 0 else nan
    return nan if a == 0 else math.copysign(inf, a) * math.copysign(1.0, b)


def sqrt(x):
    return math.sqrt(x) if x >= 0 or x != x else nan


def sinh(x):
    try:
        return math.sinh(x)
    except OverflowError:
        return math.copysign(inf, x)


def cosh(x):
    try:
        return math.cosh(x)
    except OverflowError:
        return inf


ZERO = [0.0] * 8


# --- The laws: single(p, v) and combined(p, v) give [I, derivative by each terminal in the single functions' order];
# branch(p, v) names the formula that applies (central differences are taken only inside one branch) ----------------
def sym_diode_single(p, v):
    Is, k, G = p
    V = v[1] - v[0]
    d = 2 * (Is * k * cosh(k * V) + G)
    return [2 * (Is * sinh(k * V) + G * V), -d, d]


def sym_diode_combined(p, v):
    Is, k, G = p
    V = v[1] - v[0]
    e = exp(k * V)
    sh, ch = (e - div(1.0, e)) * 0.5, (e + div(1.0, e)) * 0.5
    d = 2 * (Is * k * ch + G)
    return [2 * (Is * sh + G * V), -d, d]


def asym_diode_single(p, v):
    Is, k, G = p
    V = v[1] - v[0]
    d = Is * k * (exp(k * V) + 0.5 * exp(-0.5 * k * V)) + 1.5 * G
    return [Is * (exp(k * V) - exp(-0.5 * k * V)) + 1.5 * G * V, -d, d]


def asym_diode_combined(p, v):
    Is, k, G = p
    V = v[1] - v[0]
    d = exp(0.5 * k * V)
    forward, reverse = d * d, div(1.0, d)
    slope = Is * k * (forward + 0.5 * reverse) + 1.5 * G
    return [Is * (forward - reverse) + 1.5 * G * V, -slope, slope]


def screen_single(p, v):
    mu, Ex, Kg2 = p
    vg, vk, vs, vp = v
    x = (vs - vk) / mu + (vg - vk)
    if x <= 0:
        return ZERO[:5]
    xe = pw(x, Ex)
    return [xe / Kg2, Ex * xe / (Kg2 * x), Ex * xe * (-1 / mu - 1) / (Kg2 * x), Ex * xe / (Kg2 * mu * x), 0.0]


def screen_branch(p, v):
    mu = p[0]
    return (v[2] - v[1]) / mu + (v[0] - v[1]) > 0


def pentode_plate_single(p, v):
    mu, Ex, Kg1, Kg2, Kp, Kvb, off = p
    vg, vk, vs, vp = v
    vsk, vpk, g = vs - vk, vp - vk, vg - vk + off
    e = exp(Kp * (1 / mu + div(g, vsk)))
    l = log(1 + e)
    e1 = vsk / Kp * l
    if e1 <= 0:
        return ZERO[:5]
    sigma = div(e, 1 + e)
    by_screen = l / Kp - div(sigma * g, vsk)
    a = math.atan(vpk / Kvb)
    ip = 2 * pw(e1, Ex) / Kg1 * a
    dp = 2 * pw(e1, Ex) / Kg1 * Kvb / (Kvb * Kvb + vpk * vpk)
    ds = 2 * Ex * pw(e1, Ex - 1) * by_screen * a / Kg1
    dg = 2 * Ex * pw(e1, Ex - 1) * sigma * a / Kg1
    return [ip, dg, -(dg + ds + dp), ds, dp]


def pentode_plate_branch(p, v):
    mu, Ex, Kg1, Kg2, Kp, Kvb, off = p
    vsk, g = v[2] - v[1], v[0] - v[1] + off
    x = Kp * (1 / mu + div(g, vsk))
    return (vsk > 0, x > -30)


def zoelzer(xi, Gg, C, Ig0, vgk):
    e = exp(C * vgk)
    l = log(1 + e)
    return Gg * pw(l / C, xi) + Ig0, xi * Gg * pw(C, 1 - xi) * pw(l, xi - 1) * div(e, 1 + e)


def pentode_grid_single(p, v):
    Gg, C, xi, Ig0 = p
    ig, d = zoelzer(xi, Gg, C, Ig0, v[0] - v[1])
    return [ig, d, -d, 0.0, 0.0]


def zoelzer_branch(C, vgk):
    return C * vgk > -18  # below, ln(1 + e) is quantised to the spacing of doubles near 1


def koren_triode_single(p, v):
    mu, Ex, Kg1, Kp, Kvb, off = p
    vg, vk, vp = v
    vpk, g = vp - vk, vg - vk + off
    root = sqrt(Kvb + vpk * vpk)
    e = exp(Kp * (1 / mu + g / root))
    l = log(1 + e)
    e1 = vpk / Kp * l
    if e1 <= 0:
        return ZERO[:4]
    r = 1 / root
    ip = 2 * pw(e1, Ex) / Kg1
    dg = 2 * Ex * pw(vpk / Kp, Ex) * Kp * pw(l, Ex - 1) * e * r / (Kg1 * (1 + e))
    dp = div(Ex * ip, vpk) - 2 * Ex * pw(vpk / Kp, Ex) * Kp * vpk * g * e * pw(l, Ex - 1) * r * r * r / (Kg1 * (1 + e))
    return [ip, dg, -(dg + dp), dp]


def koren_exponent(p, v):
    mu, Ex, Kg1, Kp, Kvb, off = p
    vpk, g = v[2] - v[1], v[0] - v[1] + off
    return Kp * (1 / mu + g / sqrt(Kvb + vpk * vpk))


def koren_guarded_exp(x):
    if x > 400:
        return 5.2214696897641443e173 * (x - 399)
    if x < -400:
        return 7.04551520987685e-175 / (-400 - x)
    return exp(x)


def koren_triode_combined(p, v):
    mu, Ex, Kg1, Kp, Kvb, off = p
    inv_mu, inv_kg1, inv_kp = 1 / mu, 1 / Kg1, 1 / Kp
    vg, vk, vp = v
    vpk, g = vp - vk, vg - vk + off
    r = 1 / sqrt(Kvb + vpk * vpk)
    e = koren_guarded_exp(Kp * (inv_mu + g * r))
    l = log(1 + e)
    e1 = vpk * inv_kp * l
    if e1 <= 0:
        return ZERO[:4]
    ip = 2 * pw(e1, Ex) * inv_kg1
    common = 2 * Ex * pw(vpk * inv_kp, Ex) * Kp * pw(l, Ex - 1) * e * inv_kg1 / (1 + e)
    dg = common * r
    dp = div(Ex * ip, vpk) - common * vpk * g * r * r * r
    return [ip, dg, -(dg + dp), dp]


def koren_triode_branch(p, v):
    return (v[2] - v[1] > 0, koren_exponent(p, v) > -30)


def vantor_single(p, v):
    mu, k1, knee, k0, off, q = p
    vg, vk, vp = v
    vgk, vpk = vg - vk, vp - vk
    E = vpk + mu * vgk + q * vgk * vgk + off
    if E <= 0:
        return ZERO[:4]
    m = k0 + k1 * vgk
    ip = m * pw(E, 1.5) * vpk / (knee + vpk)
    r = 1 / (knee + vpk)
    dg = vpk * r * (1.5 * m * sqrt(E) * (mu + 2 * q * vgk) + k1 * pw(E, 1.5))
    dp = r * (m * pw(E, 1.5) - ip) + 1.5 * vpk * r * m * sqrt(E)
    return [ip, dg, -(dg + dp), dp]


def vantor_combined(p, v):
    out = vantor_single(p, v)
    return ZERO[:4] if out[0] < 0 else out


def vantor_branch(p, v):
    mu, k1, knee, k0, off, q = p
    vgk, vpk = v[0] - v[1], v[2] - v[1]
    return vpk + mu * vgk + q * vgk * vgk + off > 0


def zoelzer_triode_single(p, v):
    xi, Gg, C, Ig0 = p
    ig, d = zoelzer(xi, Gg, C, Ig0, v[0] - v[1])
    return [ig, d, -d, 0.0]


def quadratic_single(p, v):
    a, b, c, knee = p
    slope, value = 2 * a * knee + b, a * knee * knee + b * knee + c
    x = v[0] - v[1]
    if x <= 0:
        return [c, 0.0, 0.0, 0.0]
    if x < knee:
        return [a * x * x + b * x + c, 2 * a * x + b, -(2 * a * x + b), 0.0]
    return [value + slope * (x - knee), slope, -slope, 0.0]


def quadratic_branch(p, v):
    x = v[0] - v[1]
    return 0 if x <= 0 else (1 if x < p[3] else 2)


def collector_single(p, v):
    Is, k, VA, bF, bR = p
    vb, ve, vc = v
    vbe, vbc = vb - ve, vb - vc
    ic = Is * ((exp(k * vbe) - exp(k * vbc)) * (1 - vbc / VA) - (exp(k * vbc) - 1) / bR)
    by_be = Is * k * exp(k * vbe) * (1 - vbc / VA)
    ebc = exp(k * vbc)
    by_bc = Is * (-k * ebc * (1 - vbc / VA) - (exp(k * vbe) - ebc) / VA - k * ebc / bR)
    return [ic, by_be + by_bc, -by_be, -by_bc]


def base_single(p, v):
    Is, k, bF, bR = p
    vb, ve, vc = v
    be, bc = Is * k * exp(k * (vb - ve)) / bF, Is * k * exp(k * (vb - vc)) / bR
    return [Is * ((exp(k * (vb - ve)) - 1) / bF + (exp(k * (vb - vc)) - 1) / bR), be + bc, -be, -bc]


def one_branch(p, v):
    return 0


# --- Grids ---------------------------------------------------------------------------------------------------------
def diode_grid():
    rows = []
    for vi in (0.0, 0.35):
        for i in range(-60, 61):
            rows.append([vi, vi + i * 0.05])
        for V in (-1e-7, 1e-7, 1e-3, -1e-3, 2.7, -4.5):
            rows.append([vi, vi + V])
    return rows


def pentode_grid():
    rows = []
    for vk in (0.0, 12.5):
        for vgk in (-80, -40, -25, -8, -1.5, 0, 0.4, 3, 12, 30):
            for vsk in (-10, 0.5, 5, 100, 250, 430):
                for vpk in (-10, 0, 2, 50, 300, 600):
                    rows.append([vk + vgk, vk, vk + vsk, vk + vpk])
    return rows


TRIODE_VGK = (-200, -120, -70, -60, -30, -5, -3.2, -3, -1.5, -0.5, -0.1, 0, 0.05, 0.3, 1, 2.5, 4.9, 5, 5.1, 7, 12,
              30, 55, 58, 65, 80)
TRIODE_VPK = (-20, -1, 0, 0.1, 1, 3.3, 10, 50, 120, 250, 400, 3000)


def triode_grid():
    return [[vk + vgk, vk, vk + vpk] for vk in (0.0, 1.7) for vgk in TRIODE_VGK for vpk in TRIODE_VPK]


def bjt_grid():
    rows = []
    for ve in (0.0, 0.6):
        for vbe in (-1.0, -0.3, 0.0, 0.2, 0.45, 0.6, 0.7, 0.78):
            for vce in (-0.5, 0.0, 0.05, 0.2, 1.0, 4.5, 9.0):
                rows.append([ve + vbe, ve, ve + vce])
    return rows


KOREN_TRIODE = [94.08, 1.4, 1770, 630, 216, 0.424]
VANTOR = [89.5544, 4.171717e-8, 4.2, 1.09433e-6, 50.5, 0.16]
ZOELZER_TRIODE = [1.156, 3.263e-4, 11.99, 0]
QUADRATIC = [2.152147111422227e-4, 0, 0, 5]
EL34_PLATE = [11, 1.35, 650, 4200, 60, 24, 0]
EL34_SCREEN = [11, 1.35, 4200]
PENTODE_GRID = [0.0003344575, 12.28975, 1.1849, 0]

# (name, parameters, single, combined (None: the single functions), branch, grid, guard (v -> True where the combined
# function adds a guard the single functions lack))
LAWS = [
    ("ShockleySymmetricAntiparallelDiodesCurrentModel", [2.228224e-8, 17.691988579516337, 1.92e-7], sym_diode_single,
     sym_diode_combined, one_branch, diode_grid, None),
    ("ShockleySymmetricAntiparallelDiodesCurrentModel", [2.6562499999999995e-16, 16.099709607359866, 1.92e-7],
     sym_diode_single, sym_diode_combined, one_branch, diode_grid, None),
    ("ShockleyAsymmetricAntiparallelDiodesCurrentModel", [2.228224e-8, 11.794659053010891, 1.92e-7],
     asym_diode_single, asym_diode_combined, one_branch, diode_grid, None),
    ("KorenPentodeScreenCurrentModel", EL34_SCREEN, screen_single, None, screen_branch, pentode_grid, None),
    ("KorenPentodeScreenCurrentModel", [21.29, 1.24, 4500], screen_single, None, screen_branch, pentode_grid, None),
    ("KorenPentodePlateCurrentModel", EL34_PLATE, pentode_plate_single, None, pentode_plate_branch, pentode_grid,
     None),
    ("KorenPentodePlateCurrentModel", [12.49, 1.487, 1058.5, 4500, 56.64, 19.4, 0.35], pentode_plate_single, None,
     pentode_plate_branch, pentode_grid, None),
    ("ZoelzerPentodeGridCurrentModel", PENTODE_GRID, pentode_grid_single, None,
     lambda p, v: zoelzer_branch(p[1], v[0] - v[1]), pentode_grid, None),
    ("KorenTriodePlateCurrentModel", KOREN_TRIODE, koren_triode_single, koren_triode_combined, koren_triode_branch,
     triode_grid, lambda p, v: abs(koren_exponent(p, v)) > 400),
    ("VantorTriodePlateCurrentModel", VANTOR, vantor_single, vantor_combined, vantor_branch, triode_grid,
     lambda p, v: vantor_single(p, v)[0] < 0),
    ("VantorTriodePlateCurrentModel", [110, 4.171717e-8, 4.2, 1.09433e-6, 50.5, 0.16], vantor_single, vantor_combined,
     vantor_branch, triode_grid, lambda p, v: vantor_single(p, v)[0] < 0),
    ("ZoelzerTriodeGridCurrentModel", ZOELZER_TRIODE, zoelzer_triode_single, None,
     lambda p, v: zoelzer_branch(p[2], v[0] - v[1]), triode_grid, None),
    ("QuadraticToLinearTriodeGridCurrentModel", QUADRATIC, quadratic_single, None, quadratic_branch, triode_grid,
     None),
    ("QuadraticToLinearTriodeGridCurrentModel", [3e-4, 2e-5, 1e-6, 3], quadratic_single, None, quadratic_branch,
     triode_grid, None),
    ("EbersMollBJTCollectorCurrentModel", [9.654e-6, 16.666666666666664, 114.24, 217.8, 80.64], collector_single,
     None, one_branch, bjt_grid, None),
    ("EbersMollBJTBaseCurrentModel", [2.04e-15, 38.759689922480618, 400, 3.377], base_single, None, one_branch,
     bjt_grid, None),
]


# --- Comparisons ---------------------------------------------------------------------------------------------------
def same(actual, expected, rel, floor=0.0):
    """Equal non-finite classes, or |a - e| <= rel max(|a|, |e|) + floor."""
    if not math.isfinite(expected) or not math.isfinite(actual):
        return (actual != actual and expected != expected) or actual == expected
    return abs(actual - expected) <= rel * max(abs(actual), abs(expected)) + floor


def column_peaks(rows):
    peaks = [0.0] * len(rows[0])
    for row in rows:
        for i, x in enumerate(row):
            if math.isfinite(x):
                peaks[i] = max(peaks[i], abs(x))
    return peaks


folder = tempfile.mkdtemp()


def write_rows(name, rows):
    path = os.path.join(folder, name)
    with open(path, "w") as f:
        for row in rows:
            f.write(",".join(repr(float(x)) for x in row) + "\n")
    return path


def steps(v):
    return [1e-6 * max(1.0, abs(x)) for x in v]


for index, (name, p, single, combined, branch, grid, guard) in enumerate(LAWS):
    label = f"{name} {p}"
    points = grid()
    width = len(points[0])
    # Each point, then for every terminal the point moved down and up by h.
    rows = []
    for v in points:
        rows.append(v)
        for j, h in enumerate(steps(v)):
            rows.append(v[:j] + [v[j] - h] + v[j + 1:])
            rows.append(v[:j] + [v[j] + h] + v[j + 1:])
    result = run_probe(probe, "law", name, ",".join(repr(float(x)) for x in p), "--grid",
                       write_rows(f"grid{index}.csv", rows))
    checks.expect(result["terminals"].count(",") == width - 1, f"{label}: terminals {result['terminals']}")
    s_out, c_out = result["single"], result["combined"]
    stride = 1 + 2 * width
    s_peaks = column_peaks([s_out[i * stride] for i in range(len(points))])
    differences = [0] * width

    for i, v in enumerate(points):
        s, c = s_out[i * stride], c_out[i * stride]
        expected = single(p, v)
        for k in range(width + 1):
            checks.expect(same(s[k], expected[k], 1e-12),
                          f"{label} single output {k} at {v}: {s[k]!r}, model {expected[k]!r}")
        expected_c = (combined or single)(p, v)
        for k in range(width + 1):
            checks.expect(same(c[k], expected_c[k], 1e-12),
                          f"{label} combined output {k} at {v}: {c[k]!r}, model {expected_c[k]!r}")
        if guard is None or not guard(p, v):
            for k in range(width + 1):
                checks.expect(same(c[k], s[k], 1e-10, 1e-13 * s_peaks[k]),
                              f"{label}: combined {c[k]!r} and single {s[k]!r} differ at {v} (output {k})")

        # Central differences of the single current function, inside one branch.
        if not all(math.isfinite(x) for x in s) or s[0] == 0.0:
            continue
        for j, h in enumerate(steps(v)):
            down, up = rows[i * stride + 1 + 2 * j], rows[i * stride + 2 + 2 * j]
            if not (branch(p, down) == branch(p, v) == branch(p, up)):
                continue
            i_down, i_up = s_out[i * stride + 1 + 2 * j][0], s_out[i * stride + 2 + 2 * j][0]
            fd = (i_up - i_down) / (up[j] - down[j])
            # The difference quotient carries the rounding of the two currents it subtracts.
            noise = 4 * 2.2e-16 * max(abs(i_up), abs(i_down)) / (up[j] - down[j])
            differences[j] += 1
            checks.expect(same(s[1 + j], fd, 1e-5, 1e-9 * s_peaks[1 + j] + noise),
                          f"{label}: derivative by {j} at {v} is {s[1 + j]!r}, central difference {fd!r}")

    # Enough conducting points away from the branch points for the differences to mean something.
    checks.expect(min(differences) >= 40, f"{label}: only {differences} central differences taken")

# --- Closed-form grid solves against brentq ------------------------------------------------------------------------
def zoelzer_fixed(x):
    return 7.693e-6 * x * x + 3.88e-4 * x if x >= 0 else 0.0


def quadratic_law(p):
    return lambda x: quadratic_single(p, [x, 0.0, 0.0])[0]


DIRECT = [("ZoelzerTriodeGridCurrentModel", ZOELZER_TRIODE, zoelzer_fixed),
          ("ZoelzerTriodeGridCurrentModel", [1.3, 1e-3, 5.0, 1e-6], zoelzer_fixed),  # the record is not used
          ("QuadraticToLinearTriodeGridCurrentModel", QUADRATIC, quadratic_law(QUADRATIC)),
          ("QuadraticToLinearTriodeGridCurrentModel", [3e-4, 2e-5, 1e-6, 3], quadratic_law([3e-4, 2e-5, 1e-6, 3]))]

for index, (name, p, law) in enumerate(DIRECT):
    cases = []
    for vk in (0.0, 1.25, 150.0):
        for r in (1e3, 68e3, 1e6):
            for i in range(0, 821):
                cases.append([vk - 10 + i * 0.5, vk, r])
            for x0 in (-1e-9, 0.0, 1e-9, 1e-6, 0.551, 5.0, 5.0 + r * 5.380367778555568e-3):
                cases.append([vk + x0, vk, r])
    result = run_probe(probe, "law", name, ",".join(repr(float(x)) for x in p), "--direct",
                       write_rows(f"direct{index}.csv", cases))
    for (v, vk, r), (vg, current) in zip(cases, result["direct"]):
        label = f"{name} {p} direct v={v!r} Vk={vk} R={r:g}"
        if name.startswith("Zoelzer") and v < vk:
            checks.expect(vg == v and current == 0.0, f"{label}: {vg!r}, {current!r} (v < Vk keeps v, returns 0)")
            continue
        f = lambda g: g - v + r * law(g - vk)
        lower = min(v, vk) - 1.0 - r * abs(law(-1.0))
        root = brentq(f, lower, max(v, vk) + 1.0, xtol=1e-13, maxiter=500)
        checks.expect(abs(vg - root) <= 1e-9, f"{label}: grid {vg!r}, brentq {root!r}")
        checks.expect(abs(current - (v - vg) / r) <= 1e-15 + 1e-12 * abs(current), f"{label}: current {current!r}")
        if v == vk and name.startswith("Zoelzer"):
            checks.expect(vg == vk and current == 0.0, f"{label}: v = Vk gives {vg!r}, {current!r}")

checks.exit()
