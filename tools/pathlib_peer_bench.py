#!/usr/bin/python3
"""Times FontForge's removeOverlap() and booleanOperations' union on the glyphs of the path library
benchmark (tests/data/pathlib), for comparison with bench/pathlib_boolean_bench. Measurement only."""
import os
import time

HERE = os.path.dirname(os.path.abspath(__file__))
DATA = os.path.join(HERE, "..", "tests", "data", "pathlib")


def read(name):
    glyphs, cur, pt = [], None, (0, 0)
    for line in open(os.path.join(DATA, name)):
        f = line.split()
        if not f:
            continue
        if f[0] == "glyph":
            cur = []
            glyphs.append(cur)
        elif f[0] in "MLQC":
            v = [float(x) for x in f[1:]]
            if f[0] == "M":
                cur.append([])
            if f[0] == "Q":
                (x0, y0), (qx, qy, x, y) = pt, v
                v = [x0 + 2 * (qx - x0) / 3, y0 + 2 * (qy - y0) / 3, x + 2 * (qx - x) / 3, y + 2 * (qy - y) / 3, x, y]
                f[0] = "C"
            cur[-1].append((f[0], v))
            pt = (v[-2], v[-1])
    return glyphs


def draw(pen, glyph, dx=0, dy=0):
    for contour in glyph:
        for kind, v in contour:
            pts = [(v[i] + dx, v[i + 1] + dy) for i in range(0, len(v), 2)]
            if kind == "M":
                pen.moveTo(pts[0])
            elif kind == "L":
                pen.lineTo(pts[0])
            else:
                pen.curveTo(*pts)
        pen.closePath()


def timeit(fn, repeat):
    best = 1e9
    for _ in range(repeat):
        t = time.perf_counter()
        fn()
        best = min(best, time.perf_counter() - t)
    return best * 1000


def main():
    cjk = read("cjk_glyphs.txt")
    latin = read("latin_glyphs.txt")
    try:
        import fontforge

        def ff_layer(parts):
            font = fontforge.font()
            g = font.createChar(-1, "x")
            pen = g.glyphPen()
            for glyph, dx, dy in parts:
                draw(pen, glyph, dx, dy)
            pen = None
            return g

        def ff_cjk():
            ff_layer([(cjk[0], 0, 0), (cjk[1], 13.1, 7.9)]).removeOverlap()

        def ff_latin():
            for gl in latin:
                ff_layer([(gl, 0, 0), (gl, 37.3, 21.7)]).removeOverlap()

        print("fontforge removeOverlap cjk union: %.2f ms" % timeit(ff_cjk, 10))
        print("fontforge removeOverlap latin set (%d glyphs): %.2f ms" % (len(latin), timeit(ff_latin, 5)))
    except ImportError:
        print("fontforge not available")
    try:
        from booleanOperations.booleanGlyph import BooleanGlyph

        def bglyph(glyph, dx, dy):
            g = BooleanGlyph()
            draw(g.getPen(), glyph, dx, dy)
            return g

        def bo_cjk():
            bglyph(cjk[0], 0, 0).union(bglyph(cjk[1], 13.1, 7.9))

        def bo_latin():
            for gl in latin:
                g = BooleanGlyph()
                draw(g.getPen(), gl, 0, 0)
                draw(g.getPen(), gl, 37.3, 21.7)
                g.removeOverlap()

        print("booleanOperations union cjk: %.2f ms" % timeit(bo_cjk, 10))
        print("booleanOperations removeOverlap latin set (%d glyphs): %.2f ms" % (len(latin), timeit(bo_latin, 5)))
    except ImportError:
        print("booleanOperations not available")


if __name__ == "__main__":
    main()
