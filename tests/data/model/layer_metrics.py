# Side-bearing oracles of a TrueType font, per glyph with an outline: index, advance, the curves'
# horizontal extent under the italic shear x' = x + tan(angle)*y - caretOffset (fontTools'
# BoundsPen behind a TransformPen), and the leftmost and rightmost crossings of the upright
# outline with the line y = HEIGHT (bezierTools' line intersections), or "-" when it crosses none.
# The first line gives the angle and the caret offset. The curves are drawn from the glyf
# coordinates as stored, single-point contours left out.
import math
import sys
from fontTools.misc.bezierTools import curveLineIntersections, lineLineIntersections
from fontTools.pens.basePen import BasePen
from fontTools.pens.boundsPen import BoundsPen
from fontTools.pens.transformPen import TransformPen
from fontTools.ttLib import TTFont
from fontTools.ttLib.tables._g_l_y_f import Glyph, GlyphCoordinates

HEIGHT = float(sys.argv[2])


class Segments(BasePen):
    def __init__(self):
        super().__init__(None)
        self.segments = []
        self.start = self.cur = None

    def _moveTo(self, p):
        self.start = self.cur = p

    def _lineTo(self, p):
        self.segments.append((self.cur, p))
        self.cur = p

    def _qCurveToOne(self, p1, p2):
        self.segments.append((self.cur, p1, p2))
        self.cur = p2

    def _curveToOne(self, p1, p2, p3):
        self.segments.append((self.cur, p1, p2, p3))
        self.cur = p3

    def _closePath(self):
        if self.cur != self.start:
            self.segments.append((self.cur, self.start))
        self.cur = self.start


font = TTFont(sys.argv[1])
glyf = font["glyf"]
hmtx = font["hmtx"]
angle = font["post"].italicAngle
caret = font["hhea"].caretOffset
print("angle", "%.17g" % angle, caret)
shear = (1, 0, math.tan(math.radians(angle)), 1, -caret, 0)
line = ((-100000, HEIGHT), (100000, HEIGHT))
for i, name in enumerate(font.getGlyphOrder()):
    coords, ends, flags = glyf[name].getCoordinates(glyf)
    kept = Glyph()
    kept.coordinates, kept.endPtsOfContours, kept.flags = GlyphCoordinates(), [], bytearray()
    start = 0
    for end in ends:
        if end > start:
            kept.coordinates.extend(coords[start:end + 1])
            kept.flags.extend(flags[start:end + 1])
            kept.endPtsOfContours.append(len(kept.coordinates) - 1)
        start = end + 1
    if not kept.endPtsOfContours:
        continue
    kept.numberOfContours = len(kept.endPtsOfContours)
    bounds = BoundsPen(None)
    kept.draw(TransformPen(bounds, shear), glyf)
    segs = Segments()
    kept.draw(segs, glyf)
    xs = []
    for s in segs.segments:
        if len(s) == 2:
            xs += [p.pt[0] for p in lineLineIntersections(s[0], s[1], *line) if 0 <= p.t1 <= 1]
        else:
            xs += [p.pt[0] for p in curveLineIntersections(s, line)]
    cross = "%.17g %.17g" % (min(xs), max(xs)) if xs else "-"
    print(i, hmtx[name][0], "%.17g %.17g" % (bounds.bounds[0], bounds.bounds[2]), cross)
