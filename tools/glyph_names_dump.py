#!/usr/bin/python3
"""Prints every glyph of a font in glyph order with the code points its cmap gives it:
"name<TAB>hex,hex" (nothing after the tab for an unencoded glyph).

  glyph_names_dump.py FONT
"""
import sys

from fontTools.ttLib import TTFont


def main():
    font = TTFont(sys.argv[1])
    codes = {}
    for code, name in sorted(font.getBestCmap().items()):
        codes.setdefault(name, []).append(code)
    for name in font.getGlyphOrder():
        print("%s\t%s" % (name, ",".join("%X" % c for c in codes.get(name, []))))


if __name__ == "__main__":
    main()
