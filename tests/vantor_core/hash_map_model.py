"""Reference model of the chained hash map and its ordered variant, for HashMapModelTest.

Reads a script (file named on the command line), one operation per line:
    map <string|int|uchar|pointer> <plain|insertion|access>
    put <key> <value>
    remove <key>
    get <key>
    clear
    dump
String keys are written as "s" followed by the hex digits of their UTF-8 bytes; the other keys
as decimal numbers. Every "dump" prints one line:
    <capacity> <threshold> <size> | <key>=<value> ... in bucket walk order [| <key> ... in list order]
with every item preceded by one space.
"""

import sys

MAXIMUM_CAPACITY = 1 << 30


def to_int32(value):
    value &= 0xFFFFFFFF
    return value - (1 << 32) if value & 0x80000000 else value


def string_hash(data):
    h = 0
    for byte in data:
        signed = byte - 256 if byte >= 128 else byte
        h = to_int32(h * 31 + signed)
    return h


def int_hash(value):
    if value == -(1 << 31):
        return value
    return abs(value)


def key_hash(kind, key):
    if kind == "string":
        return string_hash(bytes.fromhex(key[1:]))
    value = int(key)
    if kind == "int":
        return int_hash(value)
    return value  # unsigned char: the value; pointer: the signed 64-bit address


def bucket_index(hash_value, capacity):
    remainder = abs(hash_value) % capacity
    if hash_value < 0:
        remainder = -remainder
    h = remainder  # lies strictly between -capacity and capacity: a 32-bit value
    h ^= (h >> 20) ^ (h >> 12)  # Python shifts of negative numbers are arithmetic
    h ^= (h >> 7) ^ (h >> 4)
    return h & (capacity - 1)


class Model:
    def __init__(self, kind, mode):
        self.kind = kind
        self.mode = mode  # plain, insertion or access
        self.capacity = 16
        self.threshold = 12
        self.buckets = [[] for _ in range(16)]  # each chain: list of [key, value], head first
        self.count = 0
        self.order = []  # keys, position 0 first

    def index(self, key):
        return bucket_index(key_hash(self.kind, key), self.capacity)

    def find(self, key):
        for entry in self.buckets[self.index(key)]:
            if entry[0] == key:
                return entry
        return None

    def touch(self, key):
        if self.mode == "access" and key in self.order:
            self.order.remove(key)
            self.order.insert(0, key)

    def put(self, key, value):
        entry = self.find(key)
        if entry is not None:
            entry[1] = value
            self.touch(key)
            return
        self.buckets[self.index(key)].insert(0, [key, value])
        if self.mode == "insertion":
            self.order.append(key)
        elif self.mode == "access":
            self.order.insert(0, key)
        before = self.count
        self.count += 1
        if before >= self.threshold:
            self.resize(self.capacity * 2)

    def resize(self, requested):
        requested = min(requested, MAXIMUM_CAPACITY)
        target = self.capacity
        while target < requested:
            target *= 2
        if self.mode == "plain":
            walk = [(k, v) for chain in self.buckets for k, v in chain]
        else:
            values = {k: v for chain in self.buckets for k, v in chain}
            walk = [(k, values[k]) for k in self.order]
        self.capacity = target
        self.threshold = int(target * 0.75)
        self.buckets = [[] for _ in range(target)]
        for k, v in walk:
            self.buckets[self.index(k)].insert(0, [k, v])

    def remove(self, key):
        chain = self.buckets[self.index(key)]
        for position, entry in enumerate(chain):
            if entry[0] == key:
                del chain[position]
                self.count -= 1
                if key in self.order:
                    self.order.remove(key)
                return

    def get(self, key):
        if self.find(key) is not None:
            self.touch(key)

    def clear(self):
        self.buckets = [[] for _ in range(self.capacity)]
        self.count = 0
        self.order = []

    def dump(self):
        line = "%d %d %d |" % (self.capacity, self.threshold, self.count)
        line += "".join(" %s=%s" % (k, v) for chain in self.buckets for k, v in chain)
        if self.mode != "plain":
            line += " |" + "".join(" " + k for k in self.order)
        return line


def main():
    model = None
    output = []
    with open(sys.argv[1]) as script:
        for line in script:
            words = line.split()
            if not words:
                continue
            operation = words[0]
            if operation == "map":
                model = Model(words[1], words[2])
            elif operation == "put":
                model.put(words[1], words[2])
            elif operation == "remove":
                model.remove(words[1])
            elif operation == "get":
                model.get(words[1])
            elif operation == "clear":
                model.clear()
            elif operation == "dump":
                output.append(model.dump())
            else:
                raise ValueError("unknown operation: " + operation)
    sys.stdout.write("\n".join(output) + "\n")


if __name__ == "__main__":
    main()
