#!/usr/bin/python3
"""Oracle for the kern feature writer: compiles feature text with fontTools feaLib into a tiny
TrueType font and shapes every ordered glyph pair with hb-shape.

  kerning_oracle.py fea GLYPHS FEA OUTDIR  -> prints "left right kern" for every ordered pair
  kerning_oracle.py ufo JSON OUTDIR        -> writes groups and kerning into a UFO 3 with ufoLib2,
                                              reads it back (validated) and prints, for every
                                              ordered pair of the glyphs, the value the UFO 3
                                              precedence gives
"""
import json
import os
import subprocess
import sys

from fontTools.feaLib.builder import addOpenTypeFeaturesFromString
from fontTools.fontBuilder import FontBuilder
from fontTools.pens.ttGlyphPen import TTGlyphPen

ADVANCE = 500


def build_font(names, fea, path):
    order = [".notdef"] + names
    fb = FontBuilder(1000, isTTF=True)
    fb.setupGlyphOrder(order)
    fb.setupCharacterMap({0xE000 + i: n for i, n in enumerate(names)})
    pen = TTGlyphPen(None)
    pen.moveTo((0, 0)); pen.lineTo((0, 100)); pen.lineTo((100, 100)); pen.closePath()
    box = pen.glyph()
    fb.setupGlyf({n: box for n in order})
    fb.setupHorizontalMetrics({n: (ADVANCE, 0) for n in order})
    fb.setupHorizontalHeader(ascent=800, descent=-200)
    fb.setupNameTable({"familyName": "KernOracle", "styleName": "Regular"})
    fb.setupOS2()
    fb.setupPost()
    addOpenTypeFeaturesFromString(fb.font, fea)
    fb.save(path)


def ufo(spec_path, out):
    import ufoLib2
    spec = json.load(open(spec_path))
    font = ufoLib2.Font()
    for name in spec["glyphs"]:
        font.newGlyph(name)
    font.groups.update({k: list(v) for k, v in spec["groups"].items()})
    for left, right, value in spec["kerning"]:
        font.kerning[(left, right)] = value
    path = os.path.join(out, "kerning.ufo")
    font.save(path, overwrite=True, validate=True)
    back = ufoLib2.Font.open(path, validate=True)
    side = [{}, {}]
    for group, members in back.groups.items():
        for i, prefix in enumerate(("public.kern1.", "public.kern2.")):
            if group.startswith(prefix):
                for g in members:
                    side[i][g] = group
    for a in spec["glyphs"]:
        for b in spec["glyphs"]:
            value = 0
            for key in ((a, b), (a, side[1].get(b)), (side[0].get(a), b), (side[0].get(a), side[1].get(b))):
                if key in back.kerning:
                    value = back.kerning[key]
                    break
            print(a, b, value)


def main():
    if sys.argv[1] == "ufo":
        ufo(sys.argv[2], sys.argv[3])
        return
    if sys.argv[1] != "fea":
        sys.exit("unknown command")
    names = [l.strip() for l in open(sys.argv[2]) if l.strip()]
    fea = open(sys.argv[3]).read()
    out = sys.argv[4]
    font = os.path.join(out, "kern_oracle.ttf")
    build_font(names, fea, font)
    pairs = [(a, b) for a in range(len(names)) for b in range(len(names))]
    text = os.path.join(out, "kern_oracle.txt")
    with open(text, "w", encoding="utf-8") as f:
        for a, b in pairs:
            f.write(chr(0xE000 + a) + chr(0xE000 + b) + "\n")
    shaped = subprocess.run(["hb-shape", font, "--text-file", text, "--output-format=json", "--features=kern"],
                            check=True, capture_output=True, text=True).stdout.splitlines()
    if len(shaped) != len(pairs):
        sys.exit("hb-shape gave %d lines for %d pairs" % (len(shaped), len(pairs)))
    for (a, b), line in zip(pairs, shaped):
        glyphs = json.loads(line)
        print(names[a], names[b], glyphs[0]["ax"] - ADVANCE)


if __name__ == "__main__":
    main()
