#!/usr/bin/python3
"""Variable-font fixtures for the variation tests, built by fontmake from tiny UFO masters.

  variation_fixtures.py build OUTDIR   -> OUTDIR/wght_wdth.ttf (three weight masters, one width
                                          master, an avar map on weight, named instances, STAT)
  variation_fixtures.py dump FONT      -> prints the fvar axes and instances and the avar maps
"""
import os
import subprocess
import sys

from fontTools.designspaceLib import (AxisDescriptor, DesignSpaceDocument, InstanceDescriptor,
                                      SourceDescriptor)


def master(path, weight, width):
    import ufoLib2
    ufo = ufoLib2.Font()
    ufo.info.familyName = "Orvanta Var"
    ufo.info.styleName = "w%d_%d" % (weight, width)
    ufo.info.unitsPerEm = 1000
    ufo.info.ascender, ufo.info.descender = 800, -200
    ufo.info.xHeight, ufo.info.capHeight = 500, 700
    stem = 20 + weight // 10
    for name, code, w in ((".notdef", None, 500), ("space", 0x20, 250), ("A", 0x41, 600), ("B", 0x42, 550)):
        g = ufo.newGlyph(name)
        g.width = int(w * width / 100)
        if code:
            g.unicodes = [code]
        if name in ("A", "B"):
            pen = g.getPen()
            right = int((500 if name == "A" else 450) * width / 100)
            top = 700 if name == "A" else 650
            pen.moveTo((50, 0)); pen.lineTo((50 + stem, 0)); pen.lineTo((50 + stem, top)); pen.lineTo((50, top))
            pen.closePath()
            pen.moveTo((right - stem, 0)); pen.lineTo((right, 0)); pen.lineTo((right, top)); pen.lineTo((right - stem, top))
            pen.closePath()
    # A curved glyph (quadratic after fontmake) and a composite whose second component moves.
    o = ufo.newGlyph("O")
    o.width = int(640 * width / 100)
    o.unicodes = [0x4F]
    pen = o.getPen()
    cx, rx, ry = o.width // 2, int(280 * width / 100), 350
    for r, k in ((0, 1), (stem, -1)):
        a, b = rx - r, ry - r
        pts = [(cx + a, 350), (cx, 350 + b), (cx - a, 350), (cx, 350 - b)][::k]
        pen.moveTo(pts[0])
        for i in range(4):
            p0, p1 = pts[i], pts[(i + 1) % 4]
            c1 = (p0[0] + (0.55 * (p1[0] - p0[0]) if p0[1] == 350 else 0), p0[1] + (0 if p0[1] == 350 else 0.55 * (p1[1] - p0[1])))
            c2 = (p1[0] - (0 if p1[1] == 350 else 0.55 * (p1[0] - p0[0])), p1[1] - (0.55 * (p1[1] - p0[1]) if p1[1] == 350 else 0))
            pen.curveTo(c1, c2, p1)
        pen.closePath()
    # Enough glyphs that a master of one glyph is below a tenth of them.
    for k in range(1, 7):
        g = ufo.newGlyph("l%d" % k)
        g.width = 200
        pen = g.getPen()
        pen.moveTo((50, 0)); pen.lineTo((50 + stem, 0)); pen.lineTo((50 + stem, 100 * k)); pen.lineTo((50, 100 * k))
        pen.closePath()
    c = ufo.newGlyph("AB")
    c.width = int(1150 * width / 100) + stem
    pen = c.getPen()
    pen.addComponent("A", (1, 0, 0, 1, 0, 0))
    pen.addComponent("B", (1, 0, 0, 1, int(600 * width / 100) + stem, 0))
    ufo.save(path, overwrite=True)


def build(out):
    os.makedirs(out, exist_ok=True)
    doc = DesignSpaceDocument()
    wght = AxisDescriptor()
    wght.tag, wght.name, wght.minimum, wght.default, wght.maximum = "wght", "Weight", 100, 400, 900
    wght.map = [(100, 100), (400, 400), (600, 700), (900, 900)]
    wdth = AxisDescriptor()
    wdth.tag, wdth.name, wdth.minimum, wdth.default, wdth.maximum = "wdth", "Width", 75, 100, 100
    doc.addAxis(wght)
    doc.addAxis(wdth)
    for weight, width in ((100, 100), (400, 100), (900, 100), (400, 75)):
        path = os.path.join(out, "m_%d_%d.ufo" % (weight, width))
        master(path, weight, width)
        s = SourceDescriptor()
        s.path = path
        s.location = {"Weight": wght.map_forward(weight) if hasattr(wght, "map_forward") else dict(wght.map)[weight]
                      if weight in dict(wght.map) else weight, "Width": width}
        s.familyName = "Orvanta Var"
        doc.addSource(s)
    for name, weight, width in (("Thin", 100, 100), ("Regular", 400, 100), ("Bold", 700, 100),
                                ("Condensed", 400, 75)):
        i = InstanceDescriptor()
        i.familyName, i.styleName = "Orvanta Var", name
        i.location = {"Weight": dict(wght.map).get(weight, weight), "Width": width}
        doc.addInstance(i)
    ds = os.path.join(out, "wght_wdth.designspace")
    doc.write(ds)
    subprocess.run(["fontmake", "-m", ds, "-o", "variable", "--output-path", os.path.join(out, "wght_wdth.ttf")],
                   check=True, capture_output=True, cwd=out)


def dump(path):
    from fontTools.ttLib import TTFont
    f = TTFont(path)
    name = f["name"]
    for a in f["fvar"].axes:
        print("axis", a.axisTag, repr(a.minValue), repr(a.defaultValue), repr(a.maxValue), a.flags,
              name.getDebugName(a.axisNameID))
    for i in f["fvar"].instances:
        print("instance", name.getDebugName(i.subfamilyNameID),
              " ".join(repr(i.coordinates[a.axisTag]) for a in f["fvar"].axes))
    if "avar" in f:
        for a in f["fvar"].axes:
            m = f["avar"].segments[a.axisTag]
            print("avar", a.axisTag, " ".join("%r:%r" % (k, v) for k, v in sorted(m.items())))


if __name__ == "__main__":
    if sys.argv[1] == "build":
        build(sys.argv[2])
    elif sys.argv[1] == "dump":
        dump(sys.argv[2])
