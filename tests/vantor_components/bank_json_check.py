"""Reads a bank file written by ProgramBank::toJSON with Python's json module and checks the member
order and the JSON types of every member. Prints one summary line and exits 0 when all is well;
prints the first problem and exits 1 otherwise.

Usage: bank_json_check.py <bank file>"""
import json
import sys


def pairs(items):
    return items  # keep members as an ordered list of (name, value)


def names(obj):
    return [name for name, _ in obj]


def member(obj, name):
    for key, value in obj:
        if key == name:
            return value
    raise KeyError(name)


def is_object(value):
    return isinstance(value, list) and all(isinstance(p, tuple) and len(p) == 2 for p in value)


def is_int(value):
    return isinstance(value, int) and not isinstance(value, bool)


def is_number(value):
    return isinstance(value, (int, float)) and not isinstance(value, bool)


def check(condition, message):
    if not condition:
        print("FAIL: " + message)
        sys.exit(1)


def main():
    with open(sys.argv[1], "rb") as stream:
        raw = stream.read()
    check(not raw.startswith(b"\xef\xbb\xbf"), "byte-order mark")
    bank = json.loads(raw.decode("utf-8"), object_pairs_hook=pairs)

    check(is_object(bank), "root is not an object")
    expected = ["Name", "Application", "Attributes", "Metadata", "Programs", "Default Program"]
    if "Metadata" not in names(bank):
        expected.remove("Metadata")
    check(names(bank) == expected, "bank members %s" % names(bank))
    check(isinstance(member(bank, "Name"), str), "bank name type")

    application = member(bank, "Application")
    check(names(application) == ["Name", "Vendor", "Version"], "application members")
    check(all(isinstance(v, str) for _, v in application), "application member types")

    attributes = member(bank, "Attributes")
    check(names(attributes) == ["Read Only", "Version"], "bank attribute members")
    check(isinstance(member(attributes, "Read Only"), bool), "bank read-only type")
    check(is_int(member(attributes, "Version")), "bank version type")
    if "Metadata" in names(bank):
        check(is_object(member(bank, "Metadata")), "bank metadata type")
    check(is_int(member(bank, "Default Program")), "default program type")

    programs = member(bank, "Programs")
    check(isinstance(programs, list), "programs type")
    parameter_count = 0
    for program in programs:
        keys = names(program)
        check(keys[:4] == ["Model", "Name", "Attributes", "Parameters"] and keys[4:] in ([], ["Metadata"]),
              "program members %s" % keys)
        check(member(program, "Model") is None or isinstance(member(program, "Model"), str), "model type")
        check(isinstance(member(program, "Name"), str), "program name type")
        program_attributes = member(program, "Attributes")
        check(names(program_attributes) == ["Read Only", "Copyable", "Bank", "Version"], "program attributes")
        check(isinstance(member(program_attributes, "Read Only"), bool), "program read-only type")
        check(isinstance(member(program_attributes, "Copyable"), bool), "copyable type")
        check(member(program_attributes, "Bank") == member(bank, "Name"), "program bank name")
        check(member(program_attributes, "Version") == member(attributes, "Version"), "program bank version")
        for element in member(program, "Parameters"):
            check(is_object(element) and len(element) == 1, "parameter element")
            check(is_number(element[0][1]) and 0.0 <= element[0][1] <= 1.0, "parameter value")
            parameter_count += 1
        if "Metadata" in keys:
            check(is_object(member(program, "Metadata")), "program metadata type")

    print("%s|%s|%d|%d|%d|%s" % (member(bank, "Name"), member(application, "Version"), len(programs),
                                parameter_count, member(bank, "Default Program"),
                                ",".join(member(p, "Name") for p in programs)))


main()
