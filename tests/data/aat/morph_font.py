# Small fonts for the morph table tests.
#   build NAMES OUT [TAG FILE]...  glyphs named NAMES (comma separated), each a box; one-letter names and
#                                  uniXXXX names get their code point; raw tables added from files.
#   gsub IN GSUB OUT               IN without its morph tables and with the GSUB table in the file GSUB,
#                                  which fontTools must be able to decompile.
import sys
from fontTools.fontBuilder import FontBuilder
from fontTools.pens.ttGlyphPen import TTGlyphPen
from fontTools.ttLib import TTFont, newTable
from fontTools.ttLib.tables.DefaultTable import DefaultTable

mode = sys.argv[1]
if mode == 'build':
    names = sys.argv[2].split(',')
    out = sys.argv[3]
    fb = FontBuilder(1000, isTTF=True)
    fb.setupGlyphOrder(names)
    cmap = {}
    for n in names:
        if len(n) == 1:
            cmap[ord(n)] = n
        elif n.startswith('uni') and len(n) == 7:
            cmap[int(n[3:], 16)] = n
    fb.setupCharacterMap(cmap)
    glyphs = {}
    for k, n in enumerate(names):
        pen = TTGlyphPen(None)
        pen.moveTo((50, 0)); pen.lineTo((50, 100 + 10 * k)); pen.lineTo((450, 100 + 10 * k)); pen.lineTo((450, 0))
        pen.closePath()
        glyphs[n] = pen.glyph()
    fb.setupGlyf(glyphs)
    fb.setupHorizontalMetrics({n: (500, 50) for n in names})
    fb.setupHorizontalHeader(ascent=800, descent=-200)
    fb.setupNameTable({'familyName': 'Morph Test', 'styleName': 'Regular'})
    fb.setupOS2(sTypoAscender=800, usWinAscent=800, usWinDescent=200)
    fb.setupPost()
    rest = sys.argv[4:]
    for tag, path in zip(rest[0::2], rest[1::2]):
        t = DefaultTable(tag)
        t.data = open(path, 'rb').read()
        fb.font[tag] = t
    fb.save(out)
elif mode == 'gsub':
    f = TTFont(sys.argv[2])
    for tag in ('morx', 'mort'):
        if tag in f:
            del f[tag]
    t = newTable('GSUB')
    t.decompile(open(sys.argv[3], 'rb').read(), f)
    f['GSUB'] = t
    f.save(sys.argv[4])
else:
    sys.exit(2)
