#!/usr/bin/python3
"""Compares two bare CFF tables: font names, glyph names, advance widths and outlines.

Usage: cff_outline_compare.py OURS.cff REFERENCE.cff
Prints "glyphs N" and one line per difference; outlines are compared as closed point
sequences rounded to integers, so an explicit closing line and the start point of a contour
do not count as differences.
"""
import io
import sys

from fontTools.cffLib import CFFFontSet
from fontTools.pens.recordingPen import RecordingPen


def load(path):
    cff = CFFFontSet()
    with open(path, "rb") as f:
        cff.decompile(io.BytesIO(f.read()), None)
    return cff, cff[cff.fontNames[0]]


def contours(cs):
    pen = RecordingPen()
    cs.draw(pen)
    result, current = [], []
    for op, args in pen.value:
        if op == "moveTo":
            current = [("L", tuple(round(v) for v in args[0]))]
        elif op in ("lineTo", "curveTo", "qCurveTo"):
            kind = "L" if op == "lineTo" else "C"
            pts = tuple(tuple(round(v) for v in p) for p in args)
            current.append((kind, pts[-1], pts[:-1]))
        elif op in ("closePath", "endPath"):
            if len(current) > 1 and current[-1][0] == "L" and current[-1][1] == current[0][1]:
                current.pop()
            # Rotate so that the contour starts at its smallest on-curve point.
            ons = [c[1] for c in current]
            k = ons.index(min(ons))
            result.append(tuple(current[k:] + current[:k]))
            current = []
    return sorted(result), cs.width


def main():
    ours_set, ours = load(sys.argv[1])
    ref_set, ref = load(sys.argv[2])
    names = ref.charset
    print("glyphs", len(names))
    if ours_set.fontNames != ref_set.fontNames:
        print("font name", ours_set.fontNames, ref_set.fontNames)
    for key in ("FamilyName", "FullName", "ItalicAngle", "FontMatrix"):
        if getattr(ours, key, None) != getattr(ref, key, None):
            print(key, getattr(ours, key, None), getattr(ref, key, None))
    ours_names = set(ours.charset)
    for name in names:
        if name not in ours_names:
            print("missing", name)
            continue
        a, wa = contours(ours.CharStrings[name])
        b, wb = contours(ref.CharStrings[name])
        if round(wa) != round(wb):
            print("width", name, wa, wb)
        if len(a) != len(b):
            print("contours", name, len(a), len(b))
        elif [[c[1] for c in x] for x in a] != [[c[1] for c in x] for x in b]:
            print("outline", name)
    for name in sorted(ours_names - set(names)):
        if name != ".notdef":
            print("extra", name)


if __name__ == "__main__":
    main()
