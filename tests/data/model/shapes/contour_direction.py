# Checks the contour directions and order the application made for a table of glyphs: the signed
# area of every contour from fontTools' AreaPen, its nesting depth from PointInsidePen over the
# other contours of the same shape. Outermost contours must be positive (counter-clockwise) and
# each level inwards alternates; in "arrange" mode the absolute areas must not grow along the
# list. The absolute areas must equal those of the source glyph. Prints "checked N" and one line
# per mismatch.
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from fontTools.pens.areaPen import AreaPen  # noqa: E402
from fontTools.pens.pointInsidePen import PointInsidePen  # noqa: E402
from fontTools.pens.recordingPen import RecordingPen  # noqa: E402
from fontTools.ttLib import TTFont  # noqa: E402

from outline_segments import draw_source, parse  # noqa: E402

TOL = 1e-6


def draw(pen, segs):
    pen.moveTo(segs[0][1])
    for s in segs:
        if s[0] == "L":
            pen.lineTo(s[2])
        else:
            pen.curveTo(s[2], s[3], s[4])
    pen.closePath()


def area(segs):
    pen = AreaPen()
    draw(pen, segs)
    return pen.value


def inside(segs, point):
    pen = PointInsidePen(None, point)
    draw(pen, segs)
    return pen.getResult()


def source_areas(font, name):
    rec = RecordingPen()
    draw_source(font, name, rec)
    out, pen = [], AreaPen()
    # A contour of off-curve points only arrives as one qCurveTo without a moveTo.
    for op, args in rec.value:
        getattr(pen, op)(*args)
        if op in ("closePath", "endPath"):
            out.append(abs(pen.value))
            pen = AreaPen()
    return sorted(out)


def main():
    font = TTFont(sys.argv[1])
    mode = sys.argv[2]
    order = font.getGlyphOrder()
    checked = 0
    with open(sys.argv[3]) as dump:
        for line in dump:
            idx, ours = parse(line)
            name = order[idx]
            areas = [area(c) for c in ours]
            for i, c in enumerate(ours):
                probe = c[0][1]
                depth = sum(1 for j, k in enumerate(ours) if j != i and inside(k, probe))
                if (areas[i] > 0) != (depth % 2 == 0):
                    print("direction", name, "contour", i, "depth", depth, "area", areas[i])
            if mode == "arrange":
                for a, b in zip(areas, areas[1:]):
                    if abs(b) > abs(a) + TOL:
                        print("order", name, [round(a, 1) for a in areas])
                        break
            theirs = source_areas(font, name)
            mine = sorted(abs(a) for a in areas)
            if len(mine) != len(theirs) or any(abs(a - b) > TOL * max(1, b) for a, b in zip(mine, theirs)):
                print("areas", name, mine, theirs)
            checked += 1
    print("checked", checked)


if __name__ == "__main__":
    main()
