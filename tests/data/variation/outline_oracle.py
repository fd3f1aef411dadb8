"""Outlines in and out of fontTools for the prepolation tests.

masters FONT AXIS VALUE[,VALUE...] GLYPH...   glyph outlines at each axis value
measure FILE                                  area and bounds of each outline in FILE

Outline text: "outline" starts one, "contour" (or "open") starts a contour, node lines are
"KIND X Y" with KIND m (move), l (on), q (quadratic off), c (cubic handle).
"""
import sys

from fontTools.pens.areaPen import AreaPen
from fontTools.pens.boundsPen import BoundsPen
from fontTools.pens.basePen import AbstractPen


class NodePen(AbstractPen):
    def __init__(self):
        self.lines = []

    def moveTo(self, p):
        self.lines.append("contour")
        self.lines.append("m %r %r" % p)

    def lineTo(self, p):
        self.lines.append("l %r %r" % p)

    def qCurveTo(self, *pts):
        for p in pts[:-1]:
            self.lines.append("q %r %r" % p)
        if pts[-1] is not None:
            self.lines.append("l %r %r" % pts[-1])

    def curveTo(self, *pts):
        for p in pts[:-1]:
            self.lines.append("c %r %r" % p)
        self.lines.append("l %r %r" % pts[-1])

    def closePath(self):
        pass

    def endPath(self):
        for i in range(len(self.lines) - 1, -1, -1):
            if self.lines[i] == "contour":
                self.lines[i] = "open"
                break

    def addComponent(self, name, transform):
        raise ValueError("components are not expected")


def masters(font, axis, values, glyphs):
    from fontTools.ttLib import TTFont
    f = TTFont(font)
    cmap = f.getBestCmap()
    for value in values.split(","):
        gs = f.getGlyphSet(location={axis: float(value)}, normalized=False)
        for g in glyphs:
            name = cmap.get(ord(g), g) if len(g) == 1 else g
            pen = NodePen()
            gs[name].draw(pen)
            print("outline")
            print("\n".join(pen.lines))


def draw(contours, pen):
    for closed, nodes in contours:
        # Start at an on-curve node so the pen protocol holds.
        k = next(i for i, n in enumerate(nodes) if n[0] in "ml")
        nodes = nodes[k:] + nodes[:k]
        pen.moveTo(nodes[0][1])
        pending = []
        for kind, p in nodes[1:] + ([nodes[0]] if closed else []):
            if kind in "qc":
                pending.append((kind, p))
                continue
            if not pending:
                pen.lineTo(p)
            elif pending[0][0] == "q":
                pen.qCurveTo(*[q for _, q in pending], p)
            else:
                hs = [q for _, q in pending]
                if len(hs) == 1:
                    hs = hs * 2
                pen.curveTo(*hs, p)
            pending = []
        if closed:
            pen.closePath()
        else:
            pen.endPath()


def measure(path):
    outlines = []
    for line in open(path):
        parts = line.split()
        if not parts:
            continue
        if parts[0] == "outline":
            outlines.append([])
        elif parts[0] in ("contour", "open"):
            outlines[-1].append((parts[0] == "contour", []))
        else:
            outlines[-1][-1][1].append((parts[0], (float(parts[1]), float(parts[2]))))
    for o in outlines:
        area, bounds = AreaPen(), BoundsPen(None)
        draw(o, area)
        draw(o, bounds)
        b = bounds.bounds or (0, 0, 0, 0)
        print("%r %r %r %r %r" % (area.value, b[0], b[1], b[2], b[3]))


if __name__ == "__main__":
    if sys.argv[1] == "masters":
        masters(sys.argv[2], sys.argv[3], sys.argv[4], sys.argv[5:])
    else:
        measure(sys.argv[2])
