# fontTools' crossings of segment pairs where the second is a line (curveLineIntersections solves
# them in closed form). fontTools rounds the roots to six decimals, which moves a point by up to
# 1e-3 units; each root is polished by Newton steps on the distance from the line before the
# point is taken. Input: JSON list of [segment, line], each a list of points. Output per pair: a
# list of [x, y, t on the segment, t on the line].
import json
import sys

from fontTools.misc.bezierTools import segmentSegmentIntersections


def point(seg, t):
    u = 1 - t
    if len(seg) == 2:
        w = [u, t]
    elif len(seg) == 3:
        w = [u * u, 2 * u * t, t * t]
    else:
        w = [u ** 3, 3 * u * u * t, 3 * u * t * t, t ** 3]
    return (sum(a * p[0] for a, p in zip(w, seg)), sum(a * p[1] for a, p in zip(w, seg)))


def polish(seg, line, t):
    (x1, y1), (x2, y2) = line
    dx, dy = x2 - x1, y2 - y1

    def f(t):
        x, y = point(seg, t)
        return (x - x1) * dy - (y - y1) * dx

    for _ in range(20):
        h = 1e-7
        d = (f(t + h) - f(t - h)) / (2 * h)
        if d == 0:
            break
        step = f(t) / d
        t -= step
        if abs(step) < 1e-15:
            break
    x, y = point(seg, t)
    s = ((x - x1) * dx + (y - y1) * dy) / (dx * dx + dy * dy)
    return [x, y, t, s]


out = []
for seg, line in json.load(sys.stdin):
    seg = [tuple(p) for p in seg]
    line = [tuple(p) for p in line]
    found = segmentSegmentIntersections(seg, line)
    out.append([polish(seg, line, i.t1) for i in found])
json.dump(out, sys.stdout)
