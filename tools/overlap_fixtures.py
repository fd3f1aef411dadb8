#!/usr/bin/python3
"""Writes glyph outlines of a font as plain point lists for the overlap engine's tests and benchmark.

Usage: overlap_fixtures.py FONT[#FACE] OUT [--first=N | GLYPH ...]
(no glyph names: every glyph of the font; --first=N: the first N glyphs of the glyph order;
#FACE: the face of a font collection, from 0)

Composite glyphs are drawn decomposed, so overlapping components come out as overlapping contours.
Format, one record per line:  g NAME  |  c  (a new contour)  |  p X Y T  with T = 1 on-curve,
0 quadratic off-curve, 2 cubic control point. Each contour starts with its first on-curve point;
a contour of off-curve points only starts at the implied point between its last and first point.
Needs fontTools: run with Debian's /usr/bin/python3.
"""
import sys

from fontTools.pens.recordingPen import DecomposingRecordingPen
from fontTools.ttLib import TTFont


def contours_of(glyph_set, name):
    pen = DecomposingRecordingPen(glyph_set)
    glyph_set[name].draw(pen)
    out = []
    cur = None
    for op, args in pen.value:
        if op == "moveTo":
            cur = [(args[0], 1)]
            out.append(cur)
        elif op == "lineTo":
            cur.append((args[0], 1))
        elif op == "curveTo":
            cur.extend([(args[0], 2), (args[1], 2), (args[2], 1)])
        elif op == "qCurveTo":
            if args[-1] is None:  # only off-curve points
                offs = list(args[:-1])
                a, b = offs[-1], offs[0]
                cur = [(((a[0] + b[0]) / 2, (a[1] + b[1]) / 2), 1)] + [(p, 0) for p in offs]
                out.append(cur)
            else:
                cur.extend([(p, 0) for p in args[:-1]] + [(args[-1], 1)])
        elif op in ("closePath", "endPath"):
            # The closing segment back to the start is implied.
            if cur and len(cur) > 1 and cur[-1][1] == 1 and cur[-1][0] == cur[0][0]:
                cur.pop()
            cur = None
    return [c for c in out if len(c) > 1]


def open_font(arg):
    path, _, face = arg.partition("#")
    return TTFont(path, fontNumber=int(face)) if face else TTFont(path)


def main():
    font = open_font(sys.argv[1])
    names = sys.argv[3:] or font.getGlyphOrder()
    if len(names) == 1 and names[0].startswith("--first="):
        names = font.getGlyphOrder()[:int(names[0].split("=", 1)[1])]
    glyph_set = font.getGlyphSet()
    with open(sys.argv[2], "w") as f:
        f.write("# %s\n" % sys.argv[1].rsplit("/", 1)[-1])
        for name in names:
            f.write("g %s\n" % name)
            for contour in contours_of(glyph_set, name):
                f.write("c\n")
                for (x, y), t in contour:
                    f.write("p %s %s %d\n" % (repr(float(x)).rstrip("0").rstrip(".") if x != int(x) else int(x),
                                              repr(float(y)).rstrip("0").rstrip(".") if y != int(y) else int(y), t))


if __name__ == "__main__":
    main()
