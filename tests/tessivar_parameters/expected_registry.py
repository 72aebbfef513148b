"""The expected parameter registry and metadata keys, read from expected_registry.tsv and expected_metadata.tsv beside
this file. Chain B (125-211) is derived from chain A's rows 38-124: "A" after the amplifier number becomes "B" in both
texts, with the same default. Defaults are float32 values (as Python floats)."""
import json
import os
import re
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


def float32(value):
    return struct.unpack("<f", struct.pack("<f", float(value)))[0]


def rows(name):
    with open(os.path.join(HERE, name), encoding="utf-8") as f:
        return [line.rstrip("\n").split("\t") for line in f if line.strip() and not line.startswith("#")]


def parameters():
    """287 dicts {"identifier", "displayName", "default", "versionHint"} in index order."""
    table = {}
    for index, identifier, display_name, default in rows("expected_registry.tsv"):
        assert int(index) not in table, index
        table[int(index)] = {"identifier": identifier, "displayName": display_name, "default": float32(default)}
    for index in range(125, 212):
        assert index not in table, index
        a = table[index - 87]
        table[index] = {key: re.sub(r"Amp ([1-6])A", r"Amp \1B", value) if isinstance(value, str) else value
                        for key, value in a.items()}
    assert sorted(table) == list(range(287))
    for index, row in table.items():
        row["versionHint"] = 1 if index <= 250 else 2
    return [table[index] for index in range(287)]


def metadata(kind):
    """The (key, default) pairs of "program" or "session" metadata in registration order."""
    return [(key, json.loads(default)) for k, key, default in rows("expected_metadata.tsv") if k == kind]


def same_json(a, b):
    """Equal values of equal JSON types (so 120.0 is not 120 and false is not 0)."""
    return type(a) is type(b) and a == b
