#!/usr/bin/python3
"""fontTools' view of VOLT project text, for the VOLT tests.

dump FILE    parses FILE with fontTools.voltLib and prints one canonical line per definition;
             the tests print our model in the same form and compare.
font GLYPHS OUT FEA
             builds a font of the glyph names listed in GLYPHS (one per line, in order) with empty
             outlines, and the features of FEA compiled by feaLib ("-" for none).
rebuild FONT OUT DIR
             puts DIR/GSUB.out, GPOS.out and GDEF.out (when present) into FONT unchanged.
layout FONT  the meaning of the font's GSUB and GPOS, feature by feature: every lookup of each
             language system with its flags (mark classes and sets by their glyphs) and its rules;
             contextual rules of every format as glyph sets, with the lookups they call described
             the same way. Lookup numbering, subtable splits and formats do not show.
voltlayout FONT
             the same, as far as a VOLT project can tell: an alternate lookup that offers one
             alternate per glyph reads as the single substitution VOLT makes of it, and features
             without lookups (and language systems without features) do not show.
"""
import sys

from fontTools.voltLib import ast
from fontTools.voltLib.parser import Parser


def item(e):
    if isinstance(e, ast.GlyphName):
        return "g:" + e.glyph
    if isinstance(e, ast.GroupName):
        return "@" + e.group
    if isinstance(e, ast.Range):
        return "[%s:%s]" % (e.start, e.end)
    if isinstance(e, ast.Enum):
        return "{" + " ".join(item(i) for i in e.enum) + "}"
    raise ValueError(repr(e))


def cov(c):
    return "(" + " ".join(item(i) for i in c) + ")"


def device(d):
    return ",".join("%d:%d" % (k, d[k]) for k in sorted(d)) or "-"


def pos(p):
    return "pos %d %d %d %s %s %s" % (p.adv or 0, p.dx or 0, p.dy or 0, device(p.adv_adjust_by),
                                      device(p.dx_adjust_by), device(p.dy_adjust_by))


def lookup(s, out):
    marks = "ALL"
    if s.mark_glyph_set:
        marks = "set:" + s.mark_glyph_set
    elif isinstance(s.process_marks, str):
        marks = "class:" + s.process_marks
    elif not s.process_marks:
        marks = "NONE"
    out.append("lookup %s base=%d marks=%s dir=%s rev=%d comment=%s" % (
        s.name, 1 if s.process_base else 0, marks, s.direction, 1 if s.reversal else 0,
        s.comments if s.comments is not None else "-"))
    for c in s.context:
        out.append("  ctx %s L%s R%s" % (c.ex_or_in, "".join(cov(x) for x in c.left),
                                         "".join(cov(x) for x in c.right)))
    if s.sub is not None:
        kind = type(s.sub).__name__.replace("Substitution", "").replace("Definition", "")
        out.append("  sub " + kind)
        for k, v in s.sub.mapping.items():
            out.append("    %s -> %s" % (cov(k), cov(v)))
    p = s.pos
    if isinstance(p, ast.PositionAttachDefinition):
        out.append("  attach " + cov(p.coverage))
        for c, a in p.coverage_to:
            out.append("    %s @%s" % (cov(c), a))
    elif isinstance(p, ast.PositionAttachCursiveDefinition):
        out.append("  cursive exit " + "".join(cov(c) for c in p.coverages_exit) +
                   " enter " + "".join(cov(c) for c in p.coverages_enter))
    elif isinstance(p, ast.PositionAdjustPairDefinition):
        out.append("  pair first " + "".join(cov(c) for c in p.coverages_1) +
                   " second " + "".join(cov(c) for c in p.coverages_2))
        for (a, b), (pa, pb) in p.adjust_pair.items():
            out.append("    %d %d %s | %s" % (a, b, pos(pa), pos(pb)))
    elif isinstance(p, ast.PositionAdjustSingleDefinition):
        out.append("  single")
        for c, v in p.adjust_single:
            out.append("    %s %s" % (cov(c), pos(v)))


def dump(path):
    with open(path, newline="") as f:
        doc = Parser(f).parse()
    out = []
    for s in doc.statements:
        if isinstance(s, ast.GlyphDefinition):
            uni = ",".join("%d" % u for u in s.unicode) if s.unicode else "-"
            out.append("glyph %s %d %s %s %s" % (s.name, s.id, uni, s.type or "-",
                                                 s.components if s.components is not None else "-"))
        elif isinstance(s, ast.GroupDefinition):
            out.append("group %s %s" % (s.name, item(s.enum) if s.enum else "-"))
        elif isinstance(s, ast.ScriptDefinition):
            out.append("script %s %s" % (s.tag, s.name))
            for l in s.langs:
                out.append(" lang %s %s" % (l.tag, l.name))
                for f in l.features:
                    out.append("  feature %s %s %s" % (f.tag, f.name, " ".join(f.lookups)))
        elif isinstance(s, ast.LookupDefinition):
            lookup(s, out)
        elif isinstance(s, ast.AnchorDefinition):
            out.append("anchor %s %d %s %d %d %s" % (s.name, s.gid, s.glyph_name, s.component,
                                                    1 if s.locked else 0, pos(s.pos)))
        elif isinstance(s, ast.SettingDefinition):
            if s.value is True:
                out.append("setting " + s.name)
            elif isinstance(s.value, (tuple, list)):
                out.append("setting %s %s" % (s.name, " ".join(str(v) for v in s.value)))
            else:
                out.append("setting %s %s" % (s.name, s.value))
    print("\n".join(out))


def make_font(glyphs_path, out, fea):
    from fontTools.fontBuilder import FontBuilder
    from fontTools.pens.ttGlyphPen import TTGlyphPen
    names = [l.strip() for l in open(glyphs_path) if l.strip()]
    fb = FontBuilder(1000, isTTF=True)
    fb.setupGlyphOrder(names)
    fb.setupCharacterMap({})
    pen = TTGlyphPen(None)
    empty = pen.glyph()
    fb.setupGlyf({n: empty for n in names})
    fb.setupHorizontalMetrics({n: (500, 0) for n in names})
    fb.setupHorizontalHeader(ascent=800, descent=-200)
    fb.setupNameTable({"familyName": "Volt", "styleName": "Regular"})
    fb.setupOS2()
    fb.setupPost()
    if fea != "-":
        from fontTools.feaLib.builder import addOpenTypeFeaturesFromString
        addOpenTypeFeaturesFromString(fb.font, open(fea).read())
    fb.font.save(out)


def rebuild(path, out, d):
    import os
    from fontTools.ttLib import TTFont
    from fontTools.ttLib.tables.DefaultTable import DefaultTable
    font = TTFont(path)
    for tag in ("GSUB", "GPOS", "GDEF"):
        if tag in font:
            del font[tag]
        p = "%s/%s.out" % (d, tag)
        if os.path.exists(p):
            t = DefaultTable(tag)
            t.data = open(p, "rb").read()
            font[tag] = t
    font.save(out)


def layout(path, volt=False):
    sys.path.insert(0, __file__.rsplit("/", 1)[0])
    from fontTools.ttLib import TTFont
    import layout_table_oracle as lto
    font = TTFont(path)
    order = font.getGlyphOrder()
    gdef = font["GDEF"].table if "GDEF" in font else None

    def class_glyphs(cd, c):
        return tuple(sorted(g for g in order if cd.get(g, 0) == c))

    def flag_form(lookup):
        f = lookup.LookupFlag
        form = [f & 0x00FF & ~0x0010]
        if f >> 8:
            cd = gdef.MarkAttachClassDef.classDefs if gdef and gdef.MarkAttachClassDef else {}
            form.append(("class", class_glyphs(cd, f >> 8)))
        if f & 0x0010:
            cov = gdef.MarkGlyphSetsDef.Coverage[lookup.MarkFilteringSet]
            form.append(("set", tuple(sorted(cov.glyphs))))
        return tuple(form)

    out = []
    for tag in ("GSUB", "GPOS"):
        if tag not in font:
            continue
        table = font[tag].table
        lookups = table.LookupList.Lookup if table.LookupList else []
        rec = "Subst" if tag == "GSUB" else "Pos"

        def rules(t, st, depth):
            res = []
            chained = t in ((6,) if tag == "GSUB" else (8,))
            records = lambda r: [(x.SequenceIndex, describe(x.LookupListIndex, depth + 1))
                                 for x in getattr(r, rec + "LookupRecord")]
            if st.Format == 3:
                b = [tuple(sorted(c.glyphs)) for c in st.BacktrackCoverage] if chained else []
                i = [tuple(sorted(c.glyphs)) for c in st.InputCoverage] if chained else [tuple(sorted(c.glyphs)) for c in st.Coverage]
                la = [tuple(sorted(c.glyphs)) for c in st.LookAheadCoverage] if chained else []
                res.append((tuple(b), tuple(i), tuple(la), tuple(records(st))))
            elif st.Format == 1:
                sets = getattr(st, ("Chain" if chained else "") + ("SubRuleSet" if tag == "GSUB" else "PosRuleSet"))
                name = ("Chain" if chained else "") + ("SubRule" if tag == "GSUB" else "PosRule")
                for g, rs in zip(st.Coverage.glyphs, sets):
                    for r in (getattr(rs, name) if rs else []):
                        b = [(x,) for x in r.Backtrack] if chained else []
                        la = [(x,) for x in r.LookAhead] if chained else []
                        res.append((tuple(b), tuple([(g,)] + [(x,) for x in r.Input]), tuple(la), tuple(records(r))))
            elif st.Format == 2:
                sets = getattr(st, ("Chain" if chained else "") + ("SubClassSet" if tag == "GSUB" else "PosClassSet"))
                name = ("Chain" if chained else "") + ("SubClassRule" if tag == "GSUB" else "PosClassRule")
                icd = (st.InputClassDef if chained else st.ClassDef).classDefs
                bcd = st.BacktrackClassDef.classDefs if chained else {}
                lcd = st.LookAheadClassDef.classDefs if chained else {}
                cov = set(st.Coverage.glyphs)
                for c, rs in enumerate(sets or []):
                    for r in (getattr(rs, name) if rs else []):
                        first = tuple(sorted(g for g in cov if icd.get(g, 0) == c))
                        b = [class_glyphs(bcd, x) for x in r.Backtrack] if chained else []
                        la = [class_glyphs(lcd, x) for x in r.LookAhead] if chained else []
                        res.append((tuple(b), tuple([first] + [class_glyphs(icd, x) for x in r.Input]), tuple(la),
                                    tuple(records(r))))
            return res

        def describe(index, depth=0):
            lookup = lookups[index]
            t, subs = lto.unwrap(lookup)
            if depth > 8:
                return ("deep",)
            if (tag == "GSUB" and t in (5, 6)) or (tag == "GPOS" and t in (7, 8)):
                body = []
                for st in subs:
                    body.extend(rules(t, st, depth))
                return ("context", flag_form(lookup), tuple(body))
            if tag == "GPOS" and t == 2:
                return (t, flag_form(lookup), tuple(lto.pair_meaning(tag, t, subs)))
            if tag == "GSUB" and t == 8:
                body = []
                for st in subs:
                    body.append((tuple(tuple(sorted(c.glyphs)) for c in st.BacktrackCoverage),
                                 tuple(zip(st.Coverage.glyphs, st.Substitute)),
                                 tuple(tuple(sorted(c.glyphs)) for c in st.LookAheadCoverage)))
                return (t, flag_form(lookup), tuple(body))
            body = []
            for st in subs:
                body.extend(lto.meaning(tag, t, st) or [])
            if tag == "GSUB" and t in (1, 2, 3, 4):
                # A later subtable never wins over an earlier one for the same input.
                seen = {}
                for k, v in body:
                    seen.setdefault(k, v)
                body = sorted(seen.items())
            else:
                body = sorted(set(body), key=repr)
            return (t, flag_form(lookup), tuple(body))

        def shown(index):
            d = describe(index)
            if volt and d[0] == 3 and all(len(alts) == 1 for _, alts in d[2]):
                d = (1, d[1], tuple((g, alts[0]) for g, alts in d[2]))
            return d

        for key, (req, feats) in sorted(lto.structure(font, tag).items()):
            if volt:
                feats = [(ftag, indices) for ftag, indices in feats if indices]
                if not feats:
                    continue
            out.append("%s %s/%s" % (tag, key[0], key[1]))
            for ftag, indices in feats:
                out.append("  " + ftag)
                for i in indices:
                    out.append("    " + repr(shown(i)))
    print("\n".join(out))


if __name__ == "__main__":
    if len(sys.argv) == 3 and sys.argv[1] == "dump":
        dump(sys.argv[2])
    elif len(sys.argv) == 5 and sys.argv[1] == "font":
        make_font(sys.argv[2], sys.argv[3], sys.argv[4])
    elif len(sys.argv) == 5 and sys.argv[1] == "rebuild":
        rebuild(sys.argv[2], sys.argv[3], sys.argv[4])
    elif len(sys.argv) == 3 and sys.argv[1] in ("layout", "voltlayout"):
        layout(sys.argv[2], sys.argv[1] == "voltlayout")
    else:
        sys.exit(__doc__)
