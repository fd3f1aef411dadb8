#!/usr/bin/python3
"""Dumps glyph names, advance widths and outlines of a CFF or CFF2 font as plain text lines,
the reference that the CFF reader's tests compare with.

Usage: cff_dump.py FONT [--number N] [--step K] [--first F] [--count C] [--location axis=v,...] [--cffwidth]

Output, one glyph after the other:
  glyph INDEX NAME WIDTH
  M x y | L x y | C x1 y1 x2 y2 x3 y3 | Z
Coordinates are printed with %.3f so that both sides round the same way.
"""
import sys
import argparse
from fontTools.ttLib import TTFont
from fontTools.pens.recordingPen import RecordingPen


def fmt(v):
    s = "%.3f" % v
    return "0.000" if s == "-0.000" else s


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("font")
    ap.add_argument("--number", type=int, default=0)
    ap.add_argument("--step", type=int, default=1)
    ap.add_argument("--first", type=int, default=0)
    ap.add_argument("--count", type=int, default=-1)
    ap.add_argument("--location", default="")
    ap.add_argument("--cffwidth", action="store_true", help="widths from the charstrings, not hmtx")
    args = ap.parse_args()
    font = TTFont(args.font, fontNumber=args.number, lazy=True)
    order = font.getGlyphOrder()
    hmtx = font["hmtx"]
    location = None
    if args.location:
        location = {}
        for part in args.location.split(","):
            k, v = part.split("=")
            location[k] = float(v)
    gs = font.getGlyphSet(location=location) if location else font.getGlyphSet()
    out = []
    indices = range(args.first, len(order), args.step)
    if args.count >= 0:
        indices = list(indices)[: args.count]
    for gi in indices:
        name = order[gi]
        pen = RecordingPen()
        gs[name].draw(pen)
        width = gs[name].width if location else hmtx[name][0]
        if args.cffwidth:
            cs = font["CFF "].cff.topDictIndex[0].CharStrings[name]
            cs.draw(RecordingPen())
            width = cs.width
        out.append("glyph %d %s %s" % (gi, name, fmt(width)))
        for op, pts in pen.value:
            if op == "moveTo":
                out.append("M " + " ".join(fmt(c) for p in pts for c in p))
            elif op == "lineTo":
                out.append("L " + " ".join(fmt(c) for p in pts for c in p))
            elif op == "curveTo":
                out.append("C " + " ".join(fmt(c) for p in pts for c in p))
            elif op in ("closePath", "endPath"):
                out.append("Z")
            else:
                out.append("? " + op)
    sys.stdout.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main()
