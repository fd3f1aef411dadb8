#!/usr/bin/python3
"""Glyphs source fixtures for the Glyphs reader tests, and glyphsLib's facts about a source.

  glyphs_fixtures.py make DIR      two masters cut from Debian's Inter (Regular and Bold) with
                                   components, anchors, kerning groups, right-to-left kerning,
                                   classes and features, written by glyphsLib as Glyphs 2 and
                                   Glyphs 3 files, an XML property list and a package folder
  glyphs_fixtures.py facts FILE    the facts glyphsLib reads from a Glyphs source, one a line
"""
import os
import plistlib
import shutil
import sys

INTER = "/usr/share/fonts/opentype/inter/Inter-%s.otf"
GLYPHS = {"A": 0x41, "V": 0x56, "O": 0x4F, "o": 0x6F, "period": 0x2E, "acute": 0xB4}
FEATURES = """languagesystem DFLT dflt;
languagesystem latn dflt;

@Round = [O o];

feature liga {
    sub V V by A;
} liga;

feature ss01 {
    sub @Round by period;
} ss01;
"""


def cut_master(style, weight):
    import ufoLib2
    from fontTools.pens.pointPen import SegmentToPointPen
    from fontTools.ttLib import TTFont

    tt = TTFont(INTER % style)
    gs = tt.getGlyphSet()
    cmap = tt.getBestCmap()
    ufo = ufoLib2.Font()
    ufo.info.familyName = "Glyphs Fixture"
    ufo.info.styleName = style
    ufo.info.unitsPerEm = tt["head"].unitsPerEm
    ufo.info.ascender = tt["hhea"].ascent
    ufo.info.descender = tt["hhea"].descent
    ufo.info.capHeight = tt["OS/2"].sCapHeight
    ufo.info.xHeight = tt["OS/2"].sxHeight
    ufo.info.openTypeOS2WeightClass = weight
    # Zones and stems; glyphsLib keeps them in its Glyphs 2 output only.
    ufo.info.postscriptBlueValues = [-16, 0, 1536, 1552, 2048, 2064, 2728, 2744]
    ufo.info.postscriptOtherBlues = [-680, -664]
    ufo.info.postscriptStemSnapH = [200 if style == "Bold" else 120]
    ufo.info.postscriptStemSnapV = [220 if style == "Bold" else 140, 90]
    for name, code in GLYPHS.items():
        g = ufo.newGlyph(name)
        source = gs[cmap[code]]
        g.width = source.width
        source.draw(SegmentToPointPen(g.getPointPen()))
        g.unicodes = [code]
    a = ufo["A"]
    a.appendAnchor({"name": "top", "x": a.width / 2, "y": 760})
    ac = ufo["acute"]
    ac.appendAnchor({"name": "_top", "x": ac.width / 2, "y": 560})
    comp = ufo.newGlyph("Aacute")
    comp.width = a.width
    comp.unicodes = [0xC1]
    comp.components.append(ufoLib2.objects.Component("A"))
    comp.components.append(ufoLib2.objects.Component("acute", (1, 0, 0, 1, 120, 200)))
    sc = ufo.newGlyph("O.rot")
    sc.width = ufo["O"].width
    sc.components.append(ufoLib2.objects.Component("O", (0, 1, -1, 0, 700, 0)))
    # Right-to-left glyphs: simple boxes with Arabic code points.
    for name, code, x in (("alef-ar", 0x627, 80), ("beh-ar", 0x628, 40)):
        g = ufo.newGlyph(name)
        g.width = 300
        g.unicodes = [code]
        pen = g.getPen()
        pen.moveTo((x, 0))
        pen.lineTo((x + 100, 0))
        pen.lineTo((x + 100, 500))
        pen.lineTo((x, 500))
        pen.closePath()
    ufo.groups["public.kern1.A"] = ["A", "Aacute"]
    ufo.groups["public.kern2.V"] = ["V"]
    ufo.groups["public.kern1.beh"] = ["beh-ar"]
    delta = -10 if style == "Bold" else 0
    ufo.kerning[("public.kern1.A", "public.kern2.V")] = -80 + delta
    ufo.kerning[("V", "o")] = -40 + delta
    ufo.kerning[("o", "period")] = -15
    ufo.kerning[("public.kern1.beh", "alef-ar")] = -30 + delta
    ufo.features.text = FEATURES
    ufo.glyphOrder = list(GLYPHS) + ["Aacute", "O.rot", "alef-ar", "beh-ar"]
    return ufo


def make(folder):
    import glyphsLib
    from fontTools.designspaceLib import AxisDescriptor, DesignSpaceDocument, SourceDescriptor

    os.makedirs(folder, exist_ok=True)
    doc = DesignSpaceDocument()
    axis = AxisDescriptor()
    axis.name, axis.tag, axis.minimum, axis.default, axis.maximum = "Weight", "wght", 400, 400, 700
    doc.addAxis(axis)
    for style, weight in (("Regular", 400), ("Bold", 700)):
        s = SourceDescriptor()
        s.font = cut_master(style, weight)
        s.name = style
        s.styleName = style
        s.familyName = "Glyphs Fixture"
        s.location = {"Weight": weight}
        doc.addSource(s)
    for version in (2, 3):
        font = glyphsLib.to_glyphs(doc, minimize_ufo_diffs=True)
        font.format_version = version
        path = os.path.join(folder, "fixture%d.glyphs" % version)
        font.save(path)
    # The XML form and the package folder of the Glyphs 3 text.
    from glyphsLib.parser import Parser
    with open(os.path.join(folder, "fixture3.glyphs"), encoding="utf-8") as f:
        tree = Parser(current_type=dict, format_version=3).parse(f.read())
    with open(os.path.join(folder, "fixture3xml.glyphs"), "wb") as f:
        plistlib.dump(to_plist(tree), f, sort_keys=True)
    write_package(glyphsLib.GSFont(os.path.join(folder, "fixture3.glyphs")),
                  os.path.join(folder, "fixture3.glyphspackage"))
    with open(os.path.join(folder, "done"), "w") as f:
        f.write("ok\n")


def write_package(font, package):
    """A package folder: the font without its glyphs, one file per glyph and the glyph order."""
    import copy

    from glyphsLib.writer import Writer

    shutil.rmtree(package, ignore_errors=True)
    os.makedirs(os.path.join(package, "glyphs"))
    glyphs = list(font.glyphs)
    info = copy.copy(font)
    info._glyphs = []
    with open(os.path.join(package, "fontinfo.plist"), "w", encoding="utf-8") as f:
        Writer(f, format_version=3).write(info)
    for g in glyphs:
        with open(os.path.join(package, "glyphs", g.name + ".glyph"), "w", encoding="utf-8") as f:
            Writer(f, format_version=3).write(g)
    with open(os.path.join(package, "order.plist"), "w", encoding="utf-8") as f:
        f.write("(\n" + ",\n".join('"%s"' % g.name for g in glyphs) + "\n)\n")


def to_plist(value):
    """The glyphsLib tree as plain property-list values."""
    if isinstance(value, dict):
        return {str(k): to_plist(v) for k, v in value.items()}
    if isinstance(value, (list, tuple)):
        return [to_plist(v) for v in value]
    if isinstance(value, bool):
        return value
    if isinstance(value, (int, float, str)):
        return value
    return str(value)


def num(v):
    v = round(float(v), 3)
    return ("%d" % v) if v == int(v) else ("%g" % v)


def contour_text(contour):
    points = [(num(p.x), num(p.y), "off" if p.type is None else "on") for p in contour.points]
    # The start point of a closed contour is not fixed by the format: the text starts at the
    # smallest on-curve point.
    ons = [i for i, p in enumerate(points) if p[2] == "on"]
    if ons:
        start = min(ons, key=lambda i: (float(points[i][0]), float(points[i][1])))
        points = points[start:] + points[:start]
    return " ".join("%s,%s,%s" % p for p in points)


def side(name):
    for prefix, ours in (("public.kern1.", "L_"), ("public.kern2.", "R_")):
        if name.startswith(prefix):
            return "@" + ours + name[len(prefix):]
    return name


def load(path):
    """A Glyphs source file, or a package folder assembled into the font it holds."""
    import glyphsLib

    if not os.path.isdir(path):
        return glyphsLib.GSFont(path)
    import openstep_plist
    from glyphsLib.parser import Parser

    with open(os.path.join(path, "fontinfo.plist"), encoding="utf-8") as f:
        tree = openstep_plist.load(f, use_numbers=True)
    glyphs = {}
    folder = os.path.join(path, "glyphs")
    for name in sorted(os.listdir(folder)):
        if name.endswith(".glyph"):
            with open(os.path.join(folder, name), encoding="utf-8") as f:
                g = openstep_plist.load(f, use_numbers=True)
            glyphs[str(g.get("glyphname"))] = g
    order = []
    if os.path.exists(os.path.join(path, "order.plist")):
        with open(os.path.join(path, "order.plist"), encoding="utf-8") as f:
            order = [str(n) for n in openstep_plist.load(f)]
    tree["glyphs"] = [glyphs.pop(n) for n in order if n in glyphs] + list(glyphs.values())
    font = glyphsLib.GSFont()
    Parser().parse_into_object(font, tree)
    for master in font.masters:
        master.font = font
    return font


def facts(path):
    import re

    import glyphsLib

    ufos = glyphsLib.to_ufos(load(path), minimal=True, propagate_anchors=False)
    out = []
    for i, ufo in enumerate(ufos):
        info = ufo.info
        heights = (info.ascender, info.descender, info.capHeight, info.xHeight)
        out.append("metrics %d %s" % (i, " ".join(num(v or 0) for v in heights)))
        blues = (info.postscriptBlueValues or []) + (info.postscriptOtherBlues or [])
        zones = sorted((blues[k], blues[k + 1]) for k in range(0, len(blues) - 1, 2))
        out.append("zones %d" % i + "".join(" %s..%s" % (num(a), num(b)) for a, b in zones))
        out.append("stems %d h" % i + "".join(" " + num(v) for v in info.postscriptStemSnapH or []) + " v" +
                   "".join(" " + num(v) for v in info.postscriptStemSnapV or []))
        for g in sorted(ufo, key=lambda g: g.name):
            out.append("glyph %d %s %s width=%s" % (i, g.name, ",".join("%04X" % u for u in g.unicodes), num(g.width)))
            for c in g.contours:
                out.append("contour %d %s %s" % (i, g.name, contour_text(c)))
            for c in g.components:
                out.append("component %d %s %s %s" % (i, g.name, c.baseGlyph, " ".join(num(v) for v in c.transformation)))
            for a in g.anchors:
                out.append("anchor %d %s %s %s %s" % (i, g.name, a.name, num(a.x), num(a.y)))
        for (l, r), v in ufo.kerning.items():
            out.append("kern %d %s %s %s" % (i, side(l), side(r), num(v)))
    for name, members in ufos[0].groups.items():
        out.append("group %s %s" % (side(name), " ".join(sorted(members))))
    text = ufos[0].features.text or ""
    for tag, body in re.findall(r"feature (\w+) \{(.*?)\} \1;", text, re.S):
        lines = [l.strip() for l in body.splitlines() if l.strip() and not l.strip().startswith("#")]
        out.append("feature %s %s" % (tag, " | ".join(lines)))
    print("\n".join(sorted(out)))


if __name__ == "__main__":
    if sys.argv[1] == "make":
        make(sys.argv[2])
    elif sys.argv[1] == "facts":
        facts(sys.argv[2])
