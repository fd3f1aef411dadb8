# Oracles of contour clipping. Reads cases as JSON on stdin; each case has "subject" and "shape"
# (contours as lists of segments, each segment 2 to 4 points), "subject_points" and
# "shape_points" (points sampled on the clipped pieces). Prints per case one line: the area of
# booleanOperations' intersection of subject and shape, and the largest distance of the sampled
# points from their source outline, found on fontTools' bezierTools curves.
import json
import math
import sys

from booleanOperations.booleanGlyph import BooleanGlyph
from fontTools.misc.bezierTools import segmentPointAtT
from fontTools.pens.areaPen import AreaPen


def draw(pen, contours):
    for c in contours:
        pen.moveTo(tuple(c[0][0]))
        for s in c:
            pts = [tuple(p) for p in s[1:]]
            if len(s) == 2:
                pen.lineTo(pts[0])
            elif len(s) == 3:
                # booleanOperations takes cubics only: the exact degree elevation.
                (x0, y0), (x1, y1), (x2, y2) = s[0], s[1], s[2]
                pen.curveTo((x0 + 2 * (x1 - x0) / 3, y0 + 2 * (y1 - y0) / 3),
                            (x2 + 2 * (x1 - x2) / 3, y2 + 2 * (y1 - y2) / 3), (x2, y2))
            else:
                pen.curveTo(*pts)
        pen.closePath()


def glyph(contours):
    g = BooleanGlyph()
    draw(g.getPen(), contours)
    return g


def distance(p, contours):
    best = float("inf")
    for c in contours:
        for s in c:
            seg = [tuple(q) for q in s]
            n = 400
            bt = 0.0
            for i in range(n + 1):
                t = i / n
                q = segmentPointAtT(seg, t)
                d = math.hypot(q[0] - p[0], q[1] - p[1])
                if d < best:
                    best, bt = d, t
            lo, hi = max(0.0, bt - 1.0 / n), min(1.0, bt + 1.0 / n)
            for _ in range(60):
                m1, m2 = lo + (hi - lo) / 3, hi - (hi - lo) / 3
                q1, q2 = segmentPointAtT(seg, m1), segmentPointAtT(seg, m2)
                d1 = math.hypot(q1[0] - p[0], q1[1] - p[1])
                d2 = math.hypot(q2[0] - p[0], q2[1] - p[1])
                if d1 < d2:
                    hi = m2
                else:
                    lo = m1
                best = min(best, d1, d2)
    return best


def main():
    for case in json.load(sys.stdin):
        inter = glyph(case["subject"]).intersection(glyph(case["shape"]))
        pen = AreaPen()
        inter.draw(pen)
        worst = 0.0
        for p in case["subject_points"]:
            worst = max(worst, distance(p, case["subject"]))
        for p in case["shape_points"]:
            worst = max(worst, distance(p, case["shape"]))
        print("%.6f %.6f" % (abs(pen.value), worst))


main()
