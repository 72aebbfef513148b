"""The speaker and cabinet magnitude model behind our cabinet pack.

Every response is a product of analog magnitude terms evaluated on the bins of a 4096-point grid at
44100 Hz, turned into a minimum-phase impulse response by the real cepstrum. Nothing here is random:
the same numpy gives the same numbers on every run.

Grid of the pack: radius index 0 (the cone centre) to 6 (the rim), side 'R' (angle index 0, +X) and
'L' (angle index 1), Z index 0-2 (microphone distance) and W index 0-2 (microphone angle off axis).
"""

import numpy as np

SAMPLE_RATE = 44100
GRID_FFT_SIZE = 4096  # points of the magnitude grid and of the cepstrum
RESPONSE_LENGTH = 2048  # samples kept of every response
FADE_LENGTH = 512  # half-Hann fade over the last samples kept
RADIUS_COUNT = 7
ANGLE_COUNT = 2
Z_COUNT = 3
W_COUNT = 3
SIDES = ("R", "L")  # angle index 0 and 1
FLOOR = 1.0e-6  # magnitude floor relative to the largest bin

# Reference blend: 0.6 radius 2 + 0.4 radius 3 on the L side at Z 0, W 0 (the cabinet's render at
# X = -0.4, Y = 0). The common gain puts it at 0 dB at this frequency.
REFERENCE_FREQUENCY = 1000.0  # Hz
REFERENCE_BLEND = (("L", 2, 0.6), ("L", 3, 0.4))


def grid_frequencies(n=GRID_FFT_SIZE, rate=SAMPLE_RATE):
    """The frequencies of the bins 0 .. n/2 of an n-point FFT, in Hz."""
    return np.arange(n // 2 + 1) * (rate / n)


def _s(f):
    return 2j * np.pi * f


def high_pass2(f, fc, q):
    w0 = 2 * np.pi * fc
    s = _s(f)
    return np.abs(s * s / (s * s + s * w0 / q + w0 * w0))


def low_pass2(f, fc, q):
    w0 = 2 * np.pi * fc
    s = _s(f)
    return np.abs(w0 * w0 / (s * s + s * w0 / q + w0 * w0))


def low_pass1(f, fc):
    w0 = 2 * np.pi * fc
    return np.abs(w0 / (_s(f) + w0))


def peak(f, fc, q, gain_db):
    """Analog peaking section: gain_db at fc, 0 dB far from it."""
    a = 10.0 ** (gain_db / 40.0)
    w0 = 2 * np.pi * fc
    s = _s(f)
    return np.abs((s * s + s * (a / q) * w0 + w0 * w0) / (s * s + s * w0 / (a * q) + w0 * w0))


def low_shelf1(f, fc, gain_db):
    """First-order low shelf: gain_db at DC, 0 dB at high frequencies, the corner at fc."""
    g = 10.0 ** (gain_db / 20.0)
    w0 = 2 * np.pi * fc
    s = _s(f)
    return np.abs((s + g * w0) / (s + w0))


def reflection(f, delay_seconds, g):
    """A direct sound plus one reflection of relative level g arriving delay_seconds later."""
    return np.abs(1.0 + g * np.exp(-2j * np.pi * f * delay_seconds))


def magnitude(side, radius_index, z_index, w_index, f=None):
    """The analog magnitude of the response at a grid point, on the frequencies f (the grid's bins
    by default)."""
    if f is None:
        f = grid_frequencies()
    r = radius_index / (RADIUS_COUNT - 1)
    z = z_index / (Z_COUNT - 1)
    w = w_index / (W_COUNT - 1)

    # The speaker: its low-frequency roll-off and resonance, then the cone's break-up, which moves up
    # towards the rim and differs a little between the two sides of the cone.
    stretch = 1.0 + 0.04 * radius_index + (0.025 if side == "L" else 0.0)
    h = high_pass2(f, 82.0, 1.25)
    h = h * peak(f, 110.0, 1.5, 1.0)
    h = h * peak(f, 1250.0 * stretch, 3.0, 2.5)
    h = h * peak(f, 1900.0 * stretch, 4.0, -3.0)
    h = h * peak(f, 3000.0 * stretch, 1.6, 6.0)

    # Off the cone centre the highs fall.
    h = h * low_pass2(f, 6500.0 * (1.0 - 0.55 * r), 0.8)
    h = h * low_pass2(f, 7500.0 * (1.0 - 0.5 * r), 0.6)

    # Distance: less proximity bass and a stronger, later floor reflection further away.
    h = h * low_shelf1(f, 160.0, 3.0 * (1.0 - z))
    h = h * reflection(f, (0.4 + 0.8 * z) * 1.0e-3, 0.1 + 0.2 * z)

    # Off axis the highs fall further.
    h = h * low_pass1(f, 14000.0 / (1.0 + 3.0 * w))

    level_db = -0.4 * radius_index - 3.0 * z - w
    return h * 10.0 ** (level_db / 20.0)


def minimum_phase(mag, keep=RESPONSE_LENGTH, fade=FADE_LENGTH, floor=FLOOR):
    """The minimum-phase impulse response of a magnitude on the bins 0 .. n/2 of an n-point grid,
    by the real cepstrum; keep samples, the last fade of them faded by a half Hann window."""
    n = 2 * (len(mag) - 1)
    m = np.maximum(mag, floor * np.max(mag))
    cepstrum = np.fft.irfft(np.log(m), n)
    fold = np.zeros(n)
    fold[0] = cepstrum[0]
    fold[1 : n // 2] = 2.0 * cepstrum[1 : n // 2]
    fold[n // 2] = cepstrum[n // 2]
    h = np.fft.irfft(np.exp(np.fft.rfft(fold)), n)[:keep].copy()
    h[keep - fade :] *= 0.5 * (1.0 + np.cos(np.pi * np.arange(fade) / fade))
    return h


def raw_response(side, radius_index, z_index, w_index):
    """One response before the common gain: minimum phase, delayed by one sample."""
    h = minimum_phase(magnitude(side, radius_index, z_index, w_index))
    return np.concatenate(([0.0], h[:-1]))


def level_at(h, frequency, rate=SAMPLE_RATE):
    """|H| of a response at one frequency (the exact transform, not the nearest bin)."""
    n = np.arange(len(h))
    return np.abs(np.sum(h * np.exp(-2j * np.pi * frequency * n / rate)))


def grid_points():
    """(side letter in the file name, radius index, Z index, W index) of every response of the
    pack; the centre uses the letter 'C' (its responses are shared by both sides)."""
    points = [("C", 0, z, w) for z in range(Z_COUNT) for w in range(W_COUNT)]
    points += [(side, r, z, w) for side in ("L", "R") for r in range(1, RADIUS_COUNT)
               for z in range(Z_COUNT) for w in range(W_COUNT)]
    return points


def file_name(side, radius_index, z_index, w_index):
    return "P_Z%02d_X%s%02d_W%02d.wav" % (z_index, side, radius_index, w_index)


def model_side(letter):
    """The side whose model a file letter uses: the centre is modelled as the 'R' side."""
    return "R" if letter == "C" else letter


def render_grid():
    """Every response of the pack, at its final level (floats, before 24-bit rounding), keyed by
    file name."""
    raw = {}
    for letter, r, z, w in grid_points():
        raw[file_name(letter, r, z, w)] = raw_response(model_side(letter), r, z, w)
    blend = sum(weight * raw[file_name(side, r, 0, 0)] for side, r, weight in REFERENCE_BLEND)
    gain = 1.0 / level_at(blend, REFERENCE_FREQUENCY)
    return {name: h * gain for name, h in raw.items()}
