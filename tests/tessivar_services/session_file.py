#!/usr/bin/env python3
"""Independent reference for the session file: the key from hashlib, the cipher from the openssl command.

    session_file.py check WRITTEN MADE TEXT
prints one JSON object: "key" (hex of the key bytes of WRITTEN), "plain" (WRITTEN decrypted by openssl, as text, or
null when openssl refuses it), "plainHex" (the same bytes in hex); and writes TEXT encrypted by openssl under the key
of MADE to MADE (mode 0600).
"""

import hashlib
import json
import os
import subprocess
import sys


def key_hex(path):
    # The first 16 hexadecimal characters of the path's MD5 digest, taken as ASCII bytes.
    return hashlib.md5(path.encode("utf-8")).hexdigest()[:16].encode("ascii").hex()


def openssl(args, data):
    return subprocess.run(["openssl", "enc", "-aes-128-ecb"] + args, input=data, capture_output=True)


def main():
    if len(sys.argv) != 5 or sys.argv[1] != "check":
        sys.exit(__doc__)
    written, made, text = sys.argv[2], sys.argv[3], sys.argv[4]
    result = {"key": key_hex(written)}
    with open(written, "rb") as f:
        decrypted = openssl(["-d", "-K", key_hex(written)], f.read())
    if decrypted.returncode == 0:
        result["plain"] = decrypted.stdout.decode("utf-8", "replace")
        result["plainHex"] = decrypted.stdout.hex()
    else:
        result["plain"] = None
    encrypted = openssl(["-K", key_hex(made)], text.encode("utf-8"))
    if encrypted.returncode != 0:
        sys.exit("openssl could not encrypt: " + encrypted.stderr.decode())
    descriptor = os.open(made, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o600)
    with os.fdopen(descriptor, "wb") as f:
        f.write(encrypted.stdout)
    print(json.dumps(result))


main()
