#!/usr/bin/python3
"""Independent reference for the JSON reader and writer tests: Python's own json module.

    json_reference.py dump FILE...          read each file with json.loads(strict=False) and print
                                            its tree, one line per file
    json_reference.py generate DIR N SEED   write N documents DIR/0.json ... with json.dumps
                                            (ensure_ascii=False) and print the tree of each
    json_reference.py large FILE SEED       write one large document to FILE and print its tree:
                                            a string value of about 256 KB, most of it escapes,
                                            and an object of 20 000 members written with 4 000
                                            repeated names among them

Trees are printed in the form of canonical() in JSONTestTrees.h: N, B0/B1, I<int>,
D<16 hex digits of the IEEE bits>, S<hex of the UTF-8 bytes>, O<count> with K<hex name> and the
value of each member, A<count> with the elements, separated by spaces.

Generated documents stay inside what the system's reader takes: an object or array root, ints
within 32 bits, finite floats, member names that are not empty and hold no backslash or double
quote, and strings without control characters (json.dumps would write them as \\n or \\u
escapes, which the reader refuses).
"""

import json
import os
import random
import struct
import sys


def canonical(value):
    if value is None:
        return "N"
    if value is True:
        return "B1"
    if value is False:
        return "B0"
    if isinstance(value, int):
        return "I%d" % value
    if isinstance(value, float):
        return "D%016x" % struct.unpack("<Q", struct.pack("<d", value))[0]
    if isinstance(value, str):
        return "S" + value.encode("utf-8").hex()
    if isinstance(value, dict):
        parts = ["O%d" % len(value)]
        for name, member in value.items():
            parts.append("K" + name.encode("utf-8").hex())
            parts.append(canonical(member))
        return " ".join(parts)
    if isinstance(value, list):
        return " ".join(["A%d" % len(value)] + [canonical(element) for element in value])
    raise TypeError(type(value))


def dump(paths):
    for path in paths:
        with open(path, "rb") as f:
            text = f.read().decode("utf-8")
        print(canonical(json.loads(text, strict=False)))


# Characters for names and strings: ASCII (JSON's structural characters included), two-, three-
# and four-byte UTF-8, the last code point before the surrogates and the first after them.
ASCII = [chr(c) for c in range(0x20, 0x7F)] + ["\x7f"]
WIDE = ["\u00e9", "\u00df", "\u0416", "\u05d0", "\u4e2d", "\u6587", "\u20ac", "\ud7ff", "\ue000",
        "\uffff", "\U0001f3b8", "\U0001f600", "\U00010000", "\U0010ffff", "\u2028", "\u00a0"]


def random_text(rng, allow_empty, forbidden):
    length = rng.randint(0 if allow_empty else 1, 12)
    chars = []
    while len(chars) < length:
        c = rng.choice(WIDE) if rng.random() < 0.3 else rng.choice(ASCII)
        if c not in forbidden:
            chars.append(c)
    return "".join(chars)


def random_float(rng):
    kind = rng.randrange(9)
    if kind == 0:
        return rng.uniform(-1e6, 1e6)
    if kind == 1:
        return rng.choice([-1.0, 1.0]) * 10.0 ** rng.uniform(-300, 300)
    if kind == 2:
        return rng.choice([0.0, -0.0, 1.0, 3.0, 1e16, 1e-7, 0.1, 5e-324, 2.2250738585072014e-308,
                           1.7976931348623157e308, -1.5e300])
    if kind == 3:
        return float(rng.randint(-2**31, 2**31 - 1))
    if kind == 4:
        return struct.unpack("<d", struct.pack("<Q", rng.getrandbits(64) & 0x7FEFFFFFFFFFFFFF))[0]
    return rng.uniform(-1.0, 1.0) * rng.choice([1.0, 1000.0, 1e-3])


def random_value(rng, depth):
    kind = rng.randrange(9 if depth < 5 else 6)
    if kind == 0:
        return None
    if kind == 1:
        return rng.random() < 0.5
    if kind == 2:
        return rng.choice([rng.randint(-2**31, 2**31 - 1), 0, -1, 2**31 - 1, -2**31])
    if kind == 3:
        return random_float(rng)
    if kind in (4, 5):
        return random_text(rng, True, "")
    return random_container(rng, depth + 1)


def random_container(rng, depth):
    count = rng.randint(0, 5)
    if rng.random() < 0.5:
        return [random_value(rng, depth) for _ in range(count)]
    members = {}
    for _ in range(count):
        members[random_text(rng, False, "\\\"")] = random_value(rng, depth)
    return members


def generate(folder, count, seed):
    rng = random.Random(seed)
    layouts = [
        {},
        {"separators": (",", ":")},
        {"indent": 2},
        {"indent": "\t"},
        {"indent": 1, "separators": (" ,\r\n", " :\t")},
        {"sort_keys": True},
    ]
    for i in range(count):
        root = random_container(rng, 0)
        text = json.dumps(root, ensure_ascii=False, **layouts[i % len(layouts)])
        if i % 7 == 0:
            text = "\n " + text + "\n"
        with open(os.path.join(folder, "%d.json" % i), "wb") as f:
            f.write(text.encode("utf-8"))
        print(canonical(json.loads(text)))


def large(path, seed):
    rng = random.Random(seed)
    pieces = ["\\", '"', "\\\\", '\\"', "\\u0041", "a", "/", "u", " ", "{", "]", "\u00e9", "\u4e2d",
              "\U0001f3b8"]
    escaped = []
    size = 0
    while size < 256 * 1024:
        piece = rng.choice(pieces)
        escaped.append(piece)
        size += len(json.dumps(piece, ensure_ascii=False).encode("utf-8")) - 2

    def member_value(i):
        kind = rng.randrange(5)
        if kind == 0:
            return rng.randint(-2**31, 2**31 - 1)
        if kind == 1:
            return "".join(rng.choice(pieces) for _ in range(rng.randrange(6)))
        if kind == 2:
            return [i, None, True]
        if kind == 3:
            return {"v": i, "w": "\\" * rng.randrange(3)}
        return False

    # Written by hand, so that names repeat: json.loads keeps a repeated name at its first
    # position with its last value.
    names = [("m%d" if i % 10 else "\u00e9t\u00e9 %d") % i for i in range(20000)]
    names += [rng.choice(names) for _ in range(4000)]
    rng.shuffle(names)
    members = [json.dumps(name, ensure_ascii=False) + " : " + json.dumps(member_value(i), ensure_ascii=False)
               for i, name in enumerate(names)]
    text = ('{ "escapes" : ' + json.dumps("".join(escaped), ensure_ascii=False) +
            ', "members" : { ' + ", ".join(members) + ' }, "after" : [ 1, "\\\\" ] }')
    with open(path, "wb") as f:
        f.write(text.encode("utf-8"))
    print(canonical(json.loads(text)))


def main():
    if len(sys.argv) >= 2 and sys.argv[1] == "dump":
        dump(sys.argv[2:])
    elif len(sys.argv) == 5 and sys.argv[1] == "generate":
        generate(sys.argv[2], int(sys.argv[3]), int(sys.argv[4]))
    elif len(sys.argv) == 4 and sys.argv[1] == "large":
        large(sys.argv[2], int(sys.argv[3]))
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main()
