#!/usr/bin/python3
"""Writes the tiny TrueType faces the 2D tests measure exactly.

  make_test_face.py <output folder>

"g2d-test.ttf": 2048 units per em, ascender 1900, descender -500, line gap 100 (height 2500);
U+0020-007E, every printing glyph a box 1024 units wide (exactly 10 px at pixel size 20, 8 px
at 16) inked from x 128 to 896 and from the baseline to 1400; the space has no outline.
"g2d-test-noq.ttf": the same without '?'.
"""
import os
import sys

from fontTools.fontBuilder import FontBuilder
from fontTools.pens.ttGlyphPen import TTGlyphPen

UPEM = 2048
ASCENDER = 1900
DESCENDER = -500
LINE_GAP = 100
ADVANCE = 1024


def box():
    pen = TTGlyphPen(None)
    pen.moveTo((128, 0))
    pen.lineTo((128, 1400))
    pen.lineTo((896, 1400))
    pen.lineTo((896, 0))
    pen.closePath()
    return pen.glyph()


def empty():
    return TTGlyphPen(None).glyph()


def build(path, family, code_points):
    names = [".notdef"] + ["u%04X" % c for c in code_points]
    cmap = {c: "u%04X" % c for c in code_points}
    glyphs = {".notdef": box()}
    for c in code_points:
        glyphs["u%04X" % c] = empty() if c == 0x20 else box()
    fb = FontBuilder(UPEM, isTTF=True)
    fb.setupGlyphOrder(names)
    fb.setupCharacterMap(cmap)
    fb.setupGlyf(glyphs)
    fb.setupHorizontalMetrics({name: (ADVANCE, 0 if name == "u0020" else 128) for name in names})
    fb.setupHorizontalHeader(ascent=ASCENDER, descent=DESCENDER, lineGap=LINE_GAP)
    fb.setupNameTable({"familyName": family, "styleName": "Regular"})
    fb.setupOS2(sTypoAscender=ASCENDER, sTypoDescender=DESCENDER, sTypoLineGap=LINE_GAP,
                usWinAscent=ASCENDER, usWinDescent=-DESCENDER)
    fb.setupPost()
    fb.save(path)


def main(argv):
    if len(argv) != 2:
        sys.stderr.write(__doc__)
        return 2
    os.makedirs(argv[1], exist_ok=True)
    printable = list(range(0x20, 0x7F))
    build(os.path.join(argv[1], "g2d-test.ttf"), "G2D Test", printable)
    build(os.path.join(argv[1], "g2d-test-noq.ttf"), "G2D Test NoQ", [c for c in printable if c != 0x3F])
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
