#!/usr/bin/python3
"""Whole-table layout oracle on fontTools, for the binary GSUB/GPOS reader and writer.

  extract FONT OUTDIR [FACE]   writes OUTDIR/GSUB.bin, GPOS.bin (when present) and glyphs (glyph order)
  rebuild FONT OUTFONT DIR [FACE]
                               puts DIR/GSUB.out and DIR/GPOS.out (when present) into FONT, saves OUTFONT
  compare FONT OUTFONT TYPES [FACE]
                               compares the GSUB and GPOS of both fonts: scripts, languages, features with
                               their lookup lists, and every lookup (type, flag, mark filtering set); the
                               subtables of lookups whose type ("GSUB1", "GPOS2", ...) is in TYPES are
                               compared by meaning (mappings, values, anchors), the others by count only
                               when TYPES ends with "+count". Prints one line per difference, then OK or FAIL.
  pairs FONT [FACE]            every kerning pair the GPOS pair subtables define for the "kern" feature:
                               "first second xAdvance", the first subtable holding a pair winning.
  classpairs FONT OUT COUNT    writes a font whose kern feature holds COUNT x COUNT class pairs of
                               single-glyph classes over COUNT*2 glyphs (too large for 16-bit offsets).
  readpairs FONT               every glyph pair of the kern lookups: "first second xAdvance".
  make OUTDIR                  the fixture fonts of the table tests: mix.ttf (several scripts and
                               languages, feature parameters, a mark filtering set, every lookup kind
                               the reader keeps) and featvars.ttf (FeatureVariations over a wght axis).
"""
import sys

from fontTools.ttLib import TTFont


def load(path, face=None):
    if path.endswith(".ttc") or path.endswith(".otc"):
        return TTFont(path, fontNumber=int(face or 0))
    return TTFont(path)


def unwrap(lookup):
    subs = []
    t = lookup.LookupType
    for st in lookup.SubTable:
        if type(st).__name__ == "ExtensionSubst" or type(st).__name__ == "ExtensionPos":
            t = st.ExtensionLookupType
            st = st.ExtSubTable
        subs.append(st)
    return t, subs


def value(v):
    if v is None:
        return None
    out = []
    for f in ("XPlacement", "YPlacement", "XAdvance", "YAdvance"):
        out.append(getattr(v, f, 0) or 0)
    for f in ("XPlaDevice", "YPlaDevice", "XAdvDevice", "YAdvDevice"):
        d = getattr(v, f, None)
        out.append(device(d))
    return tuple(out)


def device(d):
    if d is None:
        return None
    if d.DeltaFormat == 0x8000:
        return ("var", d.StartSize, d.EndSize)
    return (d.StartSize, d.EndSize, d.DeltaFormat, tuple(d.DeltaValue))


def anchor(a):
    if a is None:
        return None
    return (a.Format if a.Format == 2 else 0, a.XCoordinate, a.YCoordinate, getattr(a, "AnchorPoint", None) if a.Format == 2 else None,
            device(getattr(a, "XDeviceTable", None)), device(getattr(a, "YDeviceTable", None)))


def meaning(tag, t, st):
    """A form of one subtable that re-packing (formats, coverage, class numbering) does not change."""
    if tag == "GSUB" and t == 1:
        return sorted(st.mapping.items())
    if tag == "GSUB" and t == 2:
        return sorted((k, tuple(v)) for k, v in st.mapping.items())
    if tag == "GSUB" and t == 3:
        return sorted((k, tuple(v)) for k, v in st.alternates.items())
    if tag == "GSUB" and t == 4:
        out = []
        for first, ligs in st.ligatures.items():
            out.append((first, tuple((tuple(l.Component), l.LigGlyph) for l in ligs)))
        return sorted(out)
    if tag == "GPOS" and t == 1:
        cov = st.Coverage.glyphs
        if st.Format == 1:
            return sorted((g, value(st.Value)) for g in cov)
        return sorted((g, value(v)) for g, v in zip(cov, st.Value))
    if tag == "GPOS" and t == 2:
        cov = st.Coverage.glyphs
        out = set()
        if st.Format == 1:
            for g, ps in zip(cov, st.PairSet):
                for r in ps.PairValueRecord:
                    out.add((g, r.SecondGlyph, value(r.Value1), value(r.Value2)))
            return sorted(out, key=repr)
        c1 = st.ClassDef1.classDefs
        c2 = st.ClassDef2.classDefs
        firsts = {}
        for g in cov:
            firsts.setdefault(c1.get(g, 0), []).append(g)
        seconds = {}
        for g, c in c2.items():
            if c:
                seconds.setdefault(c, []).append(g)
        for i, rec in enumerate(st.Class1Record):
            if i not in firsts:
                continue
            for j, r in enumerate(rec.Class2Record):
                v1, v2 = value(getattr(r, "Value1", None)), value(getattr(r, "Value2", None))
                if all(not x for x in (v1 or ())) and all(not x for x in (v2 or ())):
                    continue
                second = tuple(sorted(seconds.get(j, []))) if j else ("*",)
                if j and not seconds.get(j):
                    continue
                out.add((tuple(sorted(firsts[i])), second, v1, v2))
        return sorted(out, key=repr)
    if tag == "GPOS" and t in (4, 5, 6):
        # Mark classes are named by the marks they hold: their numbers may be re-assigned.
        marks = st.MarkCoverage.glyphs if t != 6 else st.Mark1Coverage.glyphs
        markRecords = st.MarkArray.MarkRecord if t != 6 else st.Mark1Array.MarkRecord
        members = {}
        for m, mr in zip(marks, markRecords):
            members.setdefault(mr.Class, []).append(m)
        key = {c: tuple(sorted(ms)) for c, ms in members.items()}
        out = [("mark", m, anchor(mr.MarkAnchor), key[mr.Class]) for m, mr in zip(marks, markRecords)]
        if t == 5:
            for l, la in zip(st.LigatureCoverage.glyphs, st.LigatureArray.LigatureAttach):
                comps = tuple(tuple(sorted((key[c], anchor(a)) for c, a in enumerate(cr.LigatureAnchor) if a is not None and c in key))
                              for cr in la.ComponentRecord)
                out.append(("lig", l, comps))
        else:
            bases = st.BaseCoverage.glyphs if t == 4 else st.Mark2Coverage.glyphs
            records = st.BaseArray.BaseRecord if t == 4 else st.Mark2Array.Mark2Record
            for b, br in zip(bases, records):
                anchors = br.BaseAnchor if t == 4 else br.Mark2Anchor
                out.append(("base", b, tuple(sorted((key[c], anchor(a)) for c, a in enumerate(anchors) if a is not None and c in key))))
        return sorted(out, key=repr)
    if tag == "GPOS" and t == 3:
        return sorted((g, anchor(r.EntryAnchor), anchor(r.ExitAnchor)) for g, r in zip(st.Coverage.glyphs, st.EntryExitRecord))
    return None


def pair_meaning(tag, t, subs):
    """Pair positioning compared over the lookup: pairs of a subtable win over later ones."""
    seen = {}
    for st in subs:
        for item in meaning(tag, t, st):
            key = item[:2]
            if key not in seen:
                seen[key] = item
    return sorted(seen.values(), key=repr)


def lookup_form(tag, lookup, types, counts):
    t, subs = unwrap(lookup)
    name = "%s%d" % (tag, t)
    form = {"type": t, "flag": lookup.LookupFlag, "mfs": getattr(lookup, "MarkFilteringSet", None)}
    if name in types:
        if tag == "GPOS" and t == 2:
            form["pairs"] = pair_meaning(tag, t, subs)
        else:
            merged = []
            for st in subs:
                merged.extend(meaning(tag, t, st))
            form["subtables"] = merged
    elif counts:
        form["count"] = len(subs)
    return form


def structure(font, tag):
    if tag not in font:
        return None
    table = font[tag].table
    feats = table.FeatureList.FeatureRecord if table.FeatureList else []
    langs = {}
    for sr in (table.ScriptList.ScriptRecord if table.ScriptList else []):
        s = sr.Script
        items = [("dflt", s.DefaultLangSys)] if s.DefaultLangSys else []
        items += [(lr.LangSysTag, lr.LangSys) for lr in s.LangSysRecord]
        for ltag, ls in items:
            fl = {}
            for i in ls.FeatureIndex:
                fr = feats[i]
                fl.setdefault(fr.FeatureTag, []).extend(fr.Feature.LookupListIndex)
            req = None
            if ls.ReqFeatureIndex != 0xFFFF:
                fr = feats[ls.ReqFeatureIndex]
                req = fr.FeatureTag
                # Applied whether or not the feature indexes list it too.
                if ls.ReqFeatureIndex not in ls.FeatureIndex:
                    fl.setdefault(fr.FeatureTag, []).extend(fr.Feature.LookupListIndex)
            langs[(sr.ScriptTag, ltag)] = (req, sorted(fl.items()))
    return langs


def params(font, tag):
    out = {}
    if tag not in font or not font[tag].table.FeatureList:
        return out
    for fr in font[tag].table.FeatureList.FeatureRecord:
        p = fr.Feature.FeatureParams
        if p is not None:
            out.setdefault(fr.FeatureTag, set()).add(repr(sorted((k, v) for k, v in vars(p).items() if k != "Format" and k != "Version")))
    return out


def compare(a, b, types, counts):
    problems = []
    for tag in ("GSUB", "GPOS"):
        sa, sb = structure(a, tag), structure(b, tag)
        if sa != sb:
            keys = sorted(set((sa or {}).keys()) | set((sb or {}).keys()))
            for k in keys:
                if (sa or {}).get(k) != (sb or {}).get(k):
                    problems.append("%s language system %s: %r != %r" % (tag, k, (sa or {}).get(k), (sb or {}).get(k)))
        if tag not in a:
            continue
        la = a[tag].table.LookupList.Lookup if a[tag].table.LookupList else []
        lb = b[tag].table.LookupList.Lookup if b[tag].table.LookupList else []
        if len(la) != len(lb):
            problems.append("%s lookup count %d != %d" % (tag, len(la), len(lb)))
        for i, (x, y) in enumerate(zip(la, lb)):
            fx, fy = lookup_form(tag, x, types, counts), lookup_form(tag, y, types, counts)
            if fx != fy:
                diff = [k for k in fx if fx.get(k) != fy.get(k)]
                problems.append("%s lookup %d differs in %s" % (tag, i, diff))
        if params(a, tag) != params(b, tag):
            problems.append("%s feature parameters %r != %r" % (tag, params(a, tag), params(b, tag)))
    return problems


def kern_pairs(font):
    gpos = font["GPOS"].table
    indices = set()
    for fr in gpos.FeatureList.FeatureRecord:
        if fr.FeatureTag == "kern":
            indices.update(fr.Feature.LookupListIndex)
    seen = {}
    for i in sorted(indices):
        lookup = gpos.LookupList.Lookup[i]
        t, subs = unwrap(lookup)
        if t != 2:
            continue
        # The kerning model keeps pairs in visual order: right-to-left lookups, and pairs that move
        # the first glyph, have their sides swapped.
        rtl = bool(lookup.LookupFlag & 1)

        def key(a, b, placed=False):
            return (b, a) if rtl or placed else (a, b)
        for st in subs:
            cov = st.Coverage.glyphs
            if st.Format == 1:
                for g, ps in zip(cov, st.PairSet):
                    for r in ps.PairValueRecord:
                        placed = bool(r.Value1 and getattr(r.Value1, "XPlacement", 0))
                        seen.setdefault(key(g, r.SecondGlyph, placed), (r.Value1.XAdvance if r.Value1 else 0) or 0)
            else:
                c1, c2 = st.ClassDef1.classDefs, st.ClassDef2.classDefs
                seconds = {}
                for g, c in c2.items():
                    seconds.setdefault(c, []).append(g)
                for g in cov:
                    rec = st.Class1Record[c1.get(g, 0)]
                    for c, gs in seconds.items():
                        if c == 0:
                            continue
                        v = rec.Class2Record[c].Value1
                        x = (v.XAdvance if v else 0) or 0
                        for h in gs:
                            seen.setdefault(key(g, h), x)
    return seen


MIX_GLYPHS = [".notdef"] + [chr(c) for c in range(ord("A"), ord("Z") + 1)] + ["f", "i"] + ["f_i", "A.ss01", "B.cv01", "acute", "grave"]

MIX_FEA = """
languagesystem DFLT dflt;
languagesystem latn dflt;
languagesystem latn DEU;
languagesystem latn TRK;
languagesystem cyrl dflt;
@MARKS = [acute grave];
feature size { parameters 100 1 80 120; sizemenuname "Small"; } size;
feature ss01 { featureNames { name "Alternate A"; }; sub A by A.ss01; } ss01;
feature cv01 { cvParameters { FeatUILabelNameID { name "B variant"; }; Character 0x42; }; sub B by B.cv01; } cv01;
feature liga { sub f i by f_i; sub F F I by I; } liga;
feature ccmp { sub C by D E; } ccmp;
feature aalt { sub G from [H J K]; } aalt;
feature locl { script latn; language DEU; sub L by M; language TRK exclude_dflt; sub N by O; } locl;
feature kern {
  lookupflag UseMarkFilteringSet @MARKS;
  pos A V -80; pos V A -70;
  lookupflag 0;
  pos [T P] [A O] -40;
} kern;
feature mark { pos Q <10 0 20 0>; } mark;
feature curs { pos cursive R <anchor 0 250> <anchor 500 250>; } curs;
table GDEF { GlyphClassDef , , [acute grave], ; } GDEF;
"""

# Optical bounds: A variable on the left (20 at wght 100, 25 at 400, 45 at 900), B and C plain.
OPTICAL_FEA = """
feature lfbd { pos A <(wght=100:20 wght=400:25 wght=900:45) 0 0 0>; pos B <10 0 0 0>; } lfbd;
feature rtbd { pos [A C] <0 0 -30 0>; } rtbd;
feature kern { pos A V -10; } kern;
"""


def make_fixtures(out):
    import os
    from fontTools.feaLib.builder import addOpenTypeFeaturesFromString
    from fontTools.fontBuilder import FontBuilder
    from fontTools.pens.ttGlyphPen import TTGlyphPen
    os.makedirs(out, exist_ok=True)

    def base(glyphs, variable=False):
        fb = FontBuilder(1000, isTTF=True)
        fb.setupGlyphOrder(glyphs)
        fb.setupCharacterMap({ord(g): g for g in glyphs if len(g) == 1})
        pen = TTGlyphPen(None)
        pen.moveTo((50, 0))
        pen.lineTo((50, 700))
        pen.lineTo((450, 700))
        pen.closePath()
        box = pen.glyph()
        fb.setupGlyf({g: box for g in glyphs})
        fb.setupHorizontalMetrics({g: (500, 50) for g in glyphs})
        fb.setupHorizontalHeader(ascent=800, descent=-200)
        fb.setupNameTable({"familyName": "Table Fixture", "styleName": "Regular"})
        fb.setupOS2(sTypoAscender=800, usWinAscent=800, usWinDescent=200)
        fb.setupPost()
        if variable:
            fb.setupFvar([("wght", 100, 400, 900, "Weight")], [])
        return fb

    fb = base(MIX_GLYPHS)
    addOpenTypeFeaturesFromString(fb.font, MIX_FEA)
    fb.save(out + "/mix.ttf")

    from fontTools.varLib.featureVars import addFeatureVariations
    fb = base(MIX_GLYPHS, variable=True)
    addOpenTypeFeaturesFromString(fb.font, "feature liga { sub f i by f_i; } liga;")
    addFeatureVariations(fb.font, [([{"wght": (0.5, 1.0)}], {"A": "B", "C": "D"}),
                                   ([{"wght": (-1.0, -0.25)}], {"A": "E"})], featureTag="rclt")
    fb.save(out + "/featvars.ttf")
    fb = base(MIX_GLYPHS, variable=True)
    addOpenTypeFeaturesFromString(fb.font, OPTICAL_FEA)
    fb.save(out + "/optical.ttf")
    for name in ("mix", "featvars", "optical"):
        main_extract(out + "/" + name + ".ttf", out + "/" + name)
    open(out + "/stamp", "w").write("ok\n")


def main_extract(path, out, face=None):
    import os
    os.makedirs(out, exist_ok=True)
    font = load(path, face)
    for tag in ("GSUB", "GPOS", "GDEF"):
        if tag in font:
            open("%s/%s.bin" % (out, tag), "wb").write(font.reader[tag])
    open(out + "/glyphs", "w").write("\n".join(font.getGlyphOrder()) + "\n")


def main():
    cmd = sys.argv[1]
    if cmd == "extract":
        main_extract(sys.argv[2], sys.argv[3], sys.argv[4] if len(sys.argv) > 4 else None)
    elif cmd == "make":
        make_fixtures(sys.argv[2])
    elif cmd == "rebuild":
        font = load(sys.argv[2], sys.argv[5] if len(sys.argv) > 5 else None)
        d = sys.argv[4]
        from fontTools.ttLib.tables.DefaultTable import DefaultTable
        import os
        for tag in ("GSUB", "GPOS"):
            p = "%s/%s.out" % (d, tag)
            if os.path.exists(p):
                # Our bytes go in unchanged: fontTools must not re-compile them on save.
                t = DefaultTable(tag)
                t.data = open(p, "rb").read()
                font[tag] = t
        font.save(sys.argv[3])
    elif cmd == "compare":
        face = sys.argv[5] if len(sys.argv) > 5 else None
        a, b = load(sys.argv[2], face), load(sys.argv[3])
        spec = sys.argv[4]
        counts = spec.endswith("+count")
        types = set(spec.replace("+count", "").split(","))
        problems = compare(a, b, types, counts)
        for p in problems[:40]:
            print(p)
        print("FAIL" if problems else "OK")
    elif cmd == "pairs":
        font = load(sys.argv[2], sys.argv[3] if len(sys.argv) > 3 else None)
        sys.stdout.write("".join("%s %s %d\n" % (g, h, x) for (g, h), x in sorted(kern_pairs(font).items())))
    elif cmd == "readpairs":
        font = load(sys.argv[2])
        sys.stdout.write("".join("%s %s %d\n" % (g, h, x) for (g, h), x in sorted(kern_pairs(font).items())))
    elif cmd == "addfea":
        # Our feature text compiled by feaLib into a copy of the font (its own GSUB/GPOS replaced).
        from fontTools.feaLib.builder import addOpenTypeFeaturesFromString
        font = load(sys.argv[2])
        for tag in ("GSUB", "GPOS"):
            if tag in font:
                del font[tag]
        addOpenTypeFeaturesFromString(font, open(sys.argv[3]).read())
        font.save(sys.argv[4])
    elif cmd == "classpairs":
        from fontTools.feaLib.builder import addOpenTypeFeaturesFromString
        from fontTools.fontBuilder import FontBuilder
        from fontTools.pens.ttGlyphPen import TTGlyphPen
        n = int(sys.argv[4])
        glyphs = [".notdef"] + ["l%d" % i for i in range(n)] + ["r%d" % i for i in range(n)]
        fb = FontBuilder(1000, isTTF=True)
        fb.setupGlyphOrder(glyphs)
        fb.setupCharacterMap({})
        pen = TTGlyphPen(None)
        empty = pen.glyph()
        fb.setupGlyf({g: empty for g in glyphs})
        fb.setupHorizontalMetrics({g: (500, 0) for g in glyphs})
        fb.setupHorizontalHeader(ascent=800, descent=-200)
        fb.setupNameTable({"familyName": "Pairs", "styleName": "Regular"})
        fb.setupOS2()
        fb.setupPost()
        lines = ["@L%d = [l%d];" % (i, i) for i in range(n)] + ["@R%d = [r%d];" % (i, i) for i in range(n)]
        lines.append("feature kern {")
        for i in range(n):
            for j in range(n):
                lines.append("pos @L%d @R%d %d;" % (i, j, -((i * n + j) % 900 + 1)))
        lines.append("} kern;")
        addOpenTypeFeaturesFromString(fb.font, "\n".join(lines))
        fb.save(sys.argv[3])


if __name__ == "__main__":
    main()
