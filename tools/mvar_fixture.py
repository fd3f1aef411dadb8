#!/usr/bin/python3
"""A variable font whose masters differ in their font-wide metrics, so that fontmake writes MVAR.

  mvar_fixture.py build OUTDIR  -> OUTDIR/mvar.ttf (weight axis, three masters)
  mvar_fixture.py dump FONT     -> per master: its normalised location and the MVAR deltas there,
                                   as fontTools works them out
"""
import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

MASTERS = (  # weight, ascender, descender, xHeight, capHeight, underline position, strikeout size
    (100, 780, -190, 480, 690, -90, 40),
    (400, 800, -200, 500, 700, -100, 50),
    (900, 850, -230, 540, 720, -130, 80),
)


def build(out):
    import ufoLib2
    from fontTools.designspaceLib import AxisDescriptor, DesignSpaceDocument, SourceDescriptor
    from variation_fixtures import master
    os.makedirs(out, exist_ok=True)
    doc = DesignSpaceDocument()
    wght = AxisDescriptor()
    wght.tag, wght.name, wght.minimum, wght.default, wght.maximum = "wght", "Weight", 100, 400, 900
    doc.addAxis(wght)
    for weight, asc, desc, xh, cap, ulpos, strs in MASTERS:
        path = os.path.join(out, "mv_%d.ufo" % weight)
        master(path, weight, 100)
        ufo = ufoLib2.Font.open(path)
        ufo.info.ascender, ufo.info.descender = asc, desc
        ufo.info.openTypeHheaAscender, ufo.info.openTypeHheaDescender = asc, desc
        ufo.info.openTypeOS2TypoAscender, ufo.info.openTypeOS2TypoDescender = asc, desc
        ufo.info.openTypeOS2WinAscent, ufo.info.openTypeOS2WinDescent = asc + 100, -desc + 50
        ufo.info.xHeight, ufo.info.capHeight = xh, cap
        ufo.info.postscriptUnderlinePosition, ufo.info.postscriptUnderlineThickness = ulpos, 50
        ufo.info.openTypeOS2StrikeoutSize, ufo.info.openTypeOS2StrikeoutPosition = strs, 300
        ufo.save(path, overwrite=True)
        s = SourceDescriptor()
        s.path, s.location, s.familyName = path, {"Weight": weight}, "Orvanta Var"
        doc.addSource(s)
    ds = os.path.join(out, "mvar.designspace")
    doc.write(ds)
    subprocess.run(["fontmake", "-m", ds, "-o", "variable", "--output-path", os.path.join(out, "mvar.ttf")],
                   check=True, capture_output=True, cwd=out)


def dump(path):
    from fontTools.ttLib import TTFont
    from fontTools.varLib.varStore import VarStoreInstancer
    f = TTFont(path)
    axes = f["fvar"].axes
    mvar = f["MVAR"].table
    for weight, *_ in MASTERS:
        a = axes[0]
        n = (weight - a.defaultValue) / ((a.maxValue if weight > a.defaultValue else a.defaultValue) -
                                         (a.defaultValue if weight > a.defaultValue else a.minValue)) \
            if weight != a.defaultValue else 0.0
        inst = VarStoreInstancer(mvar.VarStore, axes, {a.axisTag: n})
        deltas = {}
        for r in mvar.ValueRecord:
            d = round(inst[r.VarIdx])
            if d:
                deltas[r.ValueTag] = d
        print("master %r %s" % (n, " ".join("%s=%d" % kv for kv in sorted(deltas.items()))))


if __name__ == "__main__":
    if sys.argv[1] == "build":
        build(sys.argv[2])
    elif sys.argv[1] == "dump":
        dump(sys.argv[2])
