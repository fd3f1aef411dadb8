# fontTools' arc length of one cubic given as JSON points on stdin.
import json
import sys

from fontTools.misc.bezierTools import calcCubicArcLength

p = [tuple(q) for q in json.load(sys.stdin)]
print(repr(calcCubicArcLength(*p, tolerance=1e-12)))
