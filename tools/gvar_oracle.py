#!/usr/bin/python3
"""Glyphs of a variable TrueType font at normalised locations, as fontTools' instancer makes them.

  gvar_oracle.py FONT LOCATIONS   LOCATIONS: "n,n;n,n;..." normalised (after avar) per fvar axis

Prints, per location and glyph in glyph order:
  <location index> <glyph index> <glyph name> <advance> s x,y,on x,y,on ...   (a simple glyph)
  <location index> <glyph index> <glyph name> <advance> c name,dx,dy ...       (a composite)
"""
import sys

from fontTools.ttLib import TTFont
from fontTools.varLib.instancer import instantiateVariableFont
from fontTools.varLib.models import piecewiseLinearMap


def user_location(font, normalized):
    axes = font["fvar"].axes
    segments = font["avar"].segments if "avar" in font else {}
    out = {}
    for axis, v in zip(axes, normalized):
        seg = segments.get(axis.axisTag)
        if seg:
            v = piecewiseLinearMap(v, {b: a for a, b in seg.items()})
        if v >= 0:
            out[axis.axisTag] = axis.defaultValue + v * (axis.maxValue - axis.defaultValue)
        else:
            out[axis.axisTag] = axis.defaultValue + v * (axis.defaultValue - axis.minValue)
    return out


def main(path, locations):
    for index, text in enumerate(locations.split(";")):
        normalized = [float(v) for v in text.split(",")]
        static = instantiateVariableFont(TTFont(path), user_location(TTFont(path), normalized))
        glyf = static["glyf"]
        for gid, name in enumerate(static.getGlyphOrder()):
            g = glyf[name]
            adv = static["hmtx"][name][0]
            if g.isComposite():
                items = ["%s,%r,%r" % (c.glyphName, c.x, c.y) for c in g.components]
                print(index, gid, name, adv, "c", " ".join(items))
            else:
                coords, _, flags = g.getCoordinates(glyf)
                items = ["%r,%r,%d" % (x, y, f & 1) for (x, y), f in zip(coords, flags)]
                print(index, gid, name, adv, "s", " ".join(items))


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
