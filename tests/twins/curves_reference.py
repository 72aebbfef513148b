"""A single-precision model of the scale curves, written from their formulas, for the curve tests.

Prints one line per case: type factor break x curve(x) reverse(x) reverse(curve(x)) tolerance,
where tolerance bounds |reverse(curve(x)) - x| for types 1 to 6: a few float epsilons times the
steepest slope of the reverse curve. Types 7 and others have no inverse (tolerance -1)."""
import numpy as np

F = np.float32
HALF, ONE, TWO = F(0.5), F(1), F(2)
EPS = float(np.finfo(np.float32).eps)


def t1(x, f):
    return x / (f - (f - ONE) * x)


def t2(x, f):
    return x * f / ((f - ONE) * x + ONE)


def h_of(f):
    return HALF if f >= ONE else f


def degenerate(h, b):
    return b == 0 or b == 1 or h == 0 or h == 1


def seg(x, f, b):  # through (h, b)
    h = h_of(f)
    if degenerate(h, b):
        return x
    return x * b / h if x <= h else (x - h) * (b - ONE) / (h - ONE) + b


def seg_inv(x, f, b):  # through (b, h)
    h = h_of(f)
    if degenerate(h, b):
        return x
    return h * x / b if x <= b else ((h - ONE) * x + b - h) / (b - ONE)


def steps(x, f):
    n = int(np.round(f))  # numpy rounds halves to the even neighbour
    k = int(x * F(n))  # truncation toward zero
    if k >= n:
        k = n - 1
    step = ONE / F(n)
    return F(k) * step + HALF * step


def curve(t, x, f, b):
    if t == 1:
        return t1(x, f)
    if t == 2:
        return t2(x, f)
    if t == 3:
        return HALF * t1(TWO * x, f) if x < HALF else HALF * (t2(TWO * x - ONE, f) + ONE)
    if t == 4:
        return HALF * t2(TWO * x, f) if x < HALF else HALF * (t1(TWO * x - ONE, f) + ONE)
    if t == 5:
        return seg(x, f, b)
    if t == 6:
        return seg_inv(x, f, b)
    if t == 7:
        return steps(x, f)
    return x


def reverse(t, y, f, b):
    if t == 1:
        return t2(y, f)
    if t == 2:
        return t1(y, f)
    if t == 3:
        return HALF * t2(TWO * y, f) if y < HALF else HALF * (t1(TWO * y - ONE, f) + ONE)
    if t == 4:
        return HALF * t1(TWO * y, f) if y < HALF else HALF * (t2(TWO * y - ONE, f) + ONE)
    if t == 5:
        return seg_inv(y, f, b)
    if t == 6:
        return seg(y, f, b)
    return y


def tolerance(t, f, b):
    if 1 <= t <= 4:
        slope = max(float(f), 1.0 / float(f))
    elif t in (5, 6):
        h = float(h_of(f))
        if degenerate(h, b):
            slope = 1.0
        else:
            b = float(b)
            slope = max(b / h, h / b, (1 - b) / (1 - h), (1 - h) / (1 - b))
    else:
        return -1.0
    return 8.0 * EPS * slope


xs = [F(i) / F(64) for i in range(65)] + [F(0.3), F(0.77), F(0.4999), F(0.5001)]
cases = []
for t in (1, 2, 3, 4):
    for f in (0.05, 0.3, 0.5, 1.0, 2.0, 9.0, 50.0, 1000.0):
        cases.append((t, F(f), F(0)))
for t in (5, 6):
    for f in (0.0, 0.1, 0.25, 0.5, 0.9, 1.0, 3.0):
        for b in (0.0, 0.1, 0.5, 0.75, 1.0):
            cases.append((t, F(f), F(b)))
for f in (1.0, 1.5, 2.5, 3.5, 4.0, 7.0, 10.5, 64.0):
    cases.append((7, F(f), F(0)))
for t in (0, 8, -1):
    cases.append((t, F(9), F(0.5)))

for t, f, b in cases:
    tol = tolerance(t, f, b)
    for x in xs:
        y = curve(t, x, f, b)
        print(t, repr(float(f)), repr(float(b)), repr(float(x)), repr(float(y)), repr(float(reverse(t, x, f, b))),
              repr(float(reverse(t, y, f, b))), repr(tol))
