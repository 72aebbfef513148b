"""A plain Python model of the plate reverb, written from its description, for the reference check of probe reverb:
the pre-delays (delay_reference.py), the early reflections, the figure-eight tank and the wet filters.

Every line is modelled as its whole history (see delay_reference.py): the sample written at step t sits at index t;
the read index of a line of delay d yields the sample written d steps before; a fractional read D behind the write
index (advanced or not) interpolates a + (b - a) f between the two samples around it."""
import math

from scipy.signal import lfilter

from delay_reference import delay_output, raw_waveform

# Output taps: (source line, sign) in table order; the positions come with the configuration.
LEFT_TAPS = [("right_first", 1.0), ("right_first", 1.0), ("right_diffusion", -1.0), ("right_second", 1.0),
             ("left_first", -1.0), ("left_diffusion", -1.0), ("left_second", -1.0)]
RIGHT_TAPS = [("left_first", 1.0), ("left_first", 1.0), ("left_diffusion", -1.0), ("left_second", 1.0),
              ("right_first", -1.0), ("right_diffusion", -1.0), ("right_second", -1.0)]


def tank_output(x_left, x_right, mono_input, config):
    """The tank with its early reflections (wet 1, dry 0): per sample the reflections eL, eR, the tank outputs L, R.

    config: pre_delay, tank_delays [lf, ls, rf, rs], all_pass_delays[8], all_pass_gains[8], one_poles [bandwidth,
    left damping, right damping, left reflections, right reflections], loop_decay, excursion, modulation,
    increment, left_taps[7], right_taps[7], left_reflections (positions, gains), right_reflections."""
    n = len(x_left)
    history = {name: [0.0] * n for name in ("pre", "left_first", "left_second", "right_first", "right_second",
                                            "er_left", "er_right")}
    all_pass = [[0.0] * n for _ in range(8)]
    history["left_diffusion"] = all_pass[5]
    history["right_diffusion"] = all_pass[7]
    d_pre = config["pre_delay"]
    d_lf, d_ls, d_rf, d_rs = config["tank_delays"]
    d_ap = config["all_pass_delays"]
    g_ap = config["all_pass_gains"]
    c = config["one_poles"]
    state = [0.0] * 5
    decay = config["loop_decay"]
    excursion = config["excursion"]
    modulation = config["modulation"]
    increment = config["increment"]
    phase = 0.0

    def delayed(line, t, d):
        return line[t - d] if t >= d else 0.0

    def behind(line, write, distance):
        k = int(distance)
        f = distance - k
        a = line[write - k] if write - k >= 0 else 0.0
        b = line[write - k - 1] if write - k - 1 >= 0 else 0.0
        return a + (b - a) * f

    def one_pole(i, x):
        state[i] = c[i] * x + (1.0 - c[i]) * state[i]
        return state[i]

    def all_pass_step(i, t, x):
        d = delayed(all_pass[i], t, d_ap[i])
        y = g_ap[i] * x + d
        all_pass[i][t] = x - g_ap[i] * y
        return y

    def modulated(i, t, x, distance):
        g = g_ap[i]
        d = delayed(all_pass[i], t, d_ap[i])
        all_pass[i][t] = x - g * (g * x + d)
        return behind(all_pass[i], t + 1, distance)

    reflections = []
    outputs = []
    for t in range(n):
        xl = x_left[t]
        xr = xl if mono_input else x_right[t]
        # Early reflections, read before the sample is written.
        sums = []
        for name, taps, x in (("er_left", config["left_reflections"], xl), ("er_right", config["right_reflections"], xr)):
            line = history[name]
            total = 0.0
            for position, gain in zip(*taps):
                total += gain * behind(line, t, position)
            line[t] = x
            sums.append(total)
        e_left = one_pole(3, sums[0])
        e_right = one_pole(4, sums[1])

        # Tank.
        m = (raw_waveform(0, phase) * 0.5 + 0.5) * modulation
        phase += increment
        if phase >= 1.0:
            phase -= math.floor(phase)
        distance = 1.0 + excursion * m
        history["pre"][t] = (xl + xr) / 2.0
        v = one_pole(0, delayed(history["pre"], t, d_pre))
        for i in range(4):
            v = all_pass_step(i, t, v)
        left_in = v + decay * delayed(history["right_second"], t, d_rs)
        right_in = v + decay * delayed(history["left_second"], t, d_ls)

        history["left_first"][t] = modulated(4, t, left_in, distance)
        y = one_pole(1, delayed(history["left_first"], t, d_lf)) * decay
        history["left_second"][t] = all_pass_step(5, t, y)
        history["right_first"][t] = modulated(6, t, right_in, distance)
        y = one_pole(2, delayed(history["right_first"], t, d_rf)) * decay
        history["right_second"][t] = all_pass_step(7, t, y)

        sides = []
        for taps, positions in ((LEFT_TAPS, config["left_taps"]), (RIGHT_TAPS, config["right_taps"])):
            total = 0.0
            for (name, sign), position in zip(taps, positions):
                total += sign * behind(history[name], t + 1, position)
            sides.append(0.6 * total)
        reflections.append((e_left, e_right))
        outputs.append(sides)
    return reflections, outputs


def plate_output(x_left, x_right, routing, config):
    """The reverb's outputs for routing "mono", "m2s" or "stereo" (right is None in mono).

    config adds to the tank's: pre_modulation (delay, excursion, depth, increment, low_pass, high_pass), low_pass,
    high_pass (b, a), dry, wet, early_reflections."""
    pre = config["pre_modulation"]

    def pre_delay(x):
        out, _ = delay_output(x, x, "mono", pre["delay"], 0.0, 0.0, 1.0, pre["depth"], pre["excursion"],
                              pre["increment"], 0, pre["low_pass"], pre["high_pass"])
        return out

    dry_left = pre_delay(x_left)
    dry_right = dry_left if routing != "stereo" else pre_delay(x_right)
    reflections, outputs = tank_output(dry_left, dry_right, routing != "stereo", config)
    level = config["early_reflections"]
    wet_left, wet_right = [], []
    for (e_left, e_right), (left, right) in zip(reflections, outputs):
        if routing == "mono":
            wet_left.append(e_left * level + left + right + e_right * level)
        else:
            wet_left.append(e_left * level + left)
            wet_right.append(e_right * level + right)

    def finish(wet, dry):
        high_b, high_a = config["high_pass"]
        low_b, low_a = config["low_pass"]
        filtered = lfilter(low_b, low_a, lfilter(high_b, high_a, wet))
        return filtered * config["wet"] + dry * config["dry"]

    left = finish(wet_left, dry_left)
    if routing == "mono":
        return left, None
    return left, finish(wet_right, dry_right)
