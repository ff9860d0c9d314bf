#!/usr/bin/python3
"""Builds the program's embedded TrueType faces with fontTools from installed files only.

  make_fonts.py internal <DejaVuSans.ttf> <output.ttf>
      The built-in face: DejaVu Sans cut down to U+0020-007E, U+00A0-00FF, U+2026 and U+FFFD.
  make_fonts.py merge <output.ttf> <input.woff>...
      One face of several script subsets of the same family (same units per em).
"""
import sys

from fontTools import subset
from fontTools.merge import Merger
from fontTools.ttLib import TTFont

INTERNAL_CODE_POINTS = list(range(0x20, 0x7F)) + list(range(0xA0, 0x100)) + [0x2026, 0xFFFD]


def make_internal(source, output):
    options = subset.Options()
    options.layout_features = ["*"]
    options.name_IDs = ["*"]
    options.notdef_outline = True
    options.hinting = True
    options.drop_tables += ["FFTM"]
    font = TTFont(source)
    subsetter = subset.Subsetter(options)
    subsetter.populate(unicodes=INTERNAL_CODE_POINTS)
    subsetter.subset(font)
    font.flavor = None
    font.save(output)


def merge(output, inputs):
    font = Merger().merge(inputs)
    font.flavor = None
    font.save(output)


def main(argv):
    if len(argv) == 4 and argv[1] == "internal":
        make_internal(argv[2], argv[3])
    elif len(argv) >= 4 and argv[1] == "merge":
        merge(argv[2], argv[3:])
    else:
        sys.stderr.write(__doc__)
        return 2
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
