"""A font with an SVG table made by fontTools from a subset of DejaVu Sans, for the SVG table tests.

  make_svg_table.py OUT   glyph 1: a document in font units; glyph 2: gzip-compressed; glyphs 3 and 4:
                          one shared document; glyph 5: a document whose viewBox is 1000 units high at
                          y -800; glyphs 6-7: one document for a range of two glyphs.
"""
import sys

from fontTools import subset
from fontTools.ttLib import TTFont, newTable
from fontTools.ttLib.tables.S_V_G_ import SVGDocument

ROOT = '<svg xmlns="http://www.w3.org/2000/svg" viewBox="%s">'


def doc(gid, box='0 0 2048 2048', extra=''):
    return (ROOT % box + '<path id="glyph%d" fill="#%02x8040" d="M100 -100L900 -100L900 -900Z"/>%s</svg>'
            % (gid, gid * 30, extra))


f = TTFont('/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf')
s = subset.Subsetter()
s.populate(text='ABCDEFG')
s.subset(f)
t = newTable('SVG ')
shared = doc(3)
t.docList = [
    SVGDocument(doc(1), 1, 1, False),
    SVGDocument(doc(2, extra='<!--' + 'z' * 300 + '-->'), 2, 2, True),
    SVGDocument(shared, 3, 3, False),
    SVGDocument(shared, 4, 4, False),
    SVGDocument(doc(5, box='0 -800 1000 1000'), 5, 5, False),
    SVGDocument(doc(6), 6, 7, False),
]
f['SVG '] = t
f.save(sys.argv[1])
