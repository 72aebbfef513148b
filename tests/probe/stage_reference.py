"""Device laws and helpers shared by the stage reference checks: the triode laws re-typed from their definitions
(the combined functions, as the stages call them), the closed-form grid solves, the named device sets, the spline
tables as scipy builds them and the DC blocker's gain."""
import math

from scipy.interpolate import CubicSpline
from scipy.optimize import brentq
from scipy.signal import freqz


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
for alias in ("mesaTripleCrown.compositeModel", "ampegSVT.compositeModel", "diezelVH4.compositeModel"):
    SETS[alias] = SETS["uberschall.compositeModel"]


def tube(name, vg, vk, vp):
    grid, gp, _, plate, pp = SETS[name][:5]
    return plate(pp, vg, vk, vp), grid(gp, vg, vk, vp)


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


def blocker_gain(c, rate):
    _, h = freqz([c, -c], [1, -c], worN=[10.0], fs=rate)
    return abs(h[0])
