#!/usr/bin/python3
"""Times FontForge's removeOverlap() and booleanOperations' union over every glyph of a font, for
comparison with bench/overlap_bench (the same glyphs, decomposed). For measurement only.

Usage: overlap_compare.py FONT[#FACE] [GLYPH_LIMIT]   (#FACE: the face of a font collection, from 0;
GLYPH_LIMIT: the first glyphs of the glyph order only)
"""
import sys
import time


def time_fontforge(path, face, limit):
    import fontforge
    if face is not None:
        path = "%s(%s)" % (path, fontforge.fontsInFile(path)[face])
    font = fontforge.open(path)
    if font.cidfontname:
        font.cidFlatten()  # one glyph list in glyph order, as the other two see it
    names = [g for g in font if font[g].originalgid < limit and font[g].isWorthOutputting()]
    layers = []
    for n in names:
        g = font[n]
        layer = g.layers[g.activeLayer]
        for ref in g.references:  # decomposed, like the other two
            other = font[ref[0]].layers[g.activeLayer].dup()
            other.transform(ref[1])
            layer += other
        layers.append(layer)
    t = time.perf_counter()
    for layer in layers:
        layer.removeOverlap()
    return len(layers), time.perf_counter() - t


def time_booleanoperations(path, face, limit):
    from booleanOperations import BooleanOperationManager
    from fontTools.pens.recordingPen import DecomposingRecordingPen, RecordingPen
    from fontTools.pens.pointPen import SegmentToPointPen
    from fontTools.ttLib import TTFont

    font = TTFont(path, fontNumber=face) if face is not None else TTFont(path)
    gs = font.getGlyphSet()
    names = font.getGlyphOrder()[:limit]

    # booleanOperations takes contours that draw themselves into a point pen.
    class Contour:
        def __init__(self, ops):
            self.ops = ops

        def draw(self, pen):
            rp = RecordingPen()
            rp.value = self.ops
            rp.replay(pen)

        def drawPoints(self, pointPen):
            self.draw(SegmentToPointPen(pointPen))

        def __len__(self):
            return len(self.ops)

    from fontTools.pens.basePen import decomposeQuadraticSegment

    def cubic_ops(ops):
        # booleanOperations takes no quadratic segments: each becomes the same curve as a cubic.
        out, cur = [], None
        for op, args in ops:
            if op == "qCurveTo" and args[-1] is not None:
                for c, e in decomposeQuadraticSegment(args):
                    out.append(("curveTo", ((cur[0] + 2 / 3 * (c[0] - cur[0]), cur[1] + 2 / 3 * (c[1] - cur[1])),
                                            (e[0] + 2 / 3 * (c[0] - e[0]), e[1] + 2 / 3 * (c[1] - e[1])), e)))
                    cur = e
                continue
            out.append((op, args))
            if args:
                cur = args[-1]
        return out

    glyphs = []
    for n in names:
        pen = DecomposingRecordingPen(gs)
        gs[n].draw(pen)
        contours, cur = [], []
        for op in cubic_ops(pen.value):
            cur.append(op)
            if op[0] in ("closePath", "endPath"):
                contours.append(Contour(cur))
                cur = []
        glyphs.append(contours)
    t = time.perf_counter()
    failed = 0
    for contours in glyphs:
        if contours:
            try:
                BooleanOperationManager.union(contours, _PointRecorder())
            except Exception:
                failed += 1
    if failed:
        print("booleanOperations failed on %d glyphs" % failed)
    return len(glyphs), time.perf_counter() - t


class _PointRecorder:
    def beginPath(self, identifier=None, **kw):
        pass

    def addPoint(self, pt, segmentType=None, smooth=False, name=None, identifier=None, **kw):
        pass

    def endPath(self):
        pass

    def addComponent(self, *a, **kw):
        pass


def main():
    path, _, face = sys.argv[1].partition("#")
    face = int(face) if face else None
    limit = int(sys.argv[2]) if len(sys.argv) > 2 else 10 ** 9
    for name, fn in (("fontforge removeOverlap", time_fontforge), ("booleanOperations union", time_booleanoperations)):
        try:
            n, dt = fn(path, face, limit)
            print("%-26s %6d glyphs %9.3f s %9.1f us/glyph" % (name, n, dt, dt / max(n, 1) * 1e6))
        except Exception as e:  # a missing package is reported, not fatal
            print("%-26s unavailable: %s" % (name, e))


if __name__ == "__main__":
    main()
