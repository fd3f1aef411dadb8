#!/usr/bin/python3
"""Writes the glyph outline fixtures of the path library tests (tests/data/pathlib/*.txt).

Run with Debian's /usr/bin/python3 (it has fontTools). Each glyph becomes
    glyph <label>
    M x y | L x y | Q x1 y1 x y | C x1 y1 x2 y2 x y | Z
    end
with coordinates in font units, one contour per M ... Z run.
"""
import os
import sys

from fontTools.pens.basePen import BasePen
from fontTools.ttLib import TTFont

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "..", "tests", "data", "pathlib")


class TextPen(BasePen):
    def __init__(self, glyphset, lines):
        super().__init__(glyphset)
        self.lines = lines

    def _moveTo(self, p):
        self.lines.append("M %g %g" % p)

    def _lineTo(self, p):
        self.lines.append("L %g %g" % p)

    def _qCurveToOne(self, p1, p2):
        self.lines.append("Q %g %g %g %g" % (p1 + p2))

    def _curveToOne(self, p1, p2, p3):
        self.lines.append("C %g %g %g %g %g %g" % (p1 + p2 + p3))

    def _closePath(self):
        self.lines.append("Z")

    _endPath = _closePath


def glyphs(path, names, font_number=0, chars=None):
    font = TTFont(path, fontNumber=font_number, lazy=True)
    gs = font.getGlyphSet()
    cmap = font.getBestCmap()
    wanted = list(names)
    for ch in chars or "":
        wanted.append(cmap[ord(ch)])
    out = []
    label_base = os.path.splitext(os.path.basename(path))[0]
    for name in wanted:
        lines = ["glyph %s/%s" % (label_base, name)]
        gs[name].draw(TextPen(gs, lines))
        lines.append("end")
        out.append("\n".join(lines))
    return out


def write(name, blocks):
    with open(os.path.join(OUT, name), "w") as f:
        f.write("\n".join(blocks) + "\n")


def main():
    latin = "ABOQRSabgos8&@%"
    blocks = []
    blocks += glyphs("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", [], chars=latin)
    blocks += glyphs("/usr/share/fonts/opentype/cantarell/Cantarell-Regular.otf", [], chars=latin)
    blocks += glyphs("/usr/share/fonts/truetype/liberation2/LiberationSerif-Regular.ttf", [], chars="Ag&")
    write("latin_glyphs.txt", blocks)
    # Two complex CJK glyphs for the union benchmark and the CJK tests.
    write("cjk_glyphs.txt", glyphs("/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc", [], chars="\u9f98\u9b31"))
    return 0


if __name__ == "__main__":
    sys.exit(main())
