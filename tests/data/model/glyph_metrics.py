# Per glyph of a TrueType font: index, advance and the bounds of the glyf points with the
# components resolved (contours of a single point included, as in the glyf header), then the bounds
# of the curves themselves (fontTools' BoundsPen), or "-" for a glyph without outline. Contours of
# a single point carry hinting positions, no ink: the curves' bounds leave them out. The curves are drawn from the glyf coordinates as
# stored: a glyph set would move them to the hmtx side-bearing where the two disagree.
import sys
from fontTools.pens.boundsPen import BoundsPen
from fontTools.ttLib import TTFont
from fontTools.ttLib.tables._g_l_y_f import Glyph, GlyphCoordinates

font = TTFont(sys.argv[1])
glyf = font["glyf"]
hmtx = font["hmtx"]
for i, name in enumerate(font.getGlyphOrder()):
    adv = hmtx[name][0]
    coords, ends, flags = glyf[name].getCoordinates(glyf)
    points, start = [], 0
    kept = Glyph()
    kept.coordinates, kept.endPtsOfContours, kept.flags = GlyphCoordinates(), [], bytearray()
    for end in ends:
        points.extend(coords[start:end + 1])
        if end > start:
            kept.coordinates.extend(coords[start:end + 1])
            kept.flags.extend(flags[start:end + 1])
            kept.endPtsOfContours.append(len(kept.coordinates) - 1)
        start = end + 1
    if not points:
        print(i, adv, "-")
        continue
    kept.numberOfContours = len(kept.endPtsOfContours)
    xs = [p[0] for p in points]
    ys = [p[1] for p in points]
    pen = BoundsPen(None)
    kept.draw(pen, glyf)
    tight = pen.bounds or (min(xs), min(ys), max(xs), max(ys))
    print(i, adv, " ".join("%.17g" % v for v in (min(xs), min(ys), max(xs), max(ys)) + tuple(tight)))
