#!/usr/bin/python3
"""UFO sources for the UFO reader tests, and the facts ufoLib2 reads from a UFO.

ufo_fixtures.py make DIR     writes UFO 3 sources made by ufoLib2, UFO 2 sources made by defcon and FontForge
                             from Debian fonts into DIR, each with a .facts file beside it
ufo_fixtures.py facts UFO    prints the facts of one UFO (validation on)
"""
import os
import shutil
import sys

FONTS = [
    ("dejavu", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"),
    ("inter", "/usr/share/fonts/opentype/inter/Inter-Regular.otf"),
]
UNICODES = list(range(0x20, 0x7F)) + list(range(0xA0, 0x180))

INFO_KEYS = ["familyName", "styleName", "unitsPerEm", "ascender", "descender", "openTypeOS2TypoAscender",
             "openTypeOS2TypoDescender", "capHeight", "xHeight",
             "italicAngle", "versionMajor", "versionMinor", "copyright", "postscriptFontName",
             "openTypeOS2WeightClass", "openTypeOS2TypoLineGap", "openTypeOS2WinAscent", "openTypeOS2WinDescent",
             "postscriptUnderlinePosition", "postscriptUnderlineThickness"]


def num(v):
    s = "%.4f" % float(v)
    s = s.rstrip("0").rstrip(".")
    return "0" if s in ("-0", "") else s


def contour_facts(points):
    """Points as (x, y, kind) with kind on, q (quadratic off-curve) or c (cubic off-curve),
    rotated to start at the smallest; an all-off-curve contour gets its implied on-curve point."""
    pts = [(p.x, p.y, p.segmentType) for p in points]
    n = len(pts)
    if n and pts[0][2] == "move":
        seq = []
        for i, (x, y, t) in enumerate(pts):
            if t is None:
                nxt = next((q[2] for q in pts[i:] if q[2] is not None), None)
                seq.append((x, y, "c" if nxt == "curve" else "q"))
            else:
                seq.append((x, y, "on"))
        return "open " + " ".join("%s,%s,%s" % (num(x), num(y), k) for x, y, k in seq)
    if n and all(t is None for _, _, t in pts):
        pts = [((pts[-1][0] + pts[0][0]) / 2, (pts[-1][1] + pts[0][1]) / 2, "qcurve")] + pts
        n += 1
    seq = []
    for i, (x, y, t) in enumerate(pts):
        if t is None:
            nxt = None
            for k in range(1, n + 1):
                q = pts[(i + k) % n][2]
                if q is not None:
                    nxt = q
                    break
            seq.append((x, y, "c" if nxt == "curve" else "q"))
        else:
            seq.append((x, y, "on"))
    if seq:
        key = lambda s: (num(s[0]), num(s[1]), s[2])
        start = min(range(len(seq)), key=lambda i: key(seq[i]))
        seq = seq[start:] + seq[:start]
    return "closed " + " ".join("%s,%s,%s" % (num(x), num(y), k) for x, y, k in seq)


def guide_facts(g):
    x = g.x if g.x is not None else 0
    y = g.y if g.y is not None else 0
    if g.angle is not None:
        a = g.angle
    elif g.y is None:
        a = 90
    else:
        a = 0
    return "%s %s %s" % (num(x), num(y), num(a % 360))


def facts(path):
    import ufoLib2
    f = ufoLib2.Font.open(path, validate=True)
    out = []
    for k in INFO_KEYS:
        v = getattr(f.info, k)
        if v is not None:
            out.append("info %s %s" % (k, num(v) if isinstance(v, (int, float)) else v))
    for g in sorted(f.guidelines, key=guide_facts):
        out.append("fontguide " + guide_facts(g))
    for layer in f.layers:
        default = layer is f.layers.defaultLayer
        for name in sorted(layer.keys()):
            g = layer[name]
            out.append(("glyph %s" if default else "layerglyph " + layer.name + " %s") % name)
            if default:
                for u in g.unicodes:
                    out.append("  u %04X" % u)
                out.append("  w %s" % num(g.width))
            for c in sorted(contour_facts(c) for c in g.contours):
                out.append("  c " + c)
            for c in g.components:
                t = c.transformation
                out.append("  k %s %s" % (c.baseGlyph, " ".join(num(v) for v in t)))
            for a in sorted((a.name, num(a.x), num(a.y)) for a in g.anchors):
                out.append("  a %s %s %s" % a)
            for gd in sorted(guide_facts(gd) for gd in g.guidelines):
                out.append("  g " + gd)
    for (a, b), v in sorted(f.kerning.items()):
        out.append("kern %s %s %s" % (a, b, num(v)))
    for name, members in sorted(f.groups.items()):
        if members:
            out.append("group %s %s" % (name, ",".join(sorted(set(members)))))
    return "\n".join(out) + "\n"


def kerning_from_gpos(tt, names):
    kerning, groups = {}, {}
    if "GPOS" not in tt:
        return kerning, groups
    gpos = tt["GPOS"].table
    kern_lookups = set()
    for fr in gpos.FeatureList.FeatureRecord:
        if fr.FeatureTag == "kern":
            kern_lookups.update(fr.Feature.LookupListIndex)
    serial = 0
    for li in sorted(kern_lookups):
        lookup = gpos.LookupList.Lookup[li]
        for st in lookup.SubTable:
            if lookup.LookupType == 9:
                st = st.ExtSubTable
            if getattr(st, "LookupType", 2) != 2 and lookup.LookupType != 9:
                continue
            if not hasattr(st, "Format") or not hasattr(st, "Coverage"):
                continue
            cov = st.Coverage.glyphs
            if st.Format == 1:
                for first, ps in zip(cov, st.PairSet):
                    for r in ps.PairValueRecord:
                        v = getattr(r.Value1, "XAdvance", 0) if r.Value1 else 0
                        if v and first in names and r.SecondGlyph in names and (first, r.SecondGlyph) not in kerning:
                            kerning[(first, r.SecondGlyph)] = v
            elif st.Format == 2:
                serial += 1
                c1 = {}
                for g in cov:
                    c = st.ClassDef1.classDefs.get(g, 0)
                    if c and g in names:
                        c1.setdefault(c, []).append(g)
                c2 = {}
                for g, c in st.ClassDef2.classDefs.items():
                    if c and g in names:
                        c2.setdefault(c, []).append(g)
                for a, ma in c1.items():
                    for b, mb in c2.items():
                        v = getattr(st.Class1Record[a].Class2Record[b].Value1, "XAdvance", 0)
                        if not v:
                            continue
                        ga = "public.kern1.s%d_%d" % (serial, a)
                        gb = "public.kern2.s%d_%d" % (serial, b)
                        groups[ga] = sorted(ma)
                        groups[gb] = sorted(mb)
                        kerning.setdefault((ga, gb), v)
    return kerning, groups


def build(tag, source, out_dir):
    from fontTools import subset
    from fontTools.pens.pointPen import SegmentToPointPen
    from fontTools.ttLib import TTFont
    import ufoLib2
    import defcon

    sub = os.path.join(out_dir, tag + "_subset" + os.path.splitext(source)[1])
    opts = subset.Options()
    opts.layout_features = ["kern"]
    opts.name_IDs = ["*"]
    opts.notdef_outline = True
    s = subset.Subsetter(opts)
    tt = TTFont(source)
    s.populate(unicodes=UNICODES)
    s.subset(tt)
    tt.save(sub)
    tt = TTFont(sub)
    gs = tt.getGlyphSet()
    cmap = {}
    for u, n in tt.getBestCmap().items():
        cmap.setdefault(n, []).append(u)
    names = set(tt.getGlyphOrder())
    kerning, groups = kerning_from_gpos(tt, names)
    hm = tt["hmtx"].metrics
    os2 = tt["OS/2"]
    upm = tt["head"].unitsPerEm

    def fill(font, glyph_factory, ufo3):
        info = font.info
        info.familyName = tt["name"].getDebugName(1)
        info.styleName = tt["name"].getDebugName(2)
        info.unitsPerEm = upm
        info.ascender = os2.sTypoAscender
        info.descender = os2.sTypoDescender
        info.capHeight = getattr(os2, "sCapHeight", 0) or 700
        info.xHeight = getattr(os2, "sxHeight", 0) or 500
        info.italicAngle = 0
        info.versionMajor = 2
        info.versionMinor = 37
        info.copyright = "Copyright & <test> \"fixture\""
        info.postscriptFontName = tag.capitalize() + "-Fixture"
        info.openTypeOS2WeightClass = os2.usWeightClass
        info.openTypeOS2TypoLineGap = os2.sTypoLineGap
        info.openTypeOS2WinAscent = os2.usWinAscent
        info.openTypeOS2WinDescent = os2.usWinDescent
        info.postscriptUnderlinePosition = tt["post"].underlinePosition
        info.postscriptUnderlineThickness = tt["post"].underlineThickness
        if ufo3:
            info.guidelines = [{"x": 100, "name": "stem"}, {"y": 500}, {"x": 10, "y": 20, "angle": 30}]
        order = tt.getGlyphOrder()
        for name in order:
            g = glyph_factory(font, name)
            g.width = hm[name][0]
            g.unicodes = sorted(cmap.get(name, []))
            gs[name].draw(SegmentToPointPen(g.getPointPen()))
            if name in ("a", "e", "o", "A", "O"):
                g.appendAnchor({"name": "top", "x": hm[name][0] // 2, "y": info.ascender})
                g.appendAnchor({"name": "bottom", "x": hm[name][0] // 2, "y": 0})
            if ufo3 and name in ("H", "n"):
                g.appendGuideline({"x": 50, "name": "left"})
                g.appendGuideline({"x": 0, "y": 300, "angle": 45})
            if name == "A":
                g.lib["public.markColor"] = "1,0,0,1"
                g.lib["com.example.note"] = {"text": "A & <B>", "n": 3}
        font.kerning.update(kerning)
        for k, v in groups.items():
            font.groups[k] = v
        best = tt.getBestCmap()
        font.groups["caps"] = [best[u] for u in (0x41, 0x42, 0x43) if u in best]
        font.lib["public.glyphOrder"] = order
        font.lib["com.example.fixture"] = {"made": "ufo_fixtures.py", "list": [1, 2.5, "three"]}
        a = best[0x41]
        font.features.text = "languagesystem DFLT dflt;\n\nfeature ss01 {\n    sub %s by %s;\n} ss01;\n" % (a, a)
        return order

    # UFO 3 by ufoLib2, with a background layer.
    f = ufoLib2.Font()
    order = fill(f, lambda font, n: font.newGlyph(n), True)
    bg = f.newLayer("public.background")
    for n in ("A", "B", "onlyinbackground"):
        g = bg.newGlyph(n)
        pen = g.getPen()
        pen.moveTo((10, 10))
        pen.lineTo((10, 200))
        pen.lineTo((200, 200))
        pen.closePath()
    ufo3 = os.path.join(out_dir, tag + "_ufolib2_v3.ufo")
    f.save(ufo3, overwrite=True)
    # UFO 2 by defcon: anchors become single-point contours of format 1 glyph files.
    d = defcon.Font()
    fill(d, lambda font, n: font.newGlyph(n), False)
    d.save(os.path.join(out_dir, tag + "_defcon_v2.ufo"), formatVersion=2)
    # FontForge's own export.
    import fontforge
    ff = fontforge.open(sub)
    ff.generate(os.path.join(out_dir, tag + "_fontforge.ufo"))
    ff.close()


def make(out_dir):
    os.makedirs(out_dir, exist_ok=True)
    for tag, source in FONTS:
        build(tag, source, out_dir)
    for name in sorted(os.listdir(out_dir)):
        if name.endswith(".ufo"):
            p = os.path.join(out_dir, name)
            with open(p + ".facts", "w") as fh:
                fh.write(facts(p))
    with open(os.path.join(out_dir, "done"), "w") as fh:
        fh.write("ok\n")


if __name__ == "__main__":
    if sys.argv[1] == "make":
        make(sys.argv[2])
    else:
        sys.stdout.write(facts(sys.argv[2]))
