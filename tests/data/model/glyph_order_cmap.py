# The glyph order of a font and its best Unicode cmap as fontTools reads them: "G name" per
# glyph in order, then "U codepoint name" per mapping.
import sys
from fontTools.ttLib import TTFont

font = TTFont(sys.argv[1])
for name in font.getGlyphOrder():
    print("G", name)
for cp, name in sorted(font.getBestCmap().items()):
    print("U", cp, name)
