# Overlap removal oracle: reads lines "gid area xmin ymin xmax ymax" that the application wrote
# for glyphs of a font, merges the same glyphs with booleanOperations and prints one line per
# glyph that differs: area beyond 0.1 % (and 0.5 units), or a bound beyond 0.5 units. Composite
# glyphs are passed over. Prints "checked N" first. Arguments: font file, dump file.
import sys

from booleanOperations.booleanGlyph import BooleanGlyph
from fontTools.pens.areaPen import AreaPen
from fontTools.pens.basePen import BasePen
from fontTools.pens.boundsPen import BoundsPen
from fontTools.ttLib import TTFont


class ToCubic(BasePen):
    # BasePen splits quadratic runs and raises each piece to a cubic, which booleanOperations needs.
    def __init__(self, out):
        super().__init__(None)
        self.out = out

    def _moveTo(self, p):
        self.out.moveTo(p)

    def _lineTo(self, p):
        self.out.lineTo(p)

    def _curveToOne(self, a, b, c):
        self.out.curveTo(a, b, c)

    def _closePath(self):
        self.out.closePath()

    def _endPath(self):
        self.out.endPath()


def main():
    font = TTFont(sys.argv[1])
    order = font.getGlyphOrder()
    gs = font.getGlyphSet()
    glyf = font["glyf"] if "glyf" in font else None
    lines = []
    checked = 0
    for line in open(sys.argv[2]):
        f = line.split()
        gid = int(f[0])
        area, box = float(f[1]), [float(v) for v in f[2:6]]
        name = order[gid]
        if glyf is not None and glyf[name].isComposite():
            continue
        g = BooleanGlyph()
        gs[name].draw(ToCubic(g.getPen()))
        merged = g.removeOverlap()
        ap = AreaPen()
        merged.draw(ap)
        bp = BoundsPen(None)
        merged.draw(bp)
        checked += 1
        want = abs(ap.value)
        if abs(abs(area) - want) > max(0.5, want * 0.001):
            lines.append("%s area %.3f want %.3f" % (name, area, want))
        if bp.bounds and any(abs(a - b) > 0.5 for a, b in zip(box, bp.bounds)):
            lines.append("%s bounds %s want %s" % (name, box, bp.bounds))
    print("checked", checked)
    for l in lines:
        print(l)


main()
