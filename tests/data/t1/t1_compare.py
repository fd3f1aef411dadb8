"""Compares a Type 1 font written by the editor with the font it came from.

usage: t1_compare.py SOURCE TYPE1 TOLERANCE

Reads TYPE1 with fontTools' t1Lib (which decrypts and decompiles every charstring) and SOURCE with
TTFont. For every glyph of TYPE1: the advance width, the bounds and the signed area of the outline
must agree with the source glyph, bounds within TOLERANCE units and the magnitude of the area
within 1 unit per contour point plus 0.5 percent. Prints "ok" and a summary line, or one line per difference.
"""
import sys
from fontTools.ttLib import TTFont
from fontTools.t1Lib import T1Font
from fontTools.pens.boundsPen import BoundsPen
from fontTools.pens.areaPen import AreaPen
from fontTools.pens.recordingPen import DecomposingRecordingPen, RecordingPen


def measure(glyph_set, name):
    # TrueType fonts carry lone points for their instructions; they draw nothing.
    bp = BoundsPen(glyph_set, ignoreSinglePoints=True)
    glyph_set[name].draw(bp)
    ap = AreaPen(glyph_set)
    glyph_set[name].draw(ap)
    rp = DecomposingRecordingPen(glyph_set)
    glyph_set[name].draw(rp)
    return bp.bounds, ap.value, len(rp.value)


def main():
    source, type1, tol = sys.argv[1], sys.argv[2], float(sys.argv[3])
    src = TTFont(source)
    sset = src.getGlyphSet()
    t1 = T1Font(type1)
    t1.parse()
    tset = t1.getGlyphSet()
    names = [n for n in t1.font["CharStrings"].keys()]
    problems = []
    seac = 0
    subrs = len(t1.font["Private"]["Subrs"])
    for name in names:
        cs = t1.font["CharStrings"][name]
        cs.decompile()
        if "seac" in cs.program:
            seac += 1
        if name == ".notdef" or name not in sset:
            continue
        tset[name].draw(RecordingPen())
        width = tset[name].width
        if abs(width - round(sset[name].width)) > 0.5:
            problems.append("%s: width %s, source %s" % (name, width, sset[name].width))
            continue
        b1, a1, n1 = measure(tset, name)
        b2, a2, n2 = measure(sset, name)
        if (b1 is None) != (b2 is None):
            problems.append("%s: bounds %s, source %s" % (name, b1, b2))
            continue
        if b1 is not None and max(abs(x - y) for x, y in zip(b1, b2)) > tol:
            problems.append("%s: bounds %s, source %s" % (name, b1, b2))
        # TrueType contours run the other way round: the writer turns them.
        if abs(abs(a1) - abs(a2)) > n2 * 1.0 + abs(a2) * 0.005:
            problems.append("%s: area %s, source %s" % (name, a1, a2))
    if problems:
        print("\n".join(problems[:40]))
    else:
        print("ok")
    print("glyphs %d seac %d subrs %d" % (len(names), seac, subrs))


main()
