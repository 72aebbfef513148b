"""A plain numpy model of the ping-pong delay's echo loop, written from its description, for the reference checks of
the delay and the reverb (whose pre-delays are such delays).

Each line is modelled as its whole history: the sample written at step t sits at index t, the read index D behind
the write index yields the sample written D steps before (zero before anything was written), and a fractional read
F behind the advanced write index interpolates between the samples written F - 1 and F steps before."""
import math

import numpy as np
from scipy.signal import lfilter


def raw_waveform(waveform, phase):
    if waveform == 1:
        return 1.0 if phase < 0.5 else -1.0
    if waveform == 2:
        return 2.0 * phase - 1.0
    if waveform == 3:
        return 1.0 - 2.0 * phase
    if waveform == 4:
        return 4.0 * phase - 1.0 if phase < 0.5 else 3.0 - 4.0 * phase
    return math.sin(2.0 * math.pi * phase)


def oscillator(n, increment, waveform, depth=0.5, offset=0.5, phase=0.0):
    """n outputs of the modulation oscillator from the given phase: raw * depth + offset, then the phase advances."""
    out = np.empty(n)
    for i in range(n):
        out[i] = raw_waveform(waveform, phase) * depth + offset
        phase += increment
        if phase >= 1.0:
            phase -= math.floor(phase)
    return out


def read_behind(history, t, distance):
    """The line read `distance` (>= 1) behind the write index as advanced after writing step t."""
    k = int(distance)
    f = distance - k
    a = history[t + 1 - k] if t + 1 - k >= 0 else 0.0
    b = history[t - k] if t - k >= 0 else 0.0
    return a + (b - a) * f


def echo_loop(x_left, x_right, routine, delay, feedback, depth, excursion, increment, waveform):
    """The echo taps of both lines before their filters. routine: "mono", "m2s", "m2s-pp", "stereo", "stereo-pp"."""
    n = len(x_left)
    left = np.zeros(n)
    right = np.zeros(n)
    modulation = oscillator(n, increment, waveform)
    tap_left = np.zeros(n)
    tap_right = np.zeros(n)
    assert delay > excursion + 1, "the model reads only samples that were written"
    for t in range(n):
        delayed_left = left[t - delay] if t >= delay else 0.0
        delayed_right = right[t - delay] if t >= delay else 0.0
        xl = x_left[t]
        xr = x_right[t] if routine.startswith("stereo") else xl
        if routine == "mono":
            left[t] = delayed_left * feedback + xl
        elif routine in ("m2s", "stereo"):
            left[t] = xl + feedback * delayed_left
            right[t] = xr + feedback * delayed_right
        elif routine == "m2s-pp":
            left[t] = xl + feedback * delayed_right
            right[t] = feedback * delayed_left
        else:
            left[t] = xl + feedback * delayed_right
            right[t] = xr + feedback * delayed_left
        shift = modulation[t] * depth * excursion
        tap_left[t] = read_behind(left, t, delay - shift)
        tap_right[t] = read_behind(right, t, delay - shift)
    return tap_left, tap_right


def filtered(taps, low_pass, high_pass):
    """Low-pass, then high-pass: (b, a) pairs of second-order sections."""
    return lfilter(high_pass[0], high_pass[1], lfilter(low_pass[0], low_pass[1], taps))


def delay_output(x_left, x_right, routine, delay, feedback, dry, wet, depth, excursion, increment, waveform,
                 low_pass, high_pass):
    """The delay's outputs (left, right; right is None in mono)."""
    tap_left, tap_right = echo_loop(x_left, x_right, routine, delay, feedback, depth, excursion, increment, waveform)
    out_left = np.asarray(x_left) * dry + filtered(tap_left, low_pass, high_pass) * wet
    if routine == "mono":
        return out_left, None
    source_right = x_right if routine.startswith("stereo") else x_left
    out_right = np.asarray(source_right) * dry + filtered(tap_right, low_pass, high_pass) * wet
    return out_left, out_right
