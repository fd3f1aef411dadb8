# Per glyph of a TrueType font: index, advance and the bounds of the glyf points with the
# components resolved, or "-" for a glyph without outline. Contours of a single point are left
# out: they carry hinting positions, no ink, and the outline reader drops them.
import sys
from fontTools.ttLib import TTFont

font = TTFont(sys.argv[1])
glyf = font["glyf"]
hmtx = font["hmtx"]
for i, name in enumerate(font.getGlyphOrder()):
    adv = hmtx[name][0]
    coords, ends, _ = glyf[name].getCoordinates(glyf)
    points, start = [], 0
    for end in ends:
        if end > start:
            points.extend(coords[start:end + 1])
        start = end + 1
    if not points:
        print(i, adv, "-")
        continue
    xs = [p[0] for p in points]
    ys = [p[1] for p in points]
    print(i, adv, " ".join("%.17g" % v for v in (min(xs), min(ys), max(xs), max(ys))))
