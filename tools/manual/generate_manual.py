#!/usr/bin/env python3
"""Writes the user manual as a PDF 1.4 file from its text (tools/manual/manual.txt).

    generate_manual.py manual.txt "Tessivar - User Manual.pdf"

Standard library only. The text is a light markup: "# " a title, "## " a heading, "- " an item, blank lines between
paragraphs. Pages are A4 in the base-14 Helvetica faces (nothing embedded), text in WinAnsi (Latin-1) encoding. The
file carries no date or identifier: the same text always gives the same bytes.
"""

import sys

PAGE_WIDTH = 595
PAGE_HEIGHT = 842
MARGIN = 64
BODY_SIZE = 11
LEADING = 1.45

# Advance widths of Helvetica and Helvetica-Bold (per 1000 units) for the printable ASCII range, from the
# base-14 font metrics; characters outside it are measured as an "n".
HELVETICA = [
    278, 278, 355, 556, 556, 889, 667, 191, 333, 333, 389, 584, 278, 333, 278, 278, 556, 556, 556, 556, 556, 556,
    556, 556, 556, 556, 278, 278, 584, 584, 584, 556, 1015, 667, 667, 722, 722, 667, 611, 778, 722, 278, 500, 667,
    556, 833, 722, 778, 667, 778, 722, 667, 611, 722, 667, 944, 667, 667, 611, 278, 278, 278, 469, 556, 333, 556,
    556, 500, 556, 556, 278, 556, 556, 222, 222, 500, 222, 833, 556, 556, 556, 556, 333, 500, 278, 556, 500, 722,
    500, 500, 500, 334, 260, 334, 584,
]
HELVETICA_BOLD = [
    278, 333, 474, 556, 556, 889, 722, 238, 333, 333, 389, 584, 278, 333, 278, 278, 556, 556, 556, 556, 556, 556,
    556, 556, 556, 556, 333, 333, 584, 584, 584, 611, 975, 722, 722, 722, 722, 667, 611, 778, 722, 278, 556, 722,
    611, 833, 722, 778, 667, 778, 722, 667, 611, 722, 667, 944, 667, 667, 611, 333, 278, 333, 584, 556, 333, 556,
    611, 556, 611, 556, 333, 611, 611, 278, 278, 556, 278, 889, 611, 611, 611, 611, 389, 556, 333, 611, 556, 778,
    556, 556, 500, 389, 280, 389, 584,
]


def text_width(text, size, bold):
    table = HELVETICA_BOLD if bold else HELVETICA
    units = 0
    for ch in text:
        code = ord(ch)
        units += table[code - 32] if 32 <= code <= 126 else table[ord("n") - 32]
    return units * size / 1000.0


def wrap(text, size, bold, width):
    lines, line = [], ""
    for word in text.split():
        candidate = word if not line else line + " " + word
        if line and text_width(candidate, size, bold) > width:
            lines.append(line)
            line = word
        else:
            line = candidate
    if line:
        lines.append(line)
    return lines


def escape(text):
    data = text.encode("latin-1", errors="replace")
    out = bytearray()
    for byte in data:
        if byte in b"\\()":
            out += b"\\" + bytes([byte])
        elif byte < 32 or byte > 126:
            out += b"\\%03o" % byte
        else:
            out.append(byte)
    return out.decode("ascii")


def blocks(source):
    """(kind, text) for each title, heading, item and paragraph."""
    result, paragraph = [], []

    def flush():
        if paragraph:
            result.append(("para", " ".join(paragraph)))
            paragraph.clear()

    for raw in source.splitlines():
        line = raw.strip()
        if not line:
            flush()
        elif line.startswith("## "):
            flush()
            result.append(("heading", line[3:]))
        elif line.startswith("# "):
            flush()
            result.append(("title", line[2:]))
        elif line.startswith("- "):
            flush()
            result.append(("item", line[2:]))
        else:
            paragraph.append(line)
    flush()
    return result


def layout(source):
    """The content stream of each page."""
    styles = {"title": (20, True, 18), "heading": (14, True, 14), "item": (BODY_SIZE, False, 4), "para": (BODY_SIZE, False, 8)}
    pages, ops = [], []
    y = PAGE_HEIGHT - MARGIN
    for kind, text in blocks(source):
        size, bold, space_before = styles[kind]
        indent = 14 if kind == "item" else 0
        lines = wrap(text, size, bold, PAGE_WIDTH - 2 * MARGIN - indent)
        step = size * LEADING
        if ops:
            y -= space_before
        if y - step * min(len(lines), 2) < MARGIN:
            pages.append(ops)
            ops, y = [], PAGE_HEIGHT - MARGIN
        font = "/F2" if bold else "/F1"
        for index, line in enumerate(lines):
            if y - step < MARGIN:
                pages.append(ops)
                ops, y = [], PAGE_HEIGHT - MARGIN
            y -= step
            if kind == "item" and index == 0:
                ops.append("BT %s %d Tf %d %.2f Td (%s) Tj ET" % (font, size, MARGIN, y, escape("-")))
            ops.append("BT %s %d Tf %d %.2f Td (%s) Tj ET" % (font, size, MARGIN + indent, y, escape(line)))
    if ops:
        pages.append(ops)
    return ["\n".join(page).encode("ascii") + b"\n" for page in pages]


def build_pdf(source):
    streams = layout(source)
    objects = []  # bodies, object n at index n - 1
    page_ids = [5 + 2 * i for i in range(len(streams))]
    objects.append(b"<< /Type /Catalog /Pages 2 0 R >>")
    kids = " ".join("%d 0 R" % pid for pid in page_ids)
    objects.append(("<< /Type /Pages /Kids [%s] /Count %d >>" % (kids, len(page_ids))).encode("ascii"))
    objects.append(b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>")
    objects.append(b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica-Bold /Encoding /WinAnsiEncoding >>")
    for stream in streams:
        page_id = 5 + len(objects) - 4
        objects.append(("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 %d %d] /Resources << /Font << /F1 3 0 R /F2 4 0 R >> >> "
                        "/Contents %d 0 R >>" % (PAGE_WIDTH, PAGE_HEIGHT, page_id + 1)).encode("ascii"))
        objects.append(b"<< /Length %d >>\nstream\n" % len(stream) + stream + b"endstream")
    info_id = len(objects) + 1
    objects.append(b"<< /Title (Tessivar - User Manual) /Producer (tools/manual/generate_manual.py) >>")

    out = bytearray(b"%PDF-1.4\n%\xe2\xe3\xcf\xd3\n")
    offsets = []
    for number, body in enumerate(objects, start=1):
        offsets.append(len(out))
        out += b"%d 0 obj\n" % number + body + b"\nendobj\n"
    xref = len(out)
    out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
    for offset in offsets:
        out += b"%010d 00000 n \n" % offset
    out += b"trailer\n<< /Size %d /Root 1 0 R /Info %d 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objects) + 1, info_id, xref)
    return bytes(out)


def main(argv):
    if len(argv) != 3:
        sys.stderr.write("usage: generate_manual.py manual.txt output.pdf\n")
        return 2
    with open(argv[1], encoding="utf-8") as source:
        data = build_pdf(source.read())
    with open(argv[2], "wb") as target:
        target.write(data)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
