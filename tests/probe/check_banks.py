"""probe banks against an oracle written from the rules: a fresh HOME holding fixture bank files (versions 0, 1250 and
2000, legacy and unknown impulse-response files, a non-string path, out-of-range and non-numeric values, a bank of
another application, a duplicate name in other letter case, ".BANK", a folder named "*.bank", invalid and empty files)
gets the six factory banks installed beside them; the oracle reads every file as the bank scan does and applies the
three upgrade steps in numpy.float32, then the bank stamp, and the probe's dump must equal it exactly: bank order,
default bank, every program's values, metadata, bank reference and flags.

Usage: check_banks.py PROBE."""
import json
import math
import os
import subprocess
import sys
import tempfile

import numpy as np

from probe_common import Checks

probe = sys.argv[1]
checks = Checks("banks")
here = os.path.dirname(os.path.abspath(__file__))
source = os.path.normpath(os.path.join(here, "..", ".."))
f32 = np.float32

APPLICATION_VERSION = 2020
LEGACY = {entry["file"]: entry["key"]
          for entry in json.load(open(os.path.join(source, "Source/core/resources/ImpulseResponses/index.json"),
                                      encoding="utf-8"))["legacyNames"]}
checks.expect(len(LEGACY) == 100, f"{len(LEGACY)} legacy names")

# The prototype: every parameter's default and every program metadata default, as the registry reports them.
with tempfile.TemporaryDirectory() as home:
    completed = subprocess.run([probe, "registry"], capture_output=True, text=True, env=dict(os.environ, HOME=home))
    if completed.returncode != 0:
        print("probe registry failed:", completed.stderr)
        sys.exit(1)
    registry = json.loads(completed.stdout)
IDENTIFIERS = [p["identifier"] for p in registry["parameters"]]
INDEX = {name: i for i, name in enumerate(IDENTIFIERS)}
PROTOTYPE_VALUES = [f32(p["default"]) for p in registry["parameters"]]
PROTOTYPE_METADATA = {m["key"]: m["default"] for m in registry["programMetadata"]}


def bank(name, programs, version=None, application="Tessivar", read_only=False):
    attributes = {"Read Only": read_only}
    if version is not None:
        attributes["Version"] = version
    return {"Name": name, "Application": {"Name": application, "Vendor": "Zarn Tones", "Version": "1.0.0"},
            "Attributes": attributes, "Programs": programs, "Default Program": 0}


def program(name, parameters, metadata=None, read_only=False):
    entry = {"Model": None, "Name": name, "Attributes": {"Read Only": read_only},
             "Parameters": [{key: value} for key, value in parameters]}
    if metadata is not None:
        entry["Metadata"] = metadata
    return entry


legacy_file = "${documents}/Zarn/Velmora/Brannoch/IRs/04 Album Bass Tones/" + sorted(LEGACY)[7]
legacy_file2 = "/elsewhere/" + sorted(LEGACY)[42]
ALL_OLD = [
    program("01 Position 3", [("Cab A Model", 0.5), ("Cab B Model", 0.95), ("Amp A Model", 0.9)]),
    program("02 Legacy", [("Cab A Model", 1.0), ("Cab B Model", 1.0)], {"IRPathA": legacy_file, "IRPathB": ""}),
    program("03 Unknown", [("Cab A Model", 1.0)], {"IRPathA": "/x/Unknown IR.wav", "AmpCabinetALocked": False}),
    program("04 Not a string", [("Cab A Model", 1.0), ("Cab B Model", 0.99)], {"IRPathA": 5, "IRPathB": None}),
    program("05 Out of range", [("Cab A Model", -0.5), ("Amp A Model", 7.0), ("Amp B Model", "x"),
                                ("Amp 1A Focus", 0.9), ("Amp 2B Focus", 1.0), ("Amp 1B Focus", 0.1)]),
    program("06 Second cabinets", [("Cab A2 Model", 1.0), ("Cab B2 Model", 0.4), ("Cab B2 Level", 0.9),
                                   ("Cab A Mic X", 0.8)],
            {"IRPathA2": legacy_file2, "IRPathB2": legacy_file2}, read_only=True),
    program("07 No parameters array", []),
]
ALL_OLD[-1]["Parameters"] = 5
FIXTURES = {
    "A user.bank": bank("User Old", ALL_OLD),
    "b user.bank": bank("USER OLD", [program("dropped", [])]),
    "c 1250.bank": bank("Version 1250", ALL_OLD[:6], version=1250, read_only=True),
    "d 2000.bank": bank("Version 2000", ALL_OLD[:6], version=2000),
    "e foreign.bank": bank("Foreign", ALL_OLD[:1], application="Another"),
    "f capitals.BANK": bank("Capitals", ALL_OLD[:1]),
}


def read_values(stored_parameters):
    values = list(PROTOTYPE_VALUES)
    for element in stored_parameters:
        if not isinstance(element, dict) or not element:
            continue
        name, value = next(iter(element.items()))
        if isinstance(value, bool) or not isinstance(value, (int, float)) or not math.isfinite(value):
            continue
        if name in INDEX:
            values[INDEX[name]] = f32(min(max(float(value), 0.0), 1.0))
    return values


def read_bank(document):
    """The bank as the bank reader builds it from the prototype, or None when it refuses the document."""
    if not isinstance(document, dict) or not isinstance(document.get("Name"), str):
        return None
    application = document.get("Application")
    if not isinstance(application, dict) or application.get("Name") != "Tessivar":
        return None
    attributes = document.get("Attributes", {})
    attributes = attributes if isinstance(attributes, dict) else {}
    version = attributes.get("Version")
    version = version if isinstance(version, int) and not isinstance(version, bool) else 0
    read_only = attributes.get("Read Only") is True
    programs = []
    for stored in document.get("Programs", []):
        if not isinstance(stored, dict) or not isinstance(stored.get("Name"), str):
            continue
        if not isinstance(stored.get("Parameters"), list):
            continue
        stored_attributes = stored.get("Attributes", {})
        metadata = dict(PROTOTYPE_METADATA)
        for key, value in (stored.get("Metadata") or {}).items():
            if key in metadata:
                metadata[key] = value
        programs.append({"name": stored["Name"], "bankName": document["Name"], "bankVersion": version,
                         "readOnly": isinstance(stored_attributes, dict) and stored_attributes.get("Read Only") is True,
                         "values": read_values(stored["Parameters"]), "metadata": metadata})
    stored_default = document.get("Default Program")
    default = stored_default if isinstance(stored_default, int) and 0 <= stored_default < len(programs) else 0
    return {"name": document["Name"], "version": version, "readOnly": read_only,
            "defaultProgram": default if programs else -1, "programs": programs}


def position(value):
    return min(max(int(f32(value) * f32(6)), 0), 5)


def convert_selector(p, selector, cabinet_key):
    n = position(p["values"][INDEX[selector]])
    p["values"][INDEX[selector]] = f32(1) if n == 5 else f32(0)
    if n <= 4:
        p["metadata"][cabinet_key] = f"Cab {n + 1}"


def legacy_lookup(p, selector, path_key, cabinet_key, non_empty):
    path = p["metadata"].get(path_key)
    if p["values"][INDEX[selector]] < f32(0.5) or not isinstance(path, str) or (non_empty and path == ""):
        return
    name = os.path.basename(path.rstrip("/"))
    if name in LEGACY:
        p["values"][INDEX[selector]] = f32(0)
        p["metadata"][cabinet_key] = LEGACY[name]
        p["metadata"][path_key] = ""


def reset(p, pairs):
    for name, value in pairs:
        p["values"][INDEX[name]] = f32(value)


MIC_BLOCK = [("Mic X", 0.3), ("Mic Y", 0.5), ("Mic Z", 0), ("Mic W", 0), ("HPF", 0), ("LPF", 1), ("Resonance", 0)]


def upgrade(p):
    album = p["bankName"] == "03 Album Guitar Tones"
    if p["bankVersion"] <= 1199:
        if album and position(p["values"][INDEX["Cab B Model"]]) == 5 and p["metadata"].get("IRPathB") in (None, ""):
            p["metadata"]["IRPathB"] = p["metadata"].get("IRPathA")
        convert_selector(p, "Cab A Model", "InternalCabinetA")
        convert_selector(p, "Cab B Model", "InternalCabinetB")
        legacy_lookup(p, "Cab A Model", "IRPathA", "InternalCabinetA", False)
        legacy_lookup(p, "Cab B Model", "IRPathB", "InternalCabinetB", False)
        reset(p, [(f"Cab {c} {name}", value) for c in "AB" for name, value in MIC_BLOCK])
        p["bankVersion"] = 1200
    if p["bankVersion"] <= 1299:
        for selector in ("Amp A Model", "Amp B Model"):
            i = min(max(int(p["values"][INDEX[selector]] * f32(5)), 0), 4)
            p["values"][INDEX[selector]] = f32(i) * f32(0.16666667) + f32(0.083333336)
        p["bankVersion"] = 1300
    if p["bankVersion"] <= 1999:
        convert_selector(p, "Cab A2 Model", "InternalCabinetA2")
        convert_selector(p, "Cab B2 Model", "InternalCabinetB2")
        p["metadata"]["IRPathB2"] = ""
        if album and p["values"][INDEX["Cab B2 Model"]] == f32(1):
            p["metadata"]["IRPathB2"] = p["metadata"].get("IRPathA2")
        legacy_lookup(p, "Cab A2 Model", "IRPathA2", "InternalCabinetA2", True)
        legacy_lookup(p, "Cab B2 Model", "IRPathB2", "InternalCabinetB2", True)
        reset(p, [("Cab A Phase", 0), ("Cab A Level", 0.5)] + [(f"Cab A2 {n}", v) for n, v in MIC_BLOCK] +
              [("Cab A2 Phase", 0), ("Cab A2 Level", 0.5), ("Cab B Phase", 0), ("Cab B Level", 0.5)] +
              [(f"Cab B2 {n}", v) for n, v in MIC_BLOCK] +
              [("Cab B2 Phase", 0), ("Cab B2 Level", 0.5), ("Cabs A Balance", 0), ("Cabs B Balance", 0)])
        focus = [p["values"][INDEX[name]] for name in ("Amp 1A Focus", "Amp 1B Focus", "Amp 2A Focus", "Amp 2B Focus")]
        for name, value in zip(("Amp 1A Focus", "Amp 1B Focus", "Amp 2A Focus", "Amp 2B Focus"), focus):
            p["values"][INDEX[name]] = value / f32(3.0)
        p["bankVersion"] = APPLICATION_VERSION


def expected_banks(folder):
    entries = sorted(os.listdir(folder), key=lambda n: (not os.path.isdir(os.path.join(folder, n)), n.lower()))
    banks = []
    for name in entries:
        path = os.path.join(folder, name)
        if not name.endswith(".bank") or not os.path.isfile(path):
            continue
        try:
            with open(path, encoding="utf-8") as f:
                document = json.load(f)
        except (ValueError, UnicodeDecodeError):
            continue
        read = read_bank(document)
        if read is not None and all(b["name"].lower() != read["name"].lower() for b in banks):
            banks.append(read)
    names = [b["name"].lower() for b in banks]
    if "01 brannoch guitar tones" in names:
        default = names.index("01 brannoch guitar tones")
    elif "default" in names:
        default = names.index("default")
    else:
        raise AssertionError("the fixture always has the factory default bank")
    for b in banks:
        for p in b["programs"]:
            upgrade(p)
            p["bankVersion"] = APPLICATION_VERSION
            p["bankName"] = b["name"]
        b["version"] = APPLICATION_VERSION
    return default, banks


def same_metadata(got, want):
    if set(got) != set(want):
        return False
    for key, value in want.items():
        other = got[key]
        if isinstance(value, float) or isinstance(other, float):
            if not isinstance(other, (int, float)) or isinstance(other, bool) or float(other) != float(value):
                return False
        elif other != value or type(other) is not type(value):
            return False
    return True


with tempfile.TemporaryDirectory() as home:
    folder = os.path.join(home, "Documents", "Zarn", "Velmora", "Brannoch", "Banks")
    os.makedirs(folder)
    for name, document in FIXTURES.items():
        with open(os.path.join(folder, name), "w", encoding="ascii") as f:
            json.dump(document, f)
    os.makedirs(os.path.join(folder, "g folder.bank"))
    with open(os.path.join(folder, "h invalid.bank"), "w") as f:
        f.write("{ \"Name\" : ")
    open(os.path.join(folder, "i empty.bank"), "w").close()

    dump_path = os.path.join(home, "banks.json")
    completed = subprocess.run([probe, "banks", "--dump", dump_path], capture_output=True, text=True,
                               env=dict(os.environ, HOME=home))
    checks.expect(completed.returncode == 0, f"probe banks: status {completed.returncode}, {completed.stderr!r}")
    if completed.returncode != 0:
        checks.exit()
    with open(dump_path, encoding="utf-8") as f:
        dump = json.load(f)
    checks.expect(dump["banksFolder"] == folder, f"banks folder {dump['banksFolder']}")
    for factory in ("01 Brannoch Guitar Tones", "02 Brannoch Bass Tones", "03 Album Guitar Tones",
                    "04 Album Bass Tones", "05 Additional Bass Tones", "06 Zarn Tones"):
        path = os.path.join(folder, factory + ".bank")
        with open(path, "rb") as f:
            content = f.read()
        checks.expect(content.count(b"\n") == 0 and json.loads(content)["Name"] == factory, f"{factory}: file")
    default, banks = expected_banks(folder)

checks.expect([b["name"] for b in dump["banks"]] == [b["name"] for b in banks],
              f"bank order {[b['name'] for b in dump['banks']]}")
checks.expect(dump["defaultBank"] == default, f"default bank {dump['defaultBank']}, expected {default}")
compared = 0
for got_bank, want_bank in zip(dump["banks"], banks):
    label = want_bank["name"]
    for key in ("version", "readOnly", "defaultProgram"):
        checks.expect(got_bank[key] == want_bank[key], f"{label}: {key} {got_bank[key]}, expected {want_bank[key]}")
    checks.expect(len(got_bank["programs"]) == len(want_bank["programs"]),
                  f"{label}: {len(got_bank['programs'])} programs, expected {len(want_bank['programs'])}")
    for got, want in zip(got_bank["programs"], want_bank["programs"]):
        where = f"{label} / {want['name']}"
        for key in ("name", "bankName", "bankVersion", "readOnly"):
            checks.expect(got[key] == want[key], f"{where}: {key} {got[key]!r}, expected {want[key]!r}")
        checks.expect(not got["modified"] and not got["temporary"] and got["defaultsAreValues"], f"{where}: flags")
        values = [f32(got["parameters"].get(name, math.nan)) for name in IDENTIFIERS]
        differing = [IDENTIFIERS[i] for i in range(len(values)) if values[i] != want["values"][i]]
        checks.expect(not differing and len(got["parameters"]) == len(IDENTIFIERS),
                      f"{where}: values differ at {differing[:5]}")
        checks.expect(same_metadata(got["metadata"], want["metadata"]),
                      f"{where}: metadata {got['metadata']}, expected {want['metadata']}")
        compared += 1

# The fixtures reach every rule: a sanity check of the oracle's own reading.
checks.expect(compared == 156 + 6 + 6 + 6, f"{compared} programs compared")
checks.exit()
