#!/usr/bin/python3
"""Builds a small CFF2 variable font with one weight axis and two overlapping regions, for the CFF2
master tests. Usage: cff_make_variable.py OUT.otf"""
import sys
from fontTools.fontBuilder import FontBuilder
from fontTools.misc.psCharStrings import T2CharString


def main():
    out = sys.argv[1]
    fb = FontBuilder(1000, isTTF=False)
    glyphs = [".notdef", "A", "B", "C", "D"]
    fb.setupGlyphOrder(glyphs)
    fb.setupCharacterMap({65: "A", 66: "B", 67: "C", 68: "D"})
    fb.setupNameTable({"familyName": "Test", "styleName": "Regular"})
    fb.setupFvar([("wght", 100, 100, 900, "Weight")], [])
    programs = {
        ".notdef": [],
        # A bar whose width grows by 200 at the first region's peak and by 50 at the second's.
        "A": [100, 0, "rmoveto", 100, 200, 50, 1, "blend", 0, "rlineto", 0, 700, "rlineto",
              -100, -200, -50, 1, "blend", 0, "rlineto"],
        # No blend: the same outline for every master.
        "B": [50, 50, "rmoveto", 400, 0, "rlineto", -200, 350, "rlineto"],
        # A curve drawn before the first blend, then a blended contour.
        "C": [0, 0, "rmoveto", 10, 0, 0, 10, -10, 0, "rrcurveto",
              300, 0, "rmoveto", 100, 30, 60, 1, "blend", 0, "rlineto", 0, 100, "rlineto"],
        # Like the .notdef that fontmake builds: a box and its counter drawn with the line operators
        # before the first blend, then a blended curved contour.
        "D": [50, 0, "rmoveto", 400, 700, -400, "hlineto", 50, -650, "rmoveto", 650, 300, -650, "vlineto",
              100, 100, "rmoveto", 0, 50, 20, 10, 1, "blend", 50, 50, 50, 0, "rrcurveto"],
    }
    charstrings = {g: T2CharString(program=p) for g, p in programs.items()}
    fb.setupCFF2(charstrings, regions=[{"wght": (0, 1.0, 1.0)}, {"wght": (0, 0.5, 1.0)}])
    fb.setupHorizontalMetrics({".notdef": (500, 0), "A": (300, 100), "B": (500, 50), "C": (600, 0), "D": (500, 50)})
    fb.setupHorizontalHeader(ascent=800, descent=-200)
    fb.setupOS2()
    fb.setupPost()
    fb.save(out)


if __name__ == "__main__":
    main()
