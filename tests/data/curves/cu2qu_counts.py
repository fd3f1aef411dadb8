# Off-curve point counts of fontTools' cu2qu on every cubic of a CFF font: "<font> <curves> <offs>".
import math
import sys

from fontTools.cu2qu import curve_to_quadratic
from fontTools.pens.recordingPen import RecordingPen
from fontTools.ttLib import TTFont

max_err = float(sys.argv[1])
for path in sys.argv[2:]:
    font = TTFont(path)
    glyphs = font.getGlyphSet()
    curves = offs = 0
    for name in font.getGlyphOrder():
        pen = RecordingPen()
        glyphs[name].draw(pen)
        cur = None
        for op, args in pen.value:
            if op == "moveTo":
                cur = args[0]
            elif op == "lineTo":
                cur = args[0]
            elif op == "curveTo":
                quad = curve_to_quadratic([cur] + list(args), max_err)
                curves += 1
                offs += len(quad) - 2
                cur = args[-1]
            elif op == "closePath" or op == "endPath":
                cur = None
    print(path, curves, offs)
