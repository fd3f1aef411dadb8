#!/usr/bin/python3
"""Oracle for the kern feature writer: compiles feature text with fontTools feaLib into a tiny
TrueType font and shapes every ordered glyph pair with hb-shape.

  kerning_oracle.py fea GLYPHS FEA OUTDIR  -> prints "left right kern" for every ordered pair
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


def main():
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
