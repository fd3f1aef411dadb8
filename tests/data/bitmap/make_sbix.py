"""Fonts with sbix strikes made by fontTools from a subset of DejaVu Sans, for the sbix tests.

  make_sbix.py OUTDIR   writes multi.ttf (strikes of 20, 40 and 160 ppem), single.ttf (one strike of
                        160 ppem) and expect.txt: per image "font ppem gid originX originY w h seed",
                        with the pixels given by pixel() below.
"""
import struct
import sys
import zlib

from fontTools import subset
from fontTools.ttLib import TTFont, newTable
from fontTools.ttLib.tables.sbixGlyph import Glyph
from fontTools.ttLib.tables.sbixStrike import Strike


def pixel(x, y, seed):
    return bytes(((x * 37 + seed) % 256, (y * 53 + seed) % 256, (x * y + seed) % 256, 255 if (x + y) % 3 else 128))


def png(w, h, seed):
    rows = b''.join(b'\0' + b''.join(pixel(x, y, seed) for x in range(w)) for y in range(h))

    def chunk(t, d):
        return struct.pack('>I', len(d)) + t + d + struct.pack('>I', zlib.crc32(t + d) & 0xFFFFFFFF)
    return (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', w, h, 8, 6, 0, 0, 0)) +
            chunk(b'IDAT', zlib.compress(rows)) + chunk(b'IEND', b''))


def base():
    f = TTFont('/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf')
    s = subset.Subsetter()
    s.populate(text='ABCDEFGH')
    s.subset(f)
    return f


def build(sizes, label, out, expect):
    f = base()
    order = f.getGlyphOrder()
    t = newTable('sbix')
    t.version = 1
    t.flags = 1
    for ppem in sizes:
        st = Strike(ppem=ppem, resolution=72)
        for gid in (1, 2, 3):
            w, h, seed, ox, oy = 4 + gid, 3 + gid, ppem + gid, gid - 2, -gid
            st.glyphs[order[gid]] = Glyph(glyphName=order[gid], graphicType='png ', originOffsetX=ox,
                                          originOffsetY=oy, imageData=png(w, h, seed))
            expect.write('%s %d %d %d %d %d %d %d\n' % (label, ppem, gid, ox, oy, w, h, seed))
        # Glyph 4 repeats glyph 2's image from its own origin; glyph 5 is a PDF, glyph 6 too short.
        st.glyphs[order[4]] = Glyph(glyphName=order[4], graphicType='dupe', originOffsetX=7, originOffsetY=1,
                                    imageData=struct.pack('>H', 2))
        expect.write('%s %d %d %d %d %d %d %d\n' % (label, ppem, 4, 7, 1, 6, 5, ppem + 2))
        st.glyphs[order[5]] = Glyph(glyphName=order[5], graphicType='pdf ', imageData=b'%PDF-1.4 nothing')
        st.glyphs[order[6]] = Glyph(glyphName=order[6], graphicType='png ', imageData=b'\x89PNG')
        t.strikes[ppem] = st
    f['sbix'] = t
    f.save(out)


def main():
    d = sys.argv[1]
    with open(d + '/expect.txt', 'w') as expect:
        build([20, 40, 160], 'multi', d + '/multi.ttf', expect)
        build([160], 'single', d + '/single.ttf', expect)


main()
