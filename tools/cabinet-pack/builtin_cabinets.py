"""The 105 built-in cabinet responses, their display names, categories and the legacy file names.

Every response is the pack's response at the cabinet simulator's default microphone position (the
blend 0.6 radius 2 + 0.4 radius 3 on the L side at Z 0, W 0, as the cabinet engine renders it from
the pack's 24-bit samples) through a gentle voicing of the speaker/cabinet model's analog terms:
resonances, a low-mid and a presence section, a further high roll-off (guitar) or an extended low
end (bass), and one early reflection. A seeded, decaying low-level tail runs to the exact length, the
lowest bins are settled so that the matching filter (designed with its DC bin removed) stays short,
and every response has the energy of the default one, so that switching cabinets keeps the level.
The voicings of "Cab 1"-"Cab 5" are fixed; the others are drawn from a random generator seeded by
the key number alone, so every response depends on nothing but its key.
"""

import json
import pathlib

import numpy as np
from scipy import signal

import cabinet_model as model

SAMPLE_RATE = model.SAMPLE_RATE
FFT_SIZE = 16384  # grid of the voicing and of the convolution with the default response
DESIGN_SIZE = model.RESPONSE_LENGTH  # the grid the cabinet engine designs its matching filters on
SUBSONIC_CORNER = 30.0  # Hz, of the bass cabinets
FIRST_BIN_RATIO = 0.4  # at most this much of the next bin's ratio to the default response
SEED_BASE = 4200  # the generator of "Cab n" is seeded with SEED_BASE + n
INDEX_NAME = "index.json"

# Default microphone position of the cabinet simulator: X 0.3, Y 0.5, Z 0, W 0 (normalised), which
# the engine renders as the pack's reference blend.
DEFAULT_POSITION_BLEND = model.REFERENCE_BLEND

MATCHING_COUNTS = [2245, 2255, 4430, 824, 4430]
ALBUM_GUITAR_COUNTS = [
    1838, 1379, 1838, 1379, 736, 1838, 1103, 1379, 1838, 919, 2206, 1493, 1379, 2206, 919, 1838, 1838, 919, 1838,
    1356, 1838, 919, 1838, 552, 1356, 1379, 1402, 1838, 1379, 1103, 1838, 1105, 2206, 1838, 1356, 1471, 2183, 1838,
    1379, 1838, 1838, 1838, 919, 1838, 919, 1379, 370, 1379, 919, 2206]
ALBUM_BASS_COUNTS = [
    1838, 2206, 1838, 2229, 2206, 2206, 2229, 1838, 2229, 2183, 2183, 2229, 2229, 2206, 2183, 2206, 2206, 2206, 2229,
    2183]
ADDITIONAL_BASS_COUNT = 1838

# Our own invented titles (no record is meant).
ALBUM_GUITAR_NAMES = [
    "Copper Lanterns at Dusk", "The Glass Orchard Variations", "Static on the Riverbank", "Nine Rooms of Thunder",
    "Harbor Smoke Signals", "Iron Meadow Sessions", "Low Tide Cathedral", "Paper Wolves in Winter",
    "Signal Fires Over Marrow Bay", "The Long Brass Afternoon", "Velvet Rust Parade", "Lantern Ghost Procession",
    "Midnight Foundry Shift", "Salt and Cinder Ballads", "Orbit of the Small Hours", "Crooked Compass Club",
    "Ashfall Serenades", "The Tin Horizon Tapes", "Quartz Weather Report", "Saltwater Engines",
    "Hollow Pine Radio Hour", "Ember Cartography", "The Sleepless Viaduct", "Rivets and Roses",
    "Feral Neon Almanac", "Granite Lullabies", "The Distant Switchyard", "Moth Wing Telegraph",
    "Cobalt Stairwell Echoes", "Bonfire Arithmetic", "Northbound Ferris Wheel", "The Unlit Arcade",
    "Thistle and Chrome", "Gravel Choir Revival", "Windup Planetarium", "Lighthouse Static Hymnal",
    "Sundown Machinery", "The Amber Switchback", "Cinder Block Sonnets", "Foghorn Alphabet",
    "Pewter Skies Over Tallow Creek", "Mirror Lake Junction", "Weathervane Hymns", "The Rattling Kettle Suite",
    "Overpass Constellations", "The Grey Harbour Tapes", "Brickyard Aurora", "Sparrow Circuitry",
    "The Lamplighter's Ledger", "Tomorrow's Scrapyard"]
# Fourteen repeat an album guitar title, never at their own position in that run.
ALBUM_BASS_NAMES = [
    "Velvet Rust Parade", "Gravel Choir Revival", "Low Tide Cathedral", "Basement Tectonics",
    "Paper Wolves in Winter", "Midnight Foundry Shift", "Salt and Cinder Ballads", "Undertow Marching Band",
    "Harbor Smoke Signals", "Quartz Weather Report", "Subway Monsoon Season", "Granite Lullabies",
    "Cobalt Stairwell Echoes", "Deep Freight Lullaby", "Foghorn Alphabet", "Rivets and Roses", "Tarmac Psalms",
    "Pewter Skies Over Tallow Creek", "Sundown Machinery", "Sediment Radio Hour"]
ADDITIONAL_BASS_NAMES = [
    "Beast", "Bouncy Fuzz", "Bubbly Fuzz", "Carved Distortion", "Clanky Clean", "Classic Core", "Cleaned Up",
    "Dangerous", "Dark Mids", "Dark Overdrive", "Earthshaker", "Easy Grit", "Focused Fuzz", "Full On", "Grindy",
    "Jangle", "Mean", "Modern Sizzle", "Nice and Tight", "Old School", "Packed In", "Punchy Grit",
    "Scare The Neighbors", "Smooth Crunch", "Squishy", "Thick", "Tucked and Tough", "Up Top", "Vintage Drive",
    "Woofy"]

# Older versions shipped the album responses as files; one of them spelt its title differently.
LEGACY_SPELLINGS = {"Cab 51": "The Gray Harbour Tapes"}

# The cabinets matched to the amp models 1-5: four guitar cabinets and one bass cabinet.
MATCHING_VOICINGS = [
    {"kind": "guitar", "resonance": (105.0, 1.4, 2.0), "lowMid": (420.0, 1.0, -2.0), "presence": (2600.0, 1.4, 3.5),
     "rollOff": (6200.0, 0.7), "reflection": (1.3e-3, 0.14)},
    {"kind": "guitar", "resonance": (95.0, 1.2, 3.0), "lowMid": (300.0, 0.9, 1.5), "presence": (3300.0, 1.8, 2.0),
     "rollOff": (5600.0, 0.75), "reflection": (1.9e-3, 0.18)},
    {"kind": "guitar", "resonance": (120.0, 1.3, 1.0), "lowMid": (550.0, 1.2, -3.0), "presence": (2200.0, 1.1, 4.0),
     "rollOff": (7000.0, 0.65), "reflection": (0.9e-3, 0.10)},
    {"kind": "guitar", "resonance": (110.0, 1.5, 2.5), "lowMid": (380.0, 1.4, 2.0), "presence": (3800.0, 2.0, -1.5),
     "rollOff": (5200.0, 0.7), "reflection": (2.2e-3, 0.20)},
    {"kind": "bass", "lowCorner": (52.0, 0.85), "lowShelf": (140.0, 3.0), "lowMid": (500.0, 1.0, -3.0),
     "growl": (1100.0, 1.5, 2.5), "rollOff": (4200.0, 0.7), "reflection": (1.6e-3, 0.15)},
]


def entries():
    """(key, name, category, count) of the 105 entries in key order."""
    rows = [("Cab %d" % (n + 1), "Matching Amp %d" % (n + 1), "", c) for n, c in enumerate(MATCHING_COUNTS)]
    runs = [("Album Guitar", ALBUM_GUITAR_NAMES, ALBUM_GUITAR_COUNTS),
            ("Album Bass", ALBUM_BASS_NAMES, ALBUM_BASS_COUNTS),
            ("Additional Bass", ADDITIONAL_BASS_NAMES, [ADDITIONAL_BASS_COUNT] * len(ADDITIONAL_BASS_NAMES))]
    for category, names, counts in runs:
        for name, count in zip(names, counts):
            rows.append(("Cab %d" % (len(rows) + 1), name, category, count))
    return rows


def legacy_pairs():
    """(old file name, key) in the order they are inserted: each run numbered from 01."""
    pairs = []
    for category in ("Album Guitar", "Album Bass", "Additional Bass"):
        run = [row for row in entries() if row[2] == category]
        for position, (key, name, _, _) in enumerate(run, 1):
            title = LEGACY_SPELLINGS.get(key, name).replace("'", "_")
            pairs.append(("%02d %s IR.wav" % (position, title), key))
    return pairs


def array_symbol(number):
    """The compiled-in array of "Cab n"."""
    if number <= 5:
        return "ImpulseResponses::Cab%d" % number
    return "BrannochImpulseResponses::IRBased%03d" % (number - 5)


def default_position_response(pack_responses):
    """The engine's kernel at the default microphone position from the pack's 24-bit samples."""
    full_scale = float(1 << 23)
    blend = np.zeros(model.RESPONSE_LENGTH)
    for side, radius, weight in DEFAULT_POSITION_BLEND:
        quantised = np.clip(np.round(pack_responses[model.file_name(side, radius, 0, 0)] * full_scale),
                            -full_scale, full_scale - 1) / full_scale
        blend += weight * quantised
    return blend


def random_voicing(rng, kind):
    u = rng.uniform
    if kind == "guitar":
        return {"kind": "guitar", "resonance": (u(85.0, 140.0), u(1.0, 1.6), u(-1.5, 3.0)),
                "lowMid": (u(250.0, 650.0), u(0.8, 1.5), u(-4.0, 3.0)),
                "presence": (u(1500.0, 4000.0), u(0.9, 2.0), u(-3.0, 5.0)),
                "rollOff": (u(5000.0, 7500.0), u(0.6, 0.8)), "reflection": (u(0.8e-3, 2.5e-3), u(0.06, 0.22))}
    return {"kind": "bass", "lowCorner": (u(48.0, 65.0), u(0.75, 1.0)), "lowShelf": (u(100.0, 180.0), u(1.0, 4.0)),
            "lowMid": (u(300.0, 800.0), u(0.8, 1.4), u(-5.0, 2.0)), "growl": (u(700.0, 1500.0), u(1.0, 2.0),
                                                                            u(-2.0, 4.0)),
            "rollOff": (u(3500.0, 5500.0), u(0.6, 0.8)), "reflection": (u(1.0e-3, 3.0e-3), u(0.06, 0.2))}


def voicing_magnitude(voicing, f):
    """The voicing's analog magnitude on the frequencies f (f[0] = 0 allowed)."""
    g = model.reflection(f, *voicing["reflection"]) / (1.0 + voicing["reflection"][1])
    g = g * model.low_pass2(f, *voicing["rollOff"])
    g = g * model.peak(f, *voicing["lowMid"])
    if voicing["kind"] == "guitar":
        g = g * model.peak(f, *voicing["resonance"])
        g = g * model.peak(f, *voicing["presence"])
    else:
        # The cabinet's low corner moved down from the speaker's own: the ratio of the two high-passes,
        # which tends to (82 / corner)^2 at DC.
        corner, q = voicing["lowCorner"]
        safe = np.where(f > 0.0, f, 1.0e-3)
        g = g * model.high_pass2(safe, corner, q) / model.high_pass2(safe, 82.0, 1.25)
        # Below the cabinet's range the response falls again (a subsonic fourth-order roll-off).
        g = g * model.high_pass2(f, SUBSONIC_CORNER, 0.54) * model.high_pass2(f, SUBSONIC_CORNER, 1.31)
        g = g * model.low_shelf1(f, *voicing["lowShelf"])
        g = g * model.peak(f, *voicing["growl"])
    return g


def settle_lowest_bins(h, reference):
    """Makes the response's first DESIGN_SIZE samples hold no DC and, at the first bin of a
    DESIGN_SIZE-point transform, at most FIRST_BIN_RATIO of the default response there relative to
    the next bin (a roll-off towards DC, as the default response has its own): the
    matching filter is designed on that grid with its DC bin removed, so a target that is quiet
    there too keeps that filter short. Smooth (Hann-windowed) corrections of the lowest bins only."""
    length = min(len(h), DESIGN_SIZE)
    t = np.arange(length)
    window = np.hanning(length + 2)[1:-1]
    basis = [window, window * np.cos(2.0 * np.pi * t / DESIGN_SIZE), window * np.sin(2.0 * np.pi * t / DESIGN_SIZE)]

    def lowest(v):
        spectrum = np.fft.rfft(v[:length], DESIGN_SIZE)
        return spectrum, np.array([spectrum[0].real, spectrum[1].real, spectrum[1].imag])

    spectrum, now = lowest(h)
    designed = np.abs(np.fft.rfft(reference, DESIGN_SIZE))
    ratio_next = np.abs(spectrum[2]) / designed[2]
    first = spectrum[1] * min(1.0, FIRST_BIN_RATIO * ratio_next * designed[1] / np.abs(spectrum[1]))
    goal = np.array([0.0, first.real, first.imag])
    matrix = np.array([lowest(b)[1] for b in basis]).T
    weights = np.linalg.solve(matrix, goal - now)
    h = h.copy()
    h[:length] += sum(w * b for w, b in zip(weights, basis))
    return h


def response(number, count, reference):
    """The samples of "Cab n": count of them, in double."""
    rng = np.random.default_rng(SEED_BASE + number)
    if number <= len(MATCHING_VOICINGS):
        voicing = MATCHING_VOICINGS[number - 1]
    else:
        voicing = random_voicing(rng, "guitar" if number <= 55 else "bass")
    f = np.fft.rfftfreq(FFT_SIZE, 1.0 / SAMPLE_RATE)
    g = model.minimum_phase(voicing_magnitude(voicing, f), keep=FFT_SIZE, fade=0, floor=1.0e-9)
    h = np.fft.irfft(np.fft.rfft(reference, FFT_SIZE) * np.fft.rfft(g), FFT_SIZE)[:count]

    # A low, dull, decaying tail (the room) without DC, faded in over the first milliseconds.
    t = np.arange(count)
    tail = signal.lfilter([0.25, -0.25], [1.0, -0.75], rng.standard_normal(count))
    tail *= (1.0 - np.exp(-t / 120.0)) * np.exp(-t / (count / 5.0))
    h = h + tail * (np.max(np.abs(h)) * 10.0 ** (-54.0 / 20.0) / np.max(np.abs(tail)))

    # A half-Hann fade over the last quarter (at most 256 samples); the energy of the default response.
    fade = min(256, count // 4)
    h[count - fade :] *= 0.5 * (1.0 + np.cos(np.pi * np.arange(fade) / fade))
    h = settle_lowest_bins(h, reference)
    return h * np.sqrt(np.sum(reference**2) / np.sum(h**2))


def check(rows, pairs, samples):
    """The generator's checks of its own output; raises on a failure."""
    keys = [row[0] for row in rows]
    assert keys == ["Cab %d" % n for n in range(1, 106)], "keys"
    assert sum(row[3] for row in rows) == 186886, "total sample count"
    for key, name, category, count in rows:
        assert name.isascii() and category.isascii(), key + ": not ASCII"
        assert not set(name) & set('/\\:*?"<>|'), key + ": a character a file name cannot hold"
        assert len(samples[key]) == count, key + ": length"
        assert np.all(np.isfinite(samples[key])), key + ": not finite"
        assert 0.0 < np.max(np.abs(samples[key])) < 1.0, key + ": peak"
    assert [n for n in range(1, 106) if "'" in rows[n - 1][1]] == [54, 55], "apostrophes"
    guitar = set(ALBUM_GUITAR_NAMES)
    assert sum(name in guitar for name in ALBUM_BASS_NAMES) == 14, "repeated names"
    assert len(pairs) == 100 and len({p[0] for p in pairs}) == 100, "legacy keys"
    assert all(p[0].isascii() for p in pairs), "legacy keys not ASCII"


def write_responses(folder, pack_responses, generator_command):
    """Writes one raw little-endian float32 file per entry and the index of keys, names,
    categories, counts, arrays and legacy pairs."""
    folder = pathlib.Path(folder)
    folder.mkdir(parents=True, exist_ok=True)
    reference = default_position_response(pack_responses)
    rows = entries()
    pairs = legacy_pairs()
    samples = {key: response(n, count, reference).astype("<f4") for n, (key, _, _, count) in enumerate(rows, 1)}
    check(rows, pairs, samples)

    index = {
        "generator": generator_command,
        "sampleRate": SAMPLE_RATE,
        "entries": [{"key": key, "name": name, "category": category, "count": count,
                     "array": array_symbol(n), "file": "Cab%d.f32" % n}
                    for n, (key, name, category, count) in enumerate(rows, 1)],
        "legacyNames": [{"file": old, "key": key} for old, key in pairs],
    }
    for n, (key, _, _, _) in enumerate(rows, 1):
        (folder / ("Cab%d.f32" % n)).write_bytes(samples[key].tobytes())
    (folder / INDEX_NAME).write_text(json.dumps(index, indent=1, ensure_ascii=True) + "\n", encoding="ascii")
