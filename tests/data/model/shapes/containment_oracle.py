# Which contour of a glyph lies directly inside which, by brute force through fontTools'
# PointInsidePen: contour i is inside contour j when j contains i's first point; its direct
# container is the smallest such j by area. Arguments: font path, glyph names. Output: JSON, per
# glyph a list of {"box": control bounds, "parent": index or -1, "depth": nesting depth}.
import json
import sys

from fontTools.pens.areaPen import AreaPen
from fontTools.pens.pointInsidePen import PointInsidePen
from fontTools.pens.recordingPen import RecordingPen
from fontTools.ttLib import TTFont


def split(ops):
    contours, current = [], []
    for op, args in ops:
        current.append((op, args))
        if op in ("closePath", "endPath"):
            contours.append(current)
            current = []
    return contours


def replay(contour, pen):
    for op, args in contour:
        getattr(pen, op)(*args)


font = TTFont(sys.argv[1])
glyphs = font.getGlyphSet()
result = {}
for name in sys.argv[2:]:
    rec = RecordingPen()
    glyphs[name].draw(rec)
    contours = split(rec.value)
    info = []
    for c in contours:
        pts = [p for _, args in c for p in args]
        xs, ys = [p[0] for p in pts], [p[1] for p in pts]
        area = AreaPen()
        replay(c, area)
        info.append({"box": [min(xs), min(ys), max(xs), max(ys)], "probe": c[0][1][0], "area": abs(area.value)})
    for i, a in enumerate(info):
        best = -1
        for j, b in enumerate(info):
            if i == j:
                continue
            pen = PointInsidePen(None, a["probe"])
            replay(contours[j], pen)
            if pen.getResult() and (best < 0 or b["area"] < info[best]["area"]):
                best = j
        a["parent"] = best
    for a in info:
        d, p = 0, a["parent"]
        while p >= 0:
            d, p = d + 1, info[p]["parent"]
        a["depth"] = d
    result[name] = [{"box": a["box"], "parent": a["parent"], "depth": a["depth"]} for a in info]
json.dump(result, sys.stdout)
