#!/usr/bin/python3
"""Writes data/axes.xml, the registered design axes offered as templates.

The axes are those the OpenType font variations overview registers (tags, names, ranges and
defaults); the named values of weight and width come from the OS/2 weight and width classes as
glyphsLib tabulates them (Debian's python3-glyphslib).
"""
import os
import sys
from xml.sax.saxutils import quoteattr

from glyphsLib.builder.axes import WEIGHT_CODES, WIDTH_CODES, WIDTH_CLASS_TO_VALUE


def first_names(codes):
    """One name per value, the first the table gives, in value order."""
    seen = {}
    for name, value in sorted(codes.items(), key=lambda kv: (kv[1], str(kv[0]))):
        if name is None or value in seen:
            continue
        seen[value] = name
    return sorted(seen.items())


# The usual one of each pair of synonyms the weight table holds.
WEIGHT_NAMES = ["Thin", "ExtraLight", "Light", "Regular", "Medium", "SemiBold", "Bold", "ExtraBold", "Black"]


def weight_labels():
    return [(name, WEIGHT_CODES[name], name == "Regular") for name in WEIGHT_NAMES]


def width_labels():
    out = []
    for cls, name in first_names(WIDTH_CODES):
        if cls == 5:
            name = "Normal"
        out.append((name, WIDTH_CLASS_TO_VALUE[cls], cls == 5))
    return out


AXES = [
    # tag, name, short name, minimum, default, maximum, labels
    ("wght", "Weight", "wt", 1, 400, 1000, weight_labels()),
    ("wdth", "Width", "wd", 50, 100, 200, width_labels()),
    ("ital", "Italic", "it", 0, 0, 1, [("Roman", 0, True), ("Italic", 1, False)]),
    ("slnt", "Slant", "sl", -90, 0, 90, [("Upright", 0, True)]),
    ("opsz", "Optical size", "op", 6, 12, 144,
     [("Caption", 8, False), ("Text", 12, True), ("Headline", 24, False), ("Display", 72, False)]),
]


def num(v):
    return ("%g" % v)


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    target = sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "data", "axes.xml")
    lines = ["<?xml version='1.0' encoding='utf-8'?>", "<registered>", " <axes>"]
    for tag, name, short, lo, default, hi, labels in AXES:
        lines.append("  <axis tag=%s name=%s shortname=%s minimum=%s default=%s maximum=%s>" % (
            quoteattr(tag), quoteattr(name), quoteattr(short), quoteattr(num(lo)), quoteattr(num(default)),
            quoteattr(num(hi))))
        lines.append("   <labelname xml:lang=\"en\">%s</labelname>" % name)
        lines.append("   <labels>")
        for lname, value, elidable in labels:
            extra = " elidable=\"true\"" if elidable else ""
            lines.append("    <label name=%s value=%s%s/>" % (quoteattr(lname), quoteattr(num(value)), extra))
        lines.append("   </labels>")
        lines.append("  </axis>")
    lines += [" </axes>", "</registered>", ""]
    with open(target, "w", encoding="utf-8") as f:
        f.write("\n".join(lines))


if __name__ == "__main__":
    main()
