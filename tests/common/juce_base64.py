"""The base-64 text of juce::MemoryBlock (toBase64Encoding / fromBase64Encoding), written independently: the decimal
byte count, a ".", then six bits per character, least significant bits first, in the alphabet below. It is not
RFC 4648 Base64."""

ALPHABET = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+"


def encode(data: bytes) -> str:
    value = int.from_bytes(data, "little")
    count = (len(data) * 8 + 5) // 6
    return f"{len(data)}." + "".join(ALPHABET[(value >> (6 * i)) & 63] for i in range(count))


def decode(text: str) -> bytes:
    """The bytes of a base-64 text; ValueError when it is not one."""
    text = text.strip()
    size_text, dot, body = text.partition(".")
    if not dot or not size_text.isdigit():
        raise ValueError("no byte count")
    size = int(size_text)
    value = 0
    for i, char in enumerate(body):
        index = ALPHABET.find(char)
        if index < 0:
            raise ValueError(f"character {char!r} is not in the alphabet")
        value |= index << (6 * i)
    return (value & ((1 << (8 * size)) - 1)).to_bytes(size, "little")
