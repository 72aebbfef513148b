#!/usr/bin/python3
"""Derives the program's LCD face from Debian's DSEG14 Classic Regular (fonts-dseg, SIL Open Font License 1.1).

The face lacks "#", which the tuner's note names need ("A#", "C#", ...). This adds a "#" glyph drawn like the face's
own segments (two upright and two level bars, each one segment wide, inside the cell of the other characters), maps it
to U+0023, and renames the face: the licence reserves the original's name for the original, so the family, full,
unique, PostScript and sample names become our own, and the name records that quoted the reserved name say so without
it (the copyright notice and licence travel with the face as OFL-LCD.txt). Every time stamp is fixed, so the output is
the same bytes on every run.

    derive_lcd_face.py <DSEG14Classic-Regular.ttf> <output.ttf>

Needs Debian's python3-fonttools. LCD-CHANGES.txt beside this script logs the change.
"""

import sys

from fontTools.pens.ttGlyphPen import TTGlyphPen
from fontTools.ttLib import TTFont

FAMILY = "Tessivar LCD"
STYLE = "Regular"
FULL_NAME = FAMILY + " " + STYLE
POSTSCRIPT_NAME = "TessivarLCD-Regular"
VERSION = "Version 1.00"
# 2026-01-01 00:00:00 UTC in seconds since 1904-01-01, the epoch of the font's time stamps.
FIXED_TIMESTAMP = 3850329600

COPYRIGHT = ("Copyright (c) 2018, keshikan (http://www.keshikan.net). "
             "Modified for Tessivar: number sign added, renamed.")
LICENSE = ("This Font Software is licensed under the SIL Open Font License, Version 1.1. "
           "This license is available with a FAQ at: http://scripts.sil.org/OFL")

# The "#" in font units (1000 per em). The face's segments are 93 units wide; its characters fill x 99..717 within
# an advance of 816, the horizontal segments run from x 144 to 672 and the vertical ones from y 45 to 955 (the inner
# ones from 113 to 887). The bars of the sign follow that: two uprights around the cell's centre line (x 408) and two
# level bars around its middle (y 500), the level bars broken where they meet the uprights, as separate segments are.
SEGMENT = 93
GAP = 14
UPRIGHTS = (258, 465)            # left edges of the two upright bars
UPRIGHT_SPAN = (113, 887)        # their bottom and top
LEVELS = (296, 611)              # bottom edges of the two level bars
LEVEL_SPAN = (144, 672)          # their left and right ends


def rectangle(pen, x0, y0, x1, y1):
    """One closed contour, clockwise (the outer direction of TrueType outlines)."""
    pen.moveTo((x0, y0))
    pen.lineTo((x0, y1))
    pen.lineTo((x1, y1))
    pen.lineTo((x1, y0))
    pen.closePath()


def number_sign_glyph(glyph_set):
    pen = TTGlyphPen(glyph_set)
    for x in UPRIGHTS:
        rectangle(pen, x, UPRIGHT_SPAN[0], x + SEGMENT, UPRIGHT_SPAN[1])
    for y in LEVELS:
        edges = [LEVEL_SPAN[0]]
        for x in UPRIGHTS:
            edges += [x - GAP, x + SEGMENT + GAP]
        edges.append(LEVEL_SPAN[1])
        for left, right in zip(edges[0::2], edges[1::2]):
            rectangle(pen, left, y, right, y + SEGMENT)
    return pen.glyph()


def derive(source_path, output_path):
    font = TTFont(source_path, recalcTimestamp=False)
    cmap = font.getBestCmap()
    if 0x23 in cmap:
        raise SystemExit("derive_lcd_face.py: the source face already has a '#'")
    reference = cmap[ord("0")]
    advance, _ = font["hmtx"][reference]

    glyph = number_sign_glyph(font.getGlyphSet())
    order = font.getGlyphOrder() + ["numbersign"]
    font.setGlyphOrder(order)
    font["glyf"].glyphOrder = order
    font["glyf"]["numbersign"] = glyph
    glyph.recalcBounds(font["glyf"])
    font["hmtx"]["numbersign"] = (advance, glyph.xMin)
    for table in font["cmap"].tables:
        if table.isUnicode() or table.format == 0:
            table.cmap[0x23] = "numbersign"

    names = font["name"]
    replacements = {
        0: COPYRIGHT,
        1: FAMILY,
        2: STYLE,
        3: FULL_NAME + " : " + VERSION,
        4: FULL_NAME,
        5: VERSION,
        6: POSTSCRIPT_NAME,
        13: LICENSE,
        19: "12:34 A#",
    }
    for record in names.names:
        if record.nameID in replacements:
            record.string = replacements[record.nameID]
    for record in names.names:
        if "DSEG" in record.toUnicode():
            raise SystemExit("derive_lcd_face.py: name record %d still holds the reserved name" % record.nameID)

    font["head"].fontRevision = 1.0
    font["head"].created = FIXED_TIMESTAMP
    font["head"].modified = FIXED_TIMESTAMP
    if "FFTM" in font:
        del font["FFTM"]
    font.save(output_path, reorderTables=True)


if __name__ == "__main__":
    if len(sys.argv) != 3:
        raise SystemExit(__doc__)
    derive(sys.argv[1], sys.argv[2])
