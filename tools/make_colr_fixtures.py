#!/usr/bin/python3
"""Builds the COLR/CPAL test fonts with fontTools' colorLib and prints, per base glyph, fontTools'
reading of its paint graph in the text form the tests compare with.

usage: make_colr_fixtures.py OUTDIR          writes colr0.ttf, colr1.ttf and their .paints dumps, and
                                             colr_variable.ttf (with its masters)
       make_colr_fixtures.py dump FONT       prints the dump of FONT
       make_colr_fixtures.py splice BASE COLR CPAL OUT
                                             BASE with its COLR and CPAL replaced by the raw files,
                                             saved as OUT; prints the dump of OUT
"""
import os
import sys

from fontTools.colorLib.builder import buildCOLR, buildCPAL
from fontTools import varLib
from fontTools.designspaceLib import AxisDescriptor, DesignSpaceDocument, SourceDescriptor
from fontTools.fontBuilder import FontBuilder
from fontTools.pens.ttGlyphPen import TTGlyphPen
from fontTools.ttLib import TTFont, newTable
from fontTools.ttLib.tables import otTables as ot

NAMES = [".notdef"] + ["g%d" % i for i in range(1, 24)]


def square(x0, y0, x1, y1):
    pen = TTGlyphPen(None)
    pen.moveTo((x0, y0))
    pen.lineTo((x0, y1))
    pen.lineTo((x1, y1))
    pen.lineTo((x1, y0))
    pen.closePath()
    return pen.glyph()


def base_font():
    fb = FontBuilder(1000, isTTF=True)
    fb.setupGlyphOrder(NAMES)
    fb.setupCharacterMap({0x41 + i: n for i, n in enumerate(NAMES[1:])})
    glyphs = {n: square(10 * i, 10 * i, 100 + 20 * i, 200 + 10 * i) for i, n in enumerate(NAMES)}
    fb.setupGlyf(glyphs)
    fb.setupHorizontalMetrics({n: (600, 10 * i) for i, n in enumerate(NAMES)})
    fb.setupHorizontalHeader(ascent=800, descent=-200)
    fb.setupNameTable({"familyName": "ColrFixture", "styleName": "Regular"})
    fb.setupOS2()
    fb.setupPost()
    return fb


PALETTE = [[(1.0, 0.0, 0.0, 1.0), (0.0, 0.5, 1.0, 0.5), (0.2, 0.8, 0.2, 1.0), (1.0, 1.0, 0.0, 1.0)],
           [(0.0, 0.0, 1.0, 1.0), (1.0, 1.0, 1.0, 1.0), (0.0, 0.0, 0.0, 1.0), (0.5, 0.5, 0.5, 1.0)]]


def solid(i, a=1.0):
    return {"Format": ot.PaintFormat.PaintSolid, "PaletteIndex": i, "Alpha": a}


def line(stops, extend="pad"):
    return {"Extend": extend, "ColorStop": [{"StopOffset": o, "PaletteIndex": p, "Alpha": a} for o, p, a in stops]}


def glyph(name, paint):
    return {"Format": ot.PaintFormat.PaintGlyph, "Glyph": name, "Paint": paint}


def v1_glyphs():
    lin = {"Format": ot.PaintFormat.PaintLinearGradient, "ColorLine": line([(0, 0, 1), (0.5, 2, 0.75), (1, 3, 1)], "reflect"),
           "x0": 0, "y0": 0, "x1": 100, "y1": 0, "x2": 0, "y2": -100}
    rad = {"Format": ot.PaintFormat.PaintRadialGradient, "ColorLine": line([(0, 1, 1), (1, 0, 1)], "repeat"),
           "x0": 50, "y0": 60, "r0": 5, "x1": 70, "y1": 80, "r1": 300}
    sweep = {"Format": ot.PaintFormat.PaintSweepGradient, "ColorLine": line([(0, 0, 1), (1, 2, 1)]),
             "centerX": 250, "centerY": 300, "startAngle": 0.0, "endAngle": 270.0}
    return {
        # A glyph filled with a solid colour.
        "g1": glyph("g2", solid(0)),
        # Layers: solid, linear and radial fills.
        "g3": {"Format": ot.PaintFormat.PaintColrLayers,
               "Layers": [glyph("g4", solid(1, 0.5)), glyph("g5", lin), glyph("g6", rad)]},
        # Transforms around glyphs and around gradients.
        "g7": {"Format": ot.PaintFormat.PaintTranslate, "dx": 10, "dy": 20,
               "Paint": {"Format": ot.PaintFormat.PaintScale, "scaleX": 2.0 - 1 / 16384, "scaleY": 1.5,
                         "Paint": glyph("g8", solid(2))}},
        "g9": glyph("g10", {"Format": ot.PaintFormat.PaintTransform,
                            "Transform": (1.0, 0.25, -0.5, 1.0, 30, 40), "Paint": sweep}),
        "g11": {"Format": ot.PaintFormat.PaintRotateAroundCenter, "angle": 45.0, "centerX": 100, "centerY": 50,
                "Paint": {"Format": ot.PaintFormat.PaintSkewAroundCenter, "xSkewAngle": 10.0, "ySkewAngle": -5.0,
                          "centerX": 3, "centerY": 4,
                          "Paint": {"Format": ot.PaintFormat.PaintScaleUniformAroundCenter, "scale": 0.5,
                                    "centerX": 7, "centerY": 8, "Paint": glyph("g12", solid(3))}}},
        # Reuse of another colour glyph, and a composite.
        "g13": {"Format": ot.PaintFormat.PaintColrLayers,
                "Layers": [{"Format": ot.PaintFormat.PaintColrGlyph, "Glyph": "g1"}, glyph("g14", solid(0))]},
        "g15": {"Format": ot.PaintFormat.PaintComposite, "CompositeMode": "src_in",
                "SourcePaint": glyph("g16", solid(2)), "BackdropPaint": glyph("g17", solid(0, 0.5))},
        # Variable paints.
        "g18": {"Format": ot.PaintFormat.PaintColrLayers, "Layers": [
            glyph("g19", {"Format": ot.PaintFormat.PaintVarSolid, "PaletteIndex": 1, "Alpha": 0.25, "VarIndexBase": 7}),
            {"Format": ot.PaintFormat.PaintVarTranslate, "dx": -5, "dy": 6, "VarIndexBase": 9,
             "Paint": glyph("g20", {"Format": ot.PaintFormat.PaintVarLinearGradient,
                                    "ColorLine": {"Extend": "pad", "ColorStop": [
                                        {"StopOffset": 0.0, "PaletteIndex": 0, "Alpha": 1.0, "VarIndexBase": 3},
                                        {"StopOffset": 1.0, "PaletteIndex": 1, "Alpha": 1.0, "VarIndexBase": 4}]},
                                    "x0": 1, "y0": 2, "x1": 3, "y1": 4, "x2": 5, "y2": 6, "VarIndexBase": 11})},
            {"Format": ot.PaintFormat.PaintVarRotate, "angle": 90.0, "VarIndexBase": 12,
             "Paint": glyph("g21", solid(3))}]},
        # The same sub-graph under two glyphs.
        "g22": glyph("g2", solid(0)),
    }


VAR_NAMES = [".notdef", "A", "A.l0", "A.l1", "B", "B.p", "C"] + ["f%d" % i for i in range(10)]


def var_master(out, wght):
    """A master of the variable fixture at weight 400, 550 or 700."""
    k = {400: 0, 550: 1, 700: 2}[wght]
    glyphs = {n: square(0, 0, 400, 600) for n in VAR_NAMES}
    glyphs["A"] = square(0, 0, 500 + 50 * k, 700)
    glyphs["A.l0"] = square(100, 100, 300 + (150 if k == 1 else 100 * k), 300)
    glyphs["A.l1"] = square(50, 400, 150, 500)
    glyphs["B"] = square(20, 20, 480, 480 + 60 * k)
    glyphs["B.p"] = square(30, 40, 200 + 100 * k, 400)
    pen = TTGlyphPen(glyphs)
    pen.addComponent("A", (1, 0, 0, 1, 100, 0))
    glyphs["C"] = pen.glyph()
    # The middle master draws one glyph only: the font's other glyphs have no layer of it.
    names = [".notdef", "A.l0"] if k == 1 else VAR_NAMES
    glyphs = {n: glyphs[n] for n in names}
    fb = FontBuilder(1000, isTTF=True)
    fb.setupGlyphOrder(names)
    fb.setupCharacterMap({0x41: "A", 0x42: "B", 0x43: "C"} if k != 1 else {})
    fb.setupGlyf(glyphs)
    # Left side bearings equal to the outlines' left edges, so that no reader moves them.
    lsb = {n: min(x for x, y in g.coordinates) if not g.isComposite() else 100 for n, g in glyphs.items()}
    fb.setupHorizontalMetrics({n: (600 + 50 * k if n == "A" else 600, lsb[n]) for n in names})
    fb.setupHorizontalHeader(ascent=800, descent=-200)
    fb.setupNameTable({"familyName": "ColrVariable", "styleName": {400: "Regular", 550: "Medium", 700: "Bold"}[wght]})
    fb.setupOS2()
    fb.setupPost()
    fb.save(out)


def colr_variable(out, work):
    """A variable TrueType font with a version-0 and a version-1 colour glyph; the masters go to work."""
    doc = DesignSpaceDocument()
    a = AxisDescriptor()
    a.tag, a.name, a.minimum, a.default, a.maximum = "wght", "Weight", 400, 400, 700
    doc.addAxis(a)
    for w in (400, 550, 700):
        path = os.path.join(work, "master%d.ttf" % w)
        var_master(path, w)
        s = SourceDescriptor()
        s.path, s.location = path, {"Weight": w}
        doc.addSource(s)
    vf, _, _ = varLib.build(doc)
    vf["COLR"] = buildCOLR({
        "A": [("A.l0", 0), ("A.l1", 1)],
        "B": {"Format": ot.PaintFormat.PaintGlyph, "Glyph": "B.p",
              "Paint": {"Format": ot.PaintFormat.PaintSolid, "PaletteIndex": 2, "Alpha": 1.0}}})
    vf["CPAL"] = buildCPAL([[(1.0, 0.0, 0.0, 1.0), (0.0, 0.5, 1.0, 0.5), (0.2, 0.8, 0.2, 1.0)]])
    vf.save(out)


def raw(v, bias=0.0, angle=False):
    if angle:
        v = v / 180.0 - bias
    return int(round(v * 16384))


def fixed(v):
    return int(round(v * 65536))


def text(paint, colr, order):
    f = paint.Format
    var = lambda: [paint.VarIndexBase] if f in (3, 5, 7, 9, 13, 15, 17, 19, 21, 23, 25, 27, 29, 31) else []

    def cl(c):
        stops = " ".join("%d/%d/%d" % (raw(s.StopOffset), s.PaletteIndex, raw(s.Alpha)) for s in c.ColorStop)
        return "{%d:%s}" % (int(c.Extend), stops)

    def fields(values, kids=()):
        s = "%d(%s)" % (f, ",".join(str(v) for v in values))
        if kids:
            s += "[" + ";".join(text(k, colr, order) for k in kids) + "]"
        return s

    if f == 1:
        kids = colr.LayerList.Paint[paint.FirstLayerIndex:paint.FirstLayerIndex + paint.NumLayers]
        return fields([paint.NumLayers], kids)
    if f in (2, 3):
        return fields([paint.PaletteIndex, raw(paint.Alpha)] + var())
    if f in (4, 5):
        return fields([cl(paint.ColorLine), paint.x0, paint.y0, paint.x1, paint.y1, paint.x2, paint.y2] + var())
    if f in (6, 7):
        return fields([cl(paint.ColorLine), paint.x0, paint.y0, paint.r0, paint.x1, paint.y1, paint.r1] + var())
    if f in (8, 9):
        return fields([cl(paint.ColorLine), paint.centerX, paint.centerY, raw(paint.startAngle, 1.0, True),
                       raw(paint.endAngle, 1.0, True)] + var())
    if f == 10:
        return fields([order.index(paint.Glyph)], [paint.Paint])
    if f == 11:
        return fields([order.index(paint.Glyph)])
    if f in (12, 13):
        t = paint.Transform
        return fields([fixed(t.xx), fixed(t.yx), fixed(t.xy), fixed(t.yy), fixed(t.dx), fixed(t.dy)] + var(),
                      [paint.Paint])
    if f in (14, 15):
        return fields([paint.dx, paint.dy] + var(), [paint.Paint])
    if 16 <= f <= 23:
        if f >= 20:
            sx = sy = raw(paint.scale)
        else:
            sx, sy = raw(paint.scaleX), raw(paint.scaleY)
        c = [paint.centerX, paint.centerY] if f in (18, 19, 22, 23) else [0, 0]
        return fields([sx, sy] + c + var(), [paint.Paint])
    if 24 <= f <= 27:
        c = [paint.centerX, paint.centerY] if f >= 26 else [0, 0]
        return fields([raw(paint.angle, 0.0, True)] + c + var(), [paint.Paint])
    if 28 <= f <= 31:
        c = [paint.centerX, paint.centerY] if f >= 30 else [0, 0]
        return fields([raw(paint.xSkewAngle, 0.0, True), raw(paint.ySkewAngle, 0.0, True)] + c + var(),
                      [paint.Paint])
    if f == 32:
        return fields([int(paint.CompositeMode)], [paint.SourcePaint, paint.BackdropPaint])
    raise ValueError("format %d" % f)


def dump(path):
    font = TTFont(path)
    order = font.getGlyphOrder()
    lines = []
    if font["COLR"].version == 0:
        layers = font["COLR"].ColorLayers
        for name in sorted(layers, key=order.index):
            lines.append("v0 %d: %s" % (order.index(name),
                                        " ".join("%d/%d" % (order.index(l.name), l.colorID) for l in layers[name])))
        colr = None
    else:
        colr = font["COLR"].table
    if colr and colr.BaseGlyphRecordArray:
        for rec in colr.BaseGlyphRecordArray.BaseGlyphRecord:
            layers = colr.LayerRecordArray.LayerRecord[rec.FirstLayerIndex:rec.FirstLayerIndex + rec.NumLayers]
            lines.append("v0 %d: %s" % (order.index(rec.BaseGlyph),
                                        " ".join("%d/%d" % (order.index(l.LayerGlyph), l.PaletteIndex) for l in layers)))
    if colr and getattr(colr, "BaseGlyphList", None):
        for rec in colr.BaseGlyphList.BaseGlyphPaintRecord:
            lines.append("v1 %d: %s" % (order.index(rec.BaseGlyph), text(rec.Paint, colr, order)))
    cpal = font["CPAL"]
    for i, p in enumerate(cpal.palettes):
        lines.append("palette %d: %s" % (i, " ".join("%d,%d,%d,%d" % (c.red, c.green, c.blue, c.alpha) for c in p)))
    return "\n".join(lines) + "\n"


def main():
    if sys.argv[1] == "dump":
        sys.stdout.write(dump(sys.argv[2]))
        return
    if sys.argv[1] == "splice":
        font = TTFont(sys.argv[2])
        for tag, path in (("COLR", sys.argv[3]), ("CPAL", sys.argv[4])):
            t = newTable(tag)
            with open(path, "rb") as f:
                t.decompile(f.read(), font)
            font[tag] = t
        font.save(sys.argv[5])
        sys.stdout.write(dump(sys.argv[5]))
        return
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    fb = base_font()
    fb.save(os.path.join(out, "plain.ttf"))
    fb = base_font()
    fb.font["COLR"] = buildCOLR({"g1": [("g2", 2), ("g3", 0)], "g4": [("g5", 1)], "g6": [("g7", 0xFFFF)]})
    fb.font["CPAL"] = buildCPAL(PALETTE)
    fb.save(os.path.join(out, "colr0.ttf"))
    fb = base_font()
    fb.font["COLR"] = buildCOLR(v1_glyphs(), version=1)
    fb.font["CPAL"] = buildCPAL(PALETTE)
    fb.save(os.path.join(out, "colr1.ttf"))
    colr_variable(os.path.join(out, "colr_variable.ttf"), out)
    for name in ("colr0", "colr1"):
        with open(os.path.join(out, name + ".paints"), "w") as f:
            f.write(dump(os.path.join(out, name + ".ttf")))


if __name__ == "__main__":
    main()
