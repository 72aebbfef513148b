#!/usr/bin/env python3
"""Independent model of the circuit library's chained hash map with String keys.

Reads put operations from the file named by the first argument, one per line: "<int value> <key as hex bytes>"
(the hex part may be empty for the empty key). Prints the final table as
    buckets <count> threshold <threshold> size <size>
followed by one line per entry in iteration order (buckets in index order, each chain from its head):
    <bucket index> <key as hex bytes> <value>

Rules modelled:
- hash: h = 0, then h = h * 31 + c for each byte c taken as a signed 8-bit value, wrapping to 32 bits;
- bucket index: m = h mod B with the sign of h; m ^= (m >> 20) ^ (m >> 12);
  index = (m ^ (m >> 7) ^ (m >> 4)) & (B - 1), shifts arithmetic;
- a new map has 16 buckets, threshold 12, load factor 0.75;
- put replaces the value of an existing key without resizing; a new entry becomes the head of its chain and,
  when the size before the addition was >= threshold, the table is rebuilt with twice the buckets;
- a rebuild walks the old buckets in index order and each chain from head to tail, putting every entry at the
  head of its new chain; threshold = int(buckets * load factor).
"""
import sys

LOAD_FACTOR = 0.75
MAX_BUCKETS = 1 << 30


def to_int32(x):
    x &= 0xFFFFFFFF
    return x - (1 << 32) if x & 0x80000000 else x


def hash_key(key):
    h = 0
    for byte in key:
        signed = byte - 256 if byte >= 128 else byte
        h = to_int32(h * 31 + signed)
    return h


def index_for(h, buckets):
    m = abs(h) % buckets
    if h < 0:
        m = -m
    m = m ^ (m >> 20) ^ (m >> 12)
    return (m ^ (m >> 7) ^ (m >> 4)) & (buckets - 1)


class Model:
    def __init__(self):
        self.buckets = [[] for _ in range(16)]  # each chain listed head first
        self.size = 0
        self.threshold = int(16 * LOAD_FACTOR)

    def put(self, key, value):
        chain = self.buckets[index_for(hash_key(key), len(self.buckets))]
        for entry in chain:
            if entry[0] == key:
                entry[1] = value
                return
        chain.insert(0, [key, value])
        before = self.size
        self.size += 1
        if before >= self.threshold:
            self.resize(2 * len(self.buckets))

    def resize(self, n):
        count = 1
        while count < n and count < MAX_BUCKETS:
            count *= 2
        rebuilt = [[] for _ in range(count)]
        for chain in self.buckets:
            for entry in chain:
                rebuilt[index_for(hash_key(entry[0]), count)].insert(0, entry)
        self.buckets = rebuilt
        self.threshold = int(count * LOAD_FACTOR)


def main():
    model = Model()
    with open(sys.argv[1], encoding="ascii") as f:
        for line in f:
            line = line.rstrip("\n")
            if not line:
                continue
            parts = line.split(" ", 1)
            model.put(bytes.fromhex(parts[1] if len(parts) > 1 else ""), int(parts[0]))

    print(f"buckets {len(model.buckets)} threshold {model.threshold} size {model.size}")
    for index, chain in enumerate(model.buckets):
        for key, value in chain:
            print(f"{index} {key.hex()} {value}")


if __name__ == "__main__":
    main()
