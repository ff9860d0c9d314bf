#!/usr/bin/python3
"""Writes the faces the font viewer's tests page through, with the 2D tests' face builder.

    make_font_viewer_faces.py <output folder>

"one-page.ttf": U+0041-0059, 25 characters, exactly one page.
"no-text.ttf": only U+001F, below the first character the viewer lists, so it lists nothing.
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "v", "v_graphics2d"))
from make_test_face import build  # noqa: E402


def main(argv):
    if len(argv) != 2:
        sys.stderr.write(__doc__)
        return 2
    os.makedirs(argv[1], exist_ok=True)
    build(os.path.join(argv[1], "one-page.ttf"), "Viewer One Page", list(range(0x41, 0x5A)))
    build(os.path.join(argv[1], "no-text.ttf"), "Viewer No Text", [0x1F])
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
