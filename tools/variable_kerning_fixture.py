#!/usr/bin/python3
"""Two-master variable font with kerning, built by fontmake from UFO masters made here.

  make OUTDIR    writes OUTDIR/VarKern.ttf, OUTDIR/GPOS.bin, OUTDIR/GDEF.bin, OUTDIR/glyphs and
                 OUTDIR/pairs ("master first second value" per glyph pair of each master, as
                 ufoLib2 reads the masters' kerning, groups expanded)
"""
import os
import subprocess
import sys

import ufoLib2
from fontTools.designspaceLib import AxisDescriptor, DesignSpaceDocument, SourceDescriptor
from fontTools.ttLib import TTFont

GLYPHS = ["A", "V", "T", "o", "L", "O", "Q", "W"]
KERNING = {
    "Light": {("A", "V"): -50, ("T", "o"): -30, ("V", "A"): -45, ("public.kern1.O", "public.kern2.V"): -20},
    "Bold": {("A", "V"): -80, ("T", "o"): -60, ("V", "A"): -45, ("L", "T"): -40,
             ("public.kern1.O", "public.kern2.V"): -35},
}
GROUPS = {"public.kern1.O": ["O", "Q"], "public.kern2.V": ["V", "W"]}
WEIGHTS = {"Light": 100, "Bold": 900}


def master(out, name):
    f = ufoLib2.Font()
    f.info.familyName = "VarKern"
    f.info.styleName = name
    f.info.unitsPerEm = 1000
    heavy = name == "Bold"
    for g in GLYPHS:
        glyph = f.newGlyph(g)
        glyph.width = 600 if heavy else 500
        pen = glyph.getPen()
        pen.moveTo((0, 0))
        pen.lineTo((0, 700))
        pen.lineTo((200 if heavy else 100, 700))
        pen.closePath()
    f.groups.update(GROUPS)
    f.kerning.update(KERNING[name])
    path = os.path.join(out, "VarKern-%s.ufo" % name)
    f.save(path, overwrite=True)
    return f, path


def flat_pairs(font):
    def members(side):
        return font.groups[side] if side in font.groups else [side]
    pairs = {}
    for (a, b), v in font.kerning.items():
        for x in members(a):
            for y in members(b):
                pairs[(x, y)] = v
    return pairs


def make(out):
    os.makedirs(out, exist_ok=True)
    doc = DesignSpaceDocument()
    axis = AxisDescriptor()
    axis.name, axis.tag, axis.minimum, axis.default, axis.maximum = "Weight", "wght", 100, 100, 900
    doc.addAxis(axis)
    lines = []
    for name in ("Light", "Bold"):
        font, path = master(out, name)
        s = SourceDescriptor()
        s.path, s.name, s.location = path, name, {"Weight": WEIGHTS[name]}
        doc.addSource(s)
        for (a, b), v in sorted(flat_pairs(ufoLib2.Font.open(path)).items()):
            lines.append("%s %s %s %d" % (name, a, b, v))
    ds = os.path.join(out, "VarKern.designspace")
    doc.write(ds)
    ttf = os.path.join(out, "VarKern.ttf")
    subprocess.run(["/usr/bin/fontmake", "-m", ds, "-o", "variable", "--output-path", ttf],
                   check=True, capture_output=True, cwd=out)
    t = TTFont(ttf)
    for tag in ("GPOS", "GDEF"):
        open(os.path.join(out, tag + ".bin"), "wb").write(t.getTableData(tag))
    open(os.path.join(out, "glyphs"), "w").write("\n".join(t.getGlyphOrder()) + "\n")
    open(os.path.join(out, "pairs"), "w").write("\n".join(lines) + "\n")


if __name__ == "__main__":
    if len(sys.argv) == 3 and sys.argv[1] == "make":
        make(sys.argv[2])
    else:
        sys.exit(__doc__)
