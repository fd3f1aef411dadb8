# Reference strokes of polylines under round joins and butt ends: the union (booleanOperations)
# of one rectangle per segment and one disc per inner node, every point within half the width
# of the line. Reads JSON on stdin: a list of cases, each {"points": [[x, y], ...], "width": w}.
# Prints per case the area of the union (fontTools' AreaPen).
import json
import math
import sys

from booleanOperations.booleanGlyph import BooleanGlyph
from fontTools.pens.areaPen import AreaPen


def polygon(pen, pts):
    pen.moveTo(pts[0])
    for p in pts[1:]:
        pen.lineTo(p)
    pen.closePath()


def reference(points, width):
    h = width / 2.0
    g = BooleanGlyph()
    pen = g.getPen()
    for (x0, y0), (x1, y1) in zip(points, points[1:]):
        dx, dy = x1 - x0, y1 - y0
        n = math.hypot(dx, dy)
        nx, ny = -dy / n * h, dx / n * h
        polygon(pen, [(x0 + nx, y0 + ny), (x0 - nx, y0 - ny), (x1 - nx, y1 - ny), (x1 + nx, y1 + ny)])
    for x, y in points[1:-1]:
        steps = 720
        polygon(pen, [(x + h * math.cos(2 * math.pi * i / steps), y + h * math.sin(2 * math.pi * i / steps))
                      for i in range(steps)])
    result = g.removeOverlap()
    area = AreaPen()
    result.draw(area)
    return abs(area.value)


for case in json.load(sys.stdin):
    print("%.6f" % reference([tuple(p) for p in case["points"]], case["width"]))
