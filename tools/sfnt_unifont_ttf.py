#!/usr/bin/python3
"""Converts Debian's unifont (CFF outlines) to a TrueType-outline font for the sfnt benchmarks.

    /usr/bin/python3 tools/sfnt_unifont_ttf.py [source.otf] [target.ttf]

The quadratic outlines come from fontTools' cu2qu; metrics, cmap, names and the rest are kept.
"""
import sys

from fontTools.pens.cu2quPen import Cu2QuPen
from fontTools.pens.ttGlyphPen import TTGlyphPen
from fontTools.ttLib import TTFont, newTable

src = sys.argv[1] if len(sys.argv) > 1 else '/usr/share/fonts/opentype/unifont/unifont.otf'
dst = sys.argv[2] if len(sys.argv) > 2 else '/tmp/unifont.ttf'

font = TTFont(src)
order = font.getGlyphOrder()
gs = font.getGlyphSet()
glyf = newTable('glyf')
glyf.glyphOrder = order
glyf.glyphs = {}
for name in order:
    pen = TTGlyphPen(gs)
    gs[name].draw(Cu2QuPen(pen, 1.0, reverse_direction=True))
    glyf.glyphs[name] = pen.glyph()
del font['CFF ']
font['glyf'] = glyf
font['loca'] = newTable('loca')
maxp = font['maxp']
maxp.tableVersion = 0x00010000
for f in ('maxZones', 'maxTwilightPoints', 'maxStorage', 'maxFunctionDefs', 'maxInstructionDefs',
          'maxStackElements', 'maxSizeOfInstructions', 'maxComponentElements'):
    setattr(maxp, f, 0)
maxp.maxZones = 1
font['post'].formatType = 2.0
font['post'].extraNames = []
font['post'].mapping = {}
font.sfntVersion = '\x00\x01\x00\x00'
font.save(dst)
