#!/usr/bin/python3
"""fontTools' view of VOLT project text, for the VOLT tests.

dump FILE    parses FILE with fontTools.voltLib and prints one canonical line per definition;
             the tests print our model in the same form and compare.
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


if __name__ == "__main__":
    if len(sys.argv) == 3 and sys.argv[1] == "dump":
        dump(sys.argv[2])
    else:
        sys.exit(__doc__)
