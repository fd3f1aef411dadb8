# fontTools' answers for single segments: halves, a middle piece, exact bounds and the area
# between the segment and its chord. Input and output are JSON on stdin and stdout.
import json
import sys

from fontTools.misc.bezierTools import (calcCubicBounds, calcQuadraticBounds, splitCubicAtT,
                                        splitQuadraticAtT, splitLine)
from fontTools.pens.areaPen import AreaPen


def answer(case):
    pts = [tuple(p) for p in case["points"]]
    t0, t1 = case["t0"], case["t1"]
    out = {}
    if len(pts) == 4:
        out["halves"] = splitCubicAtT(*pts, 0.5)
        out["piece"] = splitCubicAtT(*pts, t0, t1)[1]
        out["bounds"] = calcCubicBounds(*pts)
    elif len(pts) == 3:
        out["halves"] = splitQuadraticAtT(*pts, 0.5)
        out["piece"] = splitQuadraticAtT(*pts, t0, t1)[1]
        out["bounds"] = calcQuadraticBounds(*pts)
    pen = AreaPen()
    pen.moveTo(pts[0])
    if len(pts) == 4:
        pen.curveTo(*pts[1:])
    elif len(pts) == 3:
        pen.qCurveTo(*pts[1:])
    else:
        pen.lineTo(pts[1])
    pen.closePath()
    out["area"] = pen.value
    return out


json.dump([answer(c) for c in json.load(sys.stdin)], sys.stdout)
