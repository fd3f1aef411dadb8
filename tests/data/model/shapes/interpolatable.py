# Interpolation compatibility of the same glyphs in two masters, by fontTools' interpolatable
# check: prints "name 1" when it finds no structural problem (contour count, node count or
# segment kinds), else "name 0". Arguments: the two font files, then the glyph names.
import sys

from fontTools.ttLib import TTFont
from fontTools.varLib import interpolatable

STRUCTURAL = {"path_count", "node_count", "node_incompatibility", "open_path", "missing"}


def main():
    a, b = TTFont(sys.argv[1]), TTFont(sys.argv[2])
    names = sys.argv[3:]
    sets = [a.getGlyphSet(), b.getGlyphSet()]
    problems = interpolatable.test(sets, glyphs=names, names=["a", "b"])
    for n in names:
        bad = any(p["type"] in STRUCTURAL for p in problems.get(n, []))
        print(n, 0 if bad else 1)


main()
