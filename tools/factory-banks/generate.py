#!/usr/bin/env python3
"""Writes the six factory banks from the bank data beside this script.

Each NN-*.json here is one bank as a person edits it: the bank's name, for the banks whose cabinet A plays the
impulse-response files of older versions the run of built-in responses those files became ("irRun"), and its
programs. A program gives its name (without the number, which is its position), the amplifiers of chains A and B
("amps", 1-5 on the five-model selector of the file format), the cabinet positions ("cabs", 0-4 the built-in
"Cab 1"-"Cab 5", 5 the impulse-response file), for a file on cabinet A its position in the run ("ir"), and the
values it sets ("values", parameter identifier to normalised value). Every parameter the program does not set keeps
the default of old-layout.tsv, the parameters a bank file stores, in index order. The focus controls of amplifiers
1 and 2 are on the file format's scale (the loader divides them by 3).

Every bank is written as one line of ASCII JSON in the layout of Vantor::JSONSerializer ("{ ", " : ", ", ", " }",
"[ ", " ]", doubles with "%f", a double equal to 0 as "0"), so that parsing a bank and writing it again gives the
same text, and compiled in as Source/FactoryBanks/FactoryBanks.h and FactoryBanks.cpp.

    python3 tools/factory-banks/generate.py            writes the generated sources
    python3 tools/factory-banks/generate.py --check    compares them with the committed ones (exit 1 when stale)
    python3 tools/factory-banks/generate.py --out DIR  also writes the six .bank files into DIR

Needs the standard library alone. The legacy file names come from the built-in responses' index
(Source/core/resources/ImpulseResponses/index.json, written by tools/cabinet-pack)."""
import json
import os
import re
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(ROOT, "tools"))
from generator_outputs import write_or_check  # noqa: E402

LAYOUT = os.path.join(HERE, "old-layout.tsv")
RESPONSE_INDEX = os.path.join(ROOT, "Source", "core", "resources", "ImpulseResponses", "index.json")
OUTPUT_FOLDER = os.path.join(ROOT, "Source", "FactoryBanks")
APPLICATION = {"Name": "Tessivar", "Vendor": "Zarn Tones", "Version": "1.0.0"}
IR_FOLDER = "${documents}/Zarn/Velmora/Brannoch/IRs/"
NUM_AMPS = 5  # the file format's amplifier selector
NUM_CAB_POSITIONS = 6  # "Cab 1"-"Cab 5" and the impulse-response file
FILE_POSITION = 5
# Set from "amps" and "cabs", never from "values".
SELECTORS = ("Amp A Model", "Amp B Model", "Cab A Model", "Cab B Model")
LITERAL_WIDTH = 112  # characters of bank text per line of the generated source


def read_layout():
    """[(identifier, default)] in index order."""
    rows = []
    with open(LAYOUT) as f:
        for line in f:
            if line.startswith("#") or not line.strip():
                continue
            index, identifier, default = line.rstrip("\n").split("\t")
            rows.append((int(index), identifier, float(default)))
    expected = list(range(0, 102)) + list(range(125, 189)) + list(range(212, 237))
    assert [r[0] for r in rows] == expected, "old-layout.tsv: indices"
    names = [r[1] for r in rows]
    assert len(set(names)) == len(names), "old-layout.tsv: repeated identifier"
    by_index = {r[0]: r[1] for r in rows}
    for i in range(125, 189):
        assert by_index[i] == re.sub(r"^(Amp \d)A", r"\1B", by_index[i - 87]), f"old-layout.tsv: chain B index {i}"
    return [(r[1], r[2]) for r in rows]


def legacy_runs():
    """{run (category): [legacy file name of position 1, 2, ...]} in insertion order."""
    with open(RESPONSE_INDEX) as f:
        index = json.load(f)
    category = {entry["key"]: entry["category"] for entry in index["entries"]}
    runs = {}
    for pair in index["legacyNames"]:
        runs.setdefault(category[pair["key"]], []).append(pair["file"])
    return runs


def format_double(value):
    text = "%f" % value
    return "0" if float(text) == 0.0 else text


def write_json(value):
    """The text Vantor::JSONSerializer writes for the value (dicts keep their order)."""
    if value is None:
        return "null"
    if isinstance(value, bool):
        return "true" if value else "false"
    if isinstance(value, int):
        return "%i" % value
    if isinstance(value, float):
        return format_double(value)
    if isinstance(value, str):
        return '"' + value.replace("\\", "\\\\").replace('"', '\\"') + '"'
    if isinstance(value, dict):
        return "{ " + ", ".join('"%s" : %s' % (k, write_json(v)) for k, v in value.items()) + " }"
    if isinstance(value, list):
        return "[ " + ", ".join(write_json(v) for v in value) + " ]"
    raise TypeError(type(value))


def check_name(text, what):
    assert text and text.isascii() and '"' not in text and "\\" not in text and text == text.strip(), what


def build_program(bank_name, number, source, layout, runs, ir_run):
    where = f"{bank_name}, program {number}"
    check_name(source["name"], where + ": name")
    amp_a, amp_b = source["amps"]
    cab_a, cab_b = source["cabs"]
    assert all(1 <= a <= NUM_AMPS for a in (amp_a, amp_b)), where + ": amps"
    assert all(0 <= c < NUM_CAB_POSITIONS for c in (cab_a, cab_b)), where + ": cabs"
    values = {identifier: default for identifier, default in layout}
    for identifier, value in source.get("values", {}).items():
        assert identifier in values and identifier not in SELECTORS, f"{where}: {identifier}"
        assert isinstance(value, (int, float)) and not isinstance(value, bool) and 0 <= value <= 1, \
            f"{where}: {identifier} = {value}"
        values[identifier] = float(value)
    values["Amp A Model"] = (amp_a - 0.5) / NUM_AMPS
    values["Amp B Model"] = (amp_b - 0.5) / NUM_AMPS
    values["Cab A Model"] = (cab_a + 0.5) / NUM_CAB_POSITIONS
    values["Cab B Model"] = (cab_b + 0.5) / NUM_CAB_POSITIONS

    path_a = ""
    if "ir" in source:
        assert ir_run is not None and cab_a == FILE_POSITION, where + ": an impulse-response file needs irRun and cab 5"
        path_a = IR_FOLDER + bank_name + "/" + runs[ir_run][source["ir"] - 1]
    else:
        assert cab_a != FILE_POSITION or ir_run is None, where + ": cabinet A on the file without one"
    # A cabinet that plays a file is not locked to its amplifier: the lock would put "Cab n" in its place.
    metadata = {"IRPathA": path_a, "IRPathB": "", "AmpCabinetALocked": cab_a != FILE_POSITION,
                "AmpCabinetBLocked": cab_b != FILE_POSITION}
    return {"Model": None, "Name": "%02d %s" % (number, source["name"]),
            "Attributes": {"Read Only": True, "Bank": bank_name},
            "Parameters": [{identifier: values[identifier]} for identifier, _ in layout], "Metadata": metadata}


def build_bank(source, layout, runs):
    name = source["name"]
    check_name(name, "bank name")
    ir_run = source.get("irRun")
    assert ir_run is None or ir_run in runs, name + ": irRun"
    programs = [build_program(name, n, p, layout, runs, ir_run) for n, p in enumerate(source["programs"], 1)]
    assert 1 <= len(programs) <= 99, name + ": programs"
    bank = {"Name": name, "Application": dict(APPLICATION), "Attributes": {"Read Only": True}, "Programs": programs,
            "Default Program": 0}
    text = write_json(bank)
    assert text.isascii() and "\n" not in text
    assert json.loads(text)["Name"] == name
    return name, text


def symbol(bank_name):
    return "file_" + re.sub(r"[^a-z0-9]+", "_", bank_name.lower()) + "_bank"


def literal_lines(text):
    """The text as adjacent string literals, LITERAL_WIDTH characters of it a line."""
    lines = []
    for start in range(0, len(text), LITERAL_WIDTH):
        piece = text[start:start + LITERAL_WIDTH].replace("\\", "\\\\").replace('"', '\\"')
        lines.append('    "' + piece + '"')
    return lines


BANNER = ("// Generated by tools/factory-banks/generate.py from the bank data in tools/factory-banks; do not edit.\n"
          "// Rerun: python3 tools/factory-banks/generate.py (with --check it compares instead of writing).\n")


def sources(banks):
    header = [BANNER + "\n#pragma once\n\nnamespace FactoryBanks\n{"]
    for name, text in banks:
        header.append(f"/** \"{name}.bank\": one line of JSON. */\n"
                      f"extern const char* const {symbol(name)};\n"
                      f"/** Its length in bytes. */\nconstexpr int {symbol(name)}Size = {len(text)};\n")
    header.append("/** A factory bank: the file name it is written under and its text. */\n"
                  "struct Bank\n{\n    const char* fileName;\n    const char* data;\n    int size;\n};\n\n"
                  f"/** The factory banks in the order they are written. */\nconstexpr int numBanks = {len(banks)};\n"
                  "extern const Bank banks[numBanks];\n} // namespace FactoryBanks\n")
    source = [BANNER + '\n#include "FactoryBanks/FactoryBanks.h"\n\nnamespace FactoryBanks\n{']
    for name, text in banks:
        source.append(f"const char* const {symbol(name)} =\n" + "\n".join(literal_lines(text)) + ";\n")
    rows = [f'    {{ "{name}.bank", {symbol(name)}, {symbol(name)}Size }},' for name, _ in banks]
    source.append("const Bank banks[numBanks] = {\n" + "\n".join(rows) + "\n};\n} // namespace FactoryBanks\n")
    return "\n".join(header), "\n".join(source)


USAGE = "usage: generate.py [--check] [--out DIR]"


def parse_arguments(arguments):
    """(check, out folder or None); anything but --check and --out DIR stops the run before a file is read."""
    check, out, i = False, None, 0
    while i < len(arguments):
        if arguments[i] == "--check" and not check:
            check = True
        elif arguments[i] == "--out" and out is None and i + 1 < len(arguments) and arguments[i + 1] \
                and not arguments[i + 1].startswith("--"):
            out = arguments[i + 1]
            i += 1
        else:
            print(USAGE, file=sys.stderr)
            sys.exit(2)
        i += 1
    return check, out


def main():
    _, out = parse_arguments(sys.argv[1:])
    start = time.time()
    layout = read_layout()
    runs = legacy_runs()
    data_files = sorted(f for f in os.listdir(HERE) if re.fullmatch(r"\d\d-[a-z0-9-]+\.json", f))
    banks = []
    for data_file in data_files:
        with open(os.path.join(HERE, data_file)) as f:
            banks.append(build_bank(json.load(f), layout, runs))
    names = [name for name, _ in banks]
    assert len({n.lower() for n in names}) == len(names), "bank names"
    if out is not None:
        folder = out
        os.makedirs(folder, exist_ok=True)
        for name, text in banks:
            with open(os.path.join(folder, name + ".bank"), "w") as f:
                f.write(text)
    header, source = sources(banks)
    write_or_check({os.path.join(OUTPUT_FOLDER, "FactoryBanks.h"): header,
                    os.path.join(OUTPUT_FOLDER, "FactoryBanks.cpp"): source}, start)


if __name__ == "__main__":
    main()
