#!/usr/bin/python3
"""Layout oracle for the OpenType layout objects, on fontTools.

  make OUTDIR              compiles the tiny fixture fonts from their feature code (feaLib) and writes,
                           per case: CASE.ttf, CASE.TAG.bin (the raw GSUB or GPOS table), CASE.glyphs
                           (glyph order), CASE.subtables ("offset type" per subtable, offsets inside the
                           table, extensions resolved) and CASE.expected (canonical dump per subtable).
  dump FONT TAG [TYPES]    prints the subtable list and the canonical dump of every subtable of the
                           table whose lookup type is in TYPES (comma separated, default all).
  replace FONT TAG BIN OUT [pairs]
                           puts the raw table BIN into FONT as TAG, saves OUT, reads OUT back and
                           prints the canonical dump of its subtables (or its glyph pairs, as pairs).
  pairs FONT               prints every glyph pair of the GPOS pair subtables with its left x advance
                           ("first second value"), the first subtable that holds a pair winning.
  dump FONT TAG TYPES BIN  as dump, and writes the raw table to BIN and the glyph order to BIN.glyphs.
  replace-batch LIST       replace for each "FONT TAG BIN OUT" line of LIST, each dump after "=== OUT".
  fea FEAFILE              compiles the feature file into a fixture font and prints the GPOS dump.
  gdef FONT [BIN]          prints the canonical GDEF dump (and writes the raw table to BIN).
  replace-gdef FONT BIN OUT
                           puts the raw GDEF BIN into FONT, saves OUT and prints its GDEF dump.
  shape FEATURES FONT TEXT...
                           prints hb-shape's glyphs and positions of every text with the features on.
  kern FONT OUT            writes the advance differences that hb-shape shows with and without kern
                           for every ordered pair of the font's cmap characters: "first second delta".

The canonical dump is the shared text that the C++ tests print from their own objects.
"""
import json
import os
import struct
import subprocess
import sys

from fontTools.feaLib.builder import addOpenTypeFeaturesFromString
from fontTools.fontBuilder import FontBuilder
from fontTools.pens.ttGlyphPen import TTGlyphPen
from fontTools.ttLib import TTFont, newTable

GLYPHS = [".notdef"] + [chr(c) for c in range(ord("A"), ord("S") + 1)]

CASES = {
    # Coverage format 1 (scattered glyphs), single substitution format 2 (different deltas).
    "single_f2_cov1": "feature test { sub A by C; sub E by B; sub J by Q; } test;",
    # One delta: format 1; eight consecutive glyphs: coverage format 2.
    "single_f1_cov2": "feature test { sub [A B C D E F G H] by [B C D E F G H I]; } test;",
    # A target below its source: a negative delta.
    "single_f1_negative": "feature test { sub [K L M] by [A B C]; } test;",
    "pair_f1_simple": "feature kern { pos A B -50; pos A C -30; pos D B 20; pos C A -5; } kern;",
    "pair_f1_all_fields": "feature kern { pos A <1 2 3 4> B <5 6 7 8>; pos A <0 0 -9 0> C <0 0 0 0>; "
                          "pos E <-1 -2 -3 -4> F <0 0 10 0>; } kern;",
    "pair_f1_devices": "feature kern { pos A <10 0 -50 0 <device 11 -1, 12 1> <device NULL> "
                       "<device 12 2, 13 -3, 15 7> <device NULL>> B; "
                       "pos C <0 0 -20 0 <device NULL> <device NULL> <device 9 100, 10 -100> <device NULL>> D; "
                       "pos E <0 5 0 0 <device NULL> <device 20 -2> <device NULL> <device 8 -8, 9 0, 12 1>> F; } kern;",
    # Class pairs; the left class over a range (class definition format 2).
    "pair_f2_cdf2": "@L1 = [A B C D E F G H]; @L2 = [J]; @R1 = [K L M N O P Q R]; @R2 = [S];\n"
                    "feature kern { pos @L1 @R1 -40; pos @L1 @R2 -20; pos @L2 @R2 15; } kern;",
    # Alternating classes: class definition format 1.
    "pair_f2_cdf1": "@L1 = [A C E]; @L2 = [B D]; @R1 = [F H]; @R2 = [G I];\n"
                    "feature kern { pos @L1 @R1 -11; pos @L2 @R2 -22; pos @L1 @R2 -33; } kern;",
    "pair_f2_all_fields": "@L1 = [A B]; @L2 = [C]; @R1 = [D E]; @R2 = [F];\n"
                          "feature kern { pos @L1 <1 2 3 4> @R1 <5 6 7 8>; "
                          "pos @L2 <0 0 -7 0 <device NULL> <device NULL> <device 10 -3, 11 1> <device NULL>> "
                          "@R2 <0 0 0 9>; } kern;",
    # Multiple substitution (sequences, an empty one through the fixture writer) and alternates.
    "multiple_f1": "feature test { sub A by B C; sub D by E F G; sub H by I; } test;",
    "alternate_f1": "feature test { sub A from [B C]; sub D from [E]; sub F from [G H I]; } test;",
    # Ligatures of one first glyph, a longer one ahead of the one it extends, and another first glyph.
    "ligature_f1": "feature test { sub A A by D; sub A A B by E; sub A C by F; sub G H I by J; } test;",
    # Cursive attachment: both anchors, only one of them, and an anchor with device tables.
    "cursive_f1": "feature curs { pos cursive C <anchor 0 250> <anchor 500 250>; pos cursive A <anchor NULL> "
                  "<anchor 400 100>; pos cursive B <anchor 10 20 <device 12 1> <device NULL>> <anchor NULL>; } curs;",
    # Mark-to-base: two classes, a base without an anchor of one class, a contour point and a device.
    "markbase_f1": "markClass [K L] <anchor 250 700> @TOP; markClass M <anchor 250 -10 <device 12 1> <device NULL>> @BOT;\n"
                   "feature mark { pos base [B A] <anchor 250 750> mark @TOP <anchor 250 0> mark @BOT; "
                   "pos base C <anchor 300 800 contourpoint 2> mark @TOP; } mark;",
    # Mark-to-mark: the marks attached to are marks too.
    "markmark_f1": "markClass K <anchor 250 700> @MTOP;\n"
                   "feature mkmk { pos mark M <anchor 250 900> mark @MTOP; pos mark L <anchor 250 800> mark @MTOP; } mkmk;",
    # Mark-to-ligature: two components, a null slot, and a ligature of one component.
    "markliga_f1": "markClass K <anchor 250 700> @TOP; markClass M <anchor 250 -10> @BOT;\n"
                   "feature mark { pos ligature E <anchor 200 700> mark @TOP <anchor 200 -10> mark @BOT ligComponent "
                   "<anchor 600 700> mark @TOP <anchor NULL> mark @BOT; "
                   "pos ligature D <anchor 100 750> mark @TOP; } mark;",
    # Contextual substitution (GSUB 5) in each of its formats: two input positions, each calling a lookup.
    "context_f1": ("lookup SA { sub B by C; } SA; lookup SB { sub A by D; } SB;\n"
                   "feature test { sub A' lookup SB B' lookup SA; sub B' lookup SA D'; ignore sub A' B' C'; } test;", 1),
    "context_f2": ("lookup SA { sub B by C; } SA; lookup SB { sub A by D; } SB;\n"
                   "feature test { sub [A E]' lookup SB [B F]' lookup SA; sub [C G]' lookup SA [D H]'; "
                   "sub [I J]' [C G]' lookup SA; } test;", 2),
    "context_f3": ("lookup SA { sub B by C; } SA; lookup SB { sub A by D; } SB;\n"
                   "feature test { sub [A E]' lookup SB B' lookup SA; sub [B F]' lookup SA [D G]'; } test;", 3),
    # Chained contextual substitution (GSUB 6) in each format, with exception rules and several records.
    "chain_f1": ("lookup SA { sub B by C; } SA; lookup LG { sub E F by G; } LG;\n"
                 "feature test { sub A B' lookup SA C; ignore sub D B' C; sub H I E' lookup LG F' J K; "
                 "sub B' lookup SA E' lookup LG F'; } test;", 1),
    "chain_f2": ("lookup SA { sub B by C; } SA; lookup LG { sub E F by G; } LG;\n"
                 "feature test { sub [A D] [B C]' lookup SA [E F]; ignore sub [H I] [B C]' [E F]; "
                 "sub J [E K]' lookup LG F'; sub [B C]' lookup SA L; } test;", 2),
    "chain_f3": ("lookup SA { sub B by C; } SA; lookup LG { sub E F by G; } LG;\n"
                 "feature test { sub [A D] B' lookup SA [E F] G; ignore sub H B' C; "
                 "sub I J [E K]' lookup LG F'; } test;", 3),
    # Chained contextual positioning (GPOS 8): feaLib writes contextual positioning as chained.
    "chainpos_f1": ("lookup KP { pos B 50; } KP; lookup KQ { pos C -20; } KQ;\n"
                    "feature kern { pos A B' lookup KP C; pos D C' lookup KQ B' lookup KP; } kern;", 1),
    "chainpos_f2": ("lookup KP { pos [B E] 50; } KP;\n"
                    "feature kern { pos [A D] [B E]' lookup KP [C F]; pos G [B E]' lookup KP; } kern;", 2),
    "chainpos_f3": ("lookup KP { pos [B E] 50; } KP;\n"
                    "feature kern { pos [A D] [B E]' lookup KP [C F]; } kern;", 3),
    # Reverse chaining single substitution: several context glyphs, a class, no lookahead.
    "reverse_f1": "feature test { rsub A [B C]' D by [E F]; rsub [G H] I' by J; rsub K L' [M N] O by P; } test;",
    # Glyph definitions: every class, attachment points, carets by position and by point, a mark
    # attachment class and a mark filtering set (named by lookup flags).
    "gdef_all": "feature test { lookupflag MarkAttachmentType [K L]; sub A by B; } test;\n"
                "feature test { lookupflag UseMarkFilteringSet [M N]; sub C by F; } test;\n"
                "table GDEF { GlyphClassDef [A B C], [D E], [K L M N], [O]; Attach A 1 3; Attach B 5; "
                "LigatureCaretByPos D 200 400; LigatureCaretByIndex E 2 7; } GDEF;",
    # Single adjustment: one shared value (format 1) and one value per glyph (format 2).
    "singlepos_f1_f2": "feature kern { pos [A B C] -50; } kern; feature mark { pos D <10 0 20 0>; pos E <5 0 -30 0>; "
                       "pos F <0 -5 0 0>; pos G <0 0 0 5 <device NULL> <device NULL> <device NULL> <device 10 1, 11 -1>>; "
                       "pos H <0 0 0 7 <device NULL> <device NULL> <device NULL> <device 12 3>>; } mark;",
    # Glyph pairs and class pairs in one lookup, x advances only: the hb-shape kerning oracle.
    "kern_mixed": "@L1 = [A B C]; @L2 = [D E]; @R1 = [F G H]; @R2 = [I J];\n"
                  "feature kern { pos A F -70; pos E I 33; pos K L -12; subtable; "
                  "pos @L1 @R1 -40; pos @L2 @R1 18; pos @L2 @R2 -25; } kern;",
}


FORCE_FORMAT = None


def _forced_size(original):
    """Contextual subtables in the format a case asks for: every other format counts as huge."""
    def size(self, subtables):
        n = original(self, subtables)
        if FORCE_FORMAT and subtables and getattr(subtables[0], "Format", None) != FORCE_FORMAT:
            return n + 10 ** 9
        return n
    return size


from fontTools.otlLib import builder as _otl_builder

_otl_builder.ChainContextualBuilder.getCompiledSize_ = _forced_size(_otl_builder.ChainContextualBuilder.getCompiledSize_)


def make_font(fea, glyphs=None):
    glyphs = glyphs or GLYPHS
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
    fb.setupNameTable({"familyName": "Layout Fixture", "styleName": "Regular"})
    fb.setupOS2(sTypoAscender=800, usWinAscent=800, usWinDescent=200)
    fb.setupPost()
    addOpenTypeFeaturesFromString(fb.font, fea)
    return fb.font


def u16(data, at):
    return struct.unpack_from(">H", data, at)[0]


def subtable_offsets(data, tag):
    """(offset inside the table, lookup type) of every subtable, extensions resolved."""
    lookup_list = u16(data, 8)
    out = []
    for i in range(u16(data, lookup_list)):
        lookup = lookup_list + u16(data, lookup_list + 2 + 2 * i)
        ltype = u16(data, lookup)
        for k in range(u16(data, lookup + 4)):
            sub = lookup + u16(data, lookup + 6 + 2 * k)
            t = ltype
            if (tag == "GPOS" and ltype == 9) or (tag == "GSUB" and ltype == 7):
                t = u16(data, sub + 2)
                sub = sub + struct.unpack_from(">I", data, sub + 4)[0]
            out.append((sub, t, i))
    return out


def dev(d):
    if d is None:
        return "-"
    if d.DeltaFormat == 0x8000:
        return "var(%d,%d)" % (d.StartSize, d.EndSize)
    vals = list(d.DeltaValue or [])
    return ",".join("%d:%d" % (d.StartSize + i, v) for i, v in enumerate(vals)) or "none"


def val(v):
    if v is None:
        return "<0 0 0 0 - - - ->"
    g = lambda n: getattr(v, n, 0) or 0
    d = lambda n: dev(getattr(v, n, None))
    return "<%d %d %d %d %s %s %s %s>" % (g("XPlacement"), g("YPlacement"), g("XAdvance"), g("YAdvance"),
                                         d("XPlaDevice"), d("YPlaDevice"), d("XAdvDevice"), d("YAdvDevice"))


def anchor(a):
    if a is None:
        return "-"
    cp = getattr(a, "AnchorPoint", None)
    return "<%d %d %s %s %s>" % (a.XCoordinate, a.YCoordinate, "-" if cp is None else cp,
                                 dev(getattr(a, "XDeviceTable", None)), dev(getattr(a, "YDeviceTable", None)))


def empty_val(v):
    return val(v) == "<0 0 0 0 - - - ->"


def dump_subtable(st, ltype, tag, fmt):
    lines = []
    if tag == "GSUB" and ltype == 1:
        lines.append("single format %d" % fmt)
        for src, dst in st.mapping.items():
            lines.append("%s -> %s" % (src, dst))
    elif tag == "GSUB" and ltype == 2:
        lines.append("multiple format %d" % fmt)
        for src, seq in st.mapping.items():
            lines.append("%s -> %s" % (src, " ".join(seq)))
    elif tag == "GSUB" and ltype == 3:
        lines.append("alternate format %d" % fmt)
        for src, alts in st.alternates.items():
            lines.append("%s from %s" % (src, " ".join(alts)))
    elif tag == "GSUB" and ltype == 4:
        lines.append("ligature format %d" % fmt)
        for first, ligs in st.ligatures.items():
            for lig in ligs:
                lines.append("%s -> %s" % (" ".join([first] + lig.Component), lig.LigGlyph))
    elif tag == "GPOS" and ltype == 3:
        lines.append("cursive format %d" % fmt)
        for g, r in zip(st.Coverage.glyphs, st.EntryExitRecord):
            lines.append("%s %s %s" % (g, anchor(r.EntryAnchor), anchor(r.ExitAnchor)))
    elif tag == "GSUB" and ltype == 8:
        lines.append("reverse format %d" % fmt)
        lines.append("rule %s | %s | %s | %s" % (" ".join(glyph_list(c.glyphs) for c in st.BacktrackCoverage),
                                                 " ".join(st.Coverage.glyphs),
                                                 " ".join(glyph_list(c.glyphs) for c in st.LookAheadCoverage),
                                                 " ".join(st.Substitute)))
    elif (tag == "GSUB" and ltype in (5, 6)) or (tag == "GPOS" and ltype in (7, 8)):
        lines.append("%s format %d" % ("chain" if ltype in (6, 8) else "context", fmt))
        lines.extend(context_rules(st, ltype in (6, 8), tag))
    elif tag == "GPOS" and ltype in (4, 5, 6):
        kind = {4: "markbase", 5: "markliga", 6: "markmark"}[ltype]
        lines.append("%s format %d classes %d" % (kind, fmt, st.ClassCount))
        marks = st.Mark1Coverage.glyphs if ltype == 6 else st.MarkCoverage.glyphs
        records = (st.Mark1Array if ltype == 6 else st.MarkArray).MarkRecord
        for g, r in zip(marks, records):
            lines.append("mark %s %d %s" % (g, r.Class, anchor(r.MarkAnchor)))
        if ltype == 4:
            for g, r in zip(st.BaseCoverage.glyphs, st.BaseArray.BaseRecord):
                lines.append("base %s %s" % (g, " ".join(anchor(a) for a in r.BaseAnchor)))
        elif ltype == 6:
            for g, r in zip(st.Mark2Coverage.glyphs, st.Mark2Array.Mark2Record):
                lines.append("base %s %s" % (g, " ".join(anchor(a) for a in r.Mark2Anchor)))
        else:
            for g, r in zip(st.LigatureCoverage.glyphs, st.LigatureArray.LigatureAttach):
                comps = ["[" + " ".join(anchor(a) for a in c.LigatureAnchor) + "]" for c in r.ComponentRecord]
                lines.append("ligature %s %s" % (g, " ".join(comps)))
    elif tag == "GPOS" and ltype == 1:
        lines.append("singlepos format %d" % fmt)
        vals = [st.Value] * len(st.Coverage.glyphs) if fmt == 1 else list(st.Value)
        for g, v in zip(st.Coverage.glyphs, vals):
            lines.append("%s %s" % (g, val(v)))
    elif tag == "GPOS" and ltype == 2:
        lines.append("pair format %d" % fmt)
        lines.append("coverage " + " ".join(st.Coverage.glyphs))
        if st.Format == 1:
            for first, ps in zip(st.Coverage.glyphs, st.PairSet):
                for r in ps.PairValueRecord:
                    lines.append("%s %s %s %s" % (first, r.SecondGlyph, val(r.Value1), val(getattr(r, "Value2", None))))
        else:
            c1 = st.ClassDef1.classDefs if st.ClassDef1 else {}
            c2 = st.ClassDef2.classDefs if st.ClassDef2 else {}
            for name, cd in (("left", c1), ("right", c2)):
                by = {}
                for g, c in cd.items():
                    if c:
                        by.setdefault(c, []).append(g)
                for c in sorted(by):
                    lines.append("%s %d %s" % (name, c, " ".join(sorted(by[c], key=GLYPH_INDEX.get))))
            for i, rec in enumerate(st.Class1Record):
                for j, r2 in enumerate(rec.Class2Record):
                    v1, v2 = getattr(r2, "Value1", None), getattr(r2, "Value2", None)
                    if empty_val(v1) and empty_val(v2):
                        continue
                    if (i and i not in c1.values()) or (j and j not in c2.values()):
                        continue
                    lines.append("class %d %d %s %s" % (i, j, val(v1), val(v2)))
    else:
        lines.append("type %d" % ltype)
    return lines


GLYPH_INDEX = {}


def glyph_list(glyphs):
    return "[" + " ".join(sorted(set(glyphs), key=GLYPH_INDEX.get)) + "]"


def context_rules(st, chained, tag):
    """Every rule of a contextual subtable, whatever its format, as "rule back | input | ahead | records"."""
    kind = "Sub" if tag == "GSUB" else "Pos"
    prefix = "Chain" if chained else ""
    out = []

    def emit(back, inp, ahead, records):
        recs = " ".join("(%d,%d)" % (r.SequenceIndex, r.LookupListIndex) for r in records)
        out.append("rule %s | %s | %s | %s" % (" ".join(glyph_list(c) for c in back), " ".join(glyph_list(c) for c in inp),
                                               " ".join(glyph_list(c) for c in ahead), recs))

    records_of = lambda r: getattr(r, ("SubstLookupRecord" if tag == "GSUB" else "PosLookupRecord"), None) or []
    if st.Format == 1:
        sets = getattr(st, prefix + kind + "RuleSet")
        for first, rs in zip(st.Coverage.glyphs, sets):
            for r in getattr(rs, prefix + kind + "Rule") if rs else []:
                back = [[g] for g in getattr(r, "Backtrack", [])]
                ahead = [[g] for g in getattr(r, "LookAhead", [])]
                emit(back, [[first]] + [[g] for g in r.Input], ahead, records_of(r))
    elif st.Format == 2:
        order = list(GLYPH_INDEX)

        def members(cd, c):
            cd = cd.classDefs if cd else {}
            if c == 0:
                return [g for g in order if cd.get(g, 0) == 0]
            return [g for g, v in cd.items() if v == c]

        icd = st.InputClassDef if chained else st.ClassDef
        in_classes = icd.classDefs if icd else {}
        sets = getattr(st, prefix + kind + "ClassSet")
        for k, cs in enumerate(sets):
            if not cs:
                continue
            if k == 0:
                first = [g for g in st.Coverage.glyphs if in_classes.get(g, 0) == 0]
            else:
                first = members(icd, k)
            for r in getattr(cs, prefix + kind + "ClassRule") or []:
                back = [members(st.BacktrackClassDef, c) for c in getattr(r, "Backtrack", [])]
                ahead = [members(st.LookAheadClassDef, c) for c in getattr(r, "LookAhead", [])]
                inp = [first] + [members(icd, c) for c in (r.Input if chained else r.Class)]
                emit(back, inp, ahead, records_of(r))
    else:
        if chained:
            back = [c.glyphs for c in st.BacktrackCoverage]
            inp = [c.glyphs for c in st.InputCoverage]
            ahead = [c.glyphs for c in st.LookAheadCoverage]
        else:
            back, ahead, inp = [], [], [c.glyphs for c in st.Coverage]
        emit(back, inp, ahead, records_of(st))
    return out


def dump_font(font, tag, types=None):
    global GLYPH_INDEX
    GLYPH_INDEX = {g: i for i, g in enumerate(font.getGlyphOrder())}
    table = font[tag].table
    data = font.getTableData(tag)
    formats = iter([u16(data, off) for off, _, _ in subtable_offsets(data, tag)])
    out = []
    for lookup in table.LookupList.Lookup:
        for st in lookup.SubTable:
            ltype = lookup.LookupType
            if (tag == "GPOS" and ltype == 9) or (tag == "GSUB" and ltype == 7):
                ltype = st.ExtensionLookupType
                st = st.ExtSubTable
            fmt = next(formats)
            if types and ltype not in types:
                continue
            out.append("--- subtable")
            out.extend(dump_subtable(st, ltype, tag, fmt))
    return out


def dump_gdef(font):
    global GLYPH_INDEX
    GLYPH_INDEX = {g: i for i, g in enumerate(font.getGlyphOrder())}
    t = font["GDEF"].table
    out = ["gdef"]
    by_index = lambda d: sorted(d.items(), key=lambda e: GLYPH_INDEX[e[0]])
    if t.GlyphClassDef:
        out += ["class %s %d" % (g, c) for g, c in by_index(t.GlyphClassDef.classDefs) if c]
    if t.AttachList:
        for g, p in zip(t.AttachList.Coverage.glyphs, t.AttachList.AttachPoint):
            out.append("attach %s %s" % (g, " ".join(str(i) for i in p.PointIndex)))
    if t.LigCaretList:
        for g, lig in zip(t.LigCaretList.Coverage.glyphs, t.LigCaretList.LigGlyph):
            cs = []
            for c in lig.CaretValue:
                if c.Format == 2:
                    cs.append("p%d" % c.CaretValuePoint)
                else:
                    cs.append("%d%s" % (c.Coordinate, "" if c.Format == 1 else "/" + dev(c.DeviceTable)))
            out.append("carets %s %s" % (g, " ".join(cs)))
    if t.MarkAttachClassDef:
        out += ["markclass %s %d" % (g, c) for g, c in by_index(t.MarkAttachClassDef.classDefs) if c]
    sets = getattr(t, "MarkGlyphSetsDef", None)
    if sets:
        for i, c in enumerate(sets.Coverage):
            out.append("markset %d %s" % (i, " ".join(c.glyphs)))
    return out


def glyph_pairs(font):
    order = font.getGlyphOrder()
    seen = {}
    for lookup in font["GPOS"].table.LookupList.Lookup:
        for st in lookup.SubTable:
            ltype = lookup.LookupType
            if ltype == 9:
                ltype, st = st.ExtensionLookupType, st.ExtSubTable
            if ltype != 2:
                continue
            if st.Format == 1:
                for first, ps in zip(st.Coverage.glyphs, st.PairSet):
                    for r in ps.PairValueRecord:
                        seen.setdefault((first, r.SecondGlyph), getattr(r.Value1, "XAdvance", 0) or 0)
            else:
                c1, c2 = st.ClassDef1.classDefs, st.ClassDef2.classDefs
                for first in st.Coverage.glyphs:
                    rec = st.Class1Record[c1.get(first, 0)]
                    for second in order:
                        v = rec.Class2Record[c2.get(second, 0)].Value1
                        if v is not None and not empty_val(v):
                            seen.setdefault((first, second), getattr(v, "XAdvance", 0) or 0)
    return seen


def write_case(outdir, name, fea, glyphs=None):
    global FORCE_FORMAT
    path = os.path.join(outdir, name)
    fea, FORCE_FORMAT = fea if isinstance(fea, tuple) else (fea, None)
    font = make_font(fea, glyphs)
    FORCE_FORMAT = None
    font.save(path + ".ttf")
    font = TTFont(path + ".ttf")
    tag = "GSUB" if "GSUB" in font else "GPOS"
    data = font.getTableData(tag)
    with open(path + "." + tag + ".bin", "wb") as f:
        f.write(data)
    with open(path + ".glyphs", "w") as f:
        f.write("\n".join(font.getGlyphOrder()) + "\n")
    with open(path + ".subtables", "w") as f:
        for off, t, lookup in subtable_offsets(data, tag):
            f.write("%s %d %d %d\n" % (tag, off, t, lookup))
    with open(path + ".expected", "w") as f:
        f.write("\n".join(dump_font(font, tag)) + "\n")
    if "GDEF" in font:
        with open(path + ".GDEF.bin", "wb") as f:
            f.write(font.getTableData("GDEF"))
        with open(path + ".gdef.expected", "w") as f:
            f.write("\n".join(dump_gdef(font)) + "\n")


def kern_deltas(fontpath, out):
    font = TTFont(fontpath)
    chars = sorted(c for c in font.getBestCmap() if c > 32)
    texts = [chr(a) + chr(b) for a in chars for b in chars]
    tmp = out + ".txt"
    with open(tmp, "w") as f:
        f.write("\n".join(texts) + "\n")

    def advances(features):
        r = subprocess.run(["hb-shape", "--no-clusters", "--features=" + features, "--text-file=" + tmp,
                            "--output-format=json", fontpath], capture_output=True, text=True, check=True)
        return [sum(g["ax"] + g["dx"] for g in json.loads(line)) for line in r.stdout.splitlines() if line.strip()]

    with_kern = advances("kern")
    without = advances("-kern")
    order = font.getGlyphOrder()
    cmap = font.getBestCmap()
    with open(out, "w") as f:
        for t, a, b in zip(texts, with_kern, without):
            if a != b:
                f.write("%s %s %d\n" % (cmap[ord(t[0])], cmap[ord(t[1])], a - b))
    os.remove(tmp)


def main(argv):
    if argv[1] == "make":
        os.makedirs(argv[2], exist_ok=True)
        for name, fea in CASES.items():
            write_case(argv[2], name, fea)
        # A font of many glyphs for pair subtables too large for 16-bit offsets.
        write_case(argv[2], "big_base", "feature kern { pos g000 g001 -1; } kern;",
                   [".notdef"] + ["g%03d" % i for i in range(600)])
    elif argv[1] == "dump":
        font = TTFont(argv[2])
        types = {int(t) for t in argv[4].split(",")} if len(argv) > 4 else None
        data = font.getTableData(argv[3])
        for off, t, _ in subtable_offsets(data, argv[3]):
            if not types or t in types:
                print("@ %d %d" % (off, t))
        print("\n".join(dump_font(font, argv[3], types)))
        if len(argv) > 5:
            with open(argv[5], "wb") as f:
                f.write(data)
            with open(argv[5] + ".glyphs", "w") as f:
                f.write("\n".join(font.getGlyphOrder()) + "\n")
    elif argv[1] == "pairs":
        for (a, b), v in sorted(glyph_pairs(TTFont(argv[2])).items()):
            print("%s %s %d" % (a, b, v))
    elif argv[1] == "replace-batch":
        # One "FONT TAG BIN OUT" per line of the list file; each dump follows a line "=== OUT".
        with open(argv[2]) as f:
            jobs = [l.split() for l in f if l.strip()]
        for fontpath, tag, binpath, out in jobs:
            font = TTFont(fontpath)
            table = newTable(tag)
            with open(binpath, "rb") as b:
                table.decompile(b.read(), font)
            font[tag] = table
            font.save(out)
            print("=== " + out)
            print("\n".join(dump_font(TTFont(out), tag)))
    elif argv[1] == "replace":
        font = TTFont(argv[2])
        tag = argv[3]
        table = newTable(tag)
        with open(argv[4], "rb") as f:
            table.decompile(f.read(), font)
        font[tag] = table
        font.save(argv[5])
        if len(argv) > 6 and argv[6] == "pairs":
            for (a, b), v in sorted(glyph_pairs(TTFont(argv[5])).items()):
                print("%s %s %d" % (a, b, v))
        else:
            print("\n".join(dump_font(TTFont(argv[5]), tag)))
    elif argv[1] == "fea":
        with open(argv[2]) as f:
            font = make_font(f.read())
        font.save(argv[2] + ".ttf")
        font = TTFont(argv[2] + ".ttf")
        print("\n".join(dump_font(font, "GSUB" if "GSUB" in font else "GPOS")))
    elif argv[1] == "gdef":
        # gdef FONT [BIN]: the GDEF dump of the font, and its raw table written to BIN.
        font = TTFont(argv[2])
        print("\n".join(dump_gdef(font)))
        if len(argv) > 3:
            with open(argv[3], "wb") as f:
                f.write(font.getTableData("GDEF"))
            with open(argv[3] + ".glyphs", "w") as f:
                f.write("\n".join(font.getGlyphOrder()) + "\n")
    elif argv[1] == "replace-gdef":
        # replace-gdef FONT BIN OUT: puts the raw GDEF into the font and prints the dump read back.
        font = TTFont(argv[2])
        table = newTable("GDEF")
        with open(argv[3], "rb") as f:
            table.decompile(f.read(), font)
        font["GDEF"] = table
        font.save(argv[4])
        print("\n".join(dump_gdef(TTFont(argv[4]))))
    elif argv[1] == "shape":
        for text in argv[4:]:
            r = subprocess.run(["hb-shape", "--no-clusters", "--features=" + argv[2], argv[3], text],
                               capture_output=True, text=True, check=True)
            print(text + " " + r.stdout.strip())
    elif argv[1] == "kern":
        kern_deltas(argv[2], argv[3])
    else:
        raise SystemExit(__doc__)


if __name__ == "__main__":
    main(sys.argv)
