#!/usr/bin/python3
"""Makes the small sfnt fixtures of the sfnt tests: a tiny TrueType font built with fontTools and
mutated copies of it that the reader must refuse or read without crashing.

Run with Debian's /usr/bin/python3 (it has fontTools) from the repository root:
    /usr/bin/python3 tools/sfnt_make_fixtures.py
"""
import io
import os
import struct

from fontTools.fontBuilder import FontBuilder
from fontTools.pens.ttGlyphPen import TTGlyphPen

OUT = os.path.join(os.path.dirname(__file__), '..', 'tests', 'data', 'sfnt')


def square(pen, x0, y0, x1, y1):
    pen.moveTo((x0, y0))
    pen.lineTo((x0, y1))
    pen.lineTo((x1, y1))
    pen.lineTo((x1, y0))
    pen.closePath()


def tiny_font():
    fb = FontBuilder(1000, isTTF=True)
    order = ['.notdef', 'space', 'A', 'acute', 'Aacute', 'B']
    fb.setupGlyphOrder(order)
    fb.setupCharacterMap({0x20: 'space', 0x41: 'A', 0xB4: 'acute', 0xC1: 'Aacute', 0x42: 'B'})
    glyphs = {}
    for name in order:
        pen = TTGlyphPen(None)
        if name == '.notdef':
            square(pen, 50, 0, 450, 700)
        elif name == 'A':
            pen.moveTo((10, 0)); pen.lineTo((300, 700)); pen.lineTo((590, 0)); pen.closePath()
        elif name == 'acute':
            square(pen, 200, 750, 400, 900)
        elif name == 'B':
            pen.moveTo((80, 0)); pen.qCurveTo((500, 0), (500, 350), (80, 350)); pen.closePath()
        glyphs[name] = pen.glyph()
    from fontTools.ttLib.tables._g_l_y_f import GlyphComponent, Glyph
    comp = Glyph()
    comp.numberOfContours = -1
    a = GlyphComponent(); a.glyphName = 'A'; a.x = 0; a.y = 0; a.flags = 0
    b = GlyphComponent(); b.glyphName = 'acute'; b.x = 100; b.y = 50; b.flags = 0
    comp.components = [a, b]
    glyphs['Aacute'] = comp
    fb.setupGlyf(glyphs)
    fb.setupHorizontalMetrics({n: (600, 0) for n in order})
    fb.setupHorizontalHeader(ascent=800, descent=-200)
    fb.setupNameTable({'familyName': 'Tiny', 'styleName': 'Regular'})
    fb.setupOS2()
    fb.setupPost()
    buf = io.BytesIO()
    fb.save(buf)
    return buf.getvalue()


def directory(data):
    n = struct.unpack('>H', data[4:6])[0]
    d = {}
    for i in range(n):
        tag, csum, off, length = struct.unpack('>4sIII', data[12 + 16 * i:28 + 16 * i])
        d[tag.decode('latin-1')] = (12 + 16 * i, off, length)
    return d


def patch(data, pos, fmt, *values):
    b = bytearray(data)
    struct.pack_into(fmt, b, pos, *values)
    return bytes(b)


def main():
    base = tiny_font()
    with open(os.path.join(OUT, 'tiny.ttf'), 'wb') as f:
        f.write(base)
    d = directory(base)
    glyf_rec, glyf_off, glyf_len = d['glyf']
    loca_rec, loca_off, loca_len = d['loca']
    head_rec, head_off, _ = d['head']
    index_to_loc = struct.unpack('>h', base[head_off + 50:head_off + 52])[0]
    fixtures = {
        # the file ends inside the table directory
        'truncated_directory': base[:40],
        # the file ends inside the glyf table
        'truncated_glyf': base[:glyf_off + glyf_len // 2],
        # a directory entry whose offset lies past the end of the file
        'table_offset_past_end': patch(base, glyf_rec + 8, '>I', len(base) + 100),
        # offset and length are each inside the file, their sum is not
        'table_length_past_end': patch(base, glyf_rec + 12, '>I', len(base) - 8),
        # offset plus length wraps around 32 bits
        'table_offset_wraps': patch(patch(base, glyf_rec + 8, '>I', 0xFFFFFF00), glyf_rec + 12, '>I', 0x200),
        # a table count of zero and one above the limit
        'table_count_zero': patch(base, 4, '>H', 0),
        'table_count_huge': patch(base, 4, '>H', 0xFFFF),
        # two tables whose bytes overlap
        'overlapping_tables': patch(base, loca_rec + 8, '>I', glyf_off),
    }
    # loca out of order: the offsets of glyph 2 and 3 swapped
    entry = 4 if index_to_loc == 1 else 2
    fmt = '>I' if index_to_loc == 1 else '>H'
    def loca(i):
        return struct.unpack(fmt, base[loca_off + entry * i:loca_off + entry * (i + 1)])[0]
    swapped = patch(patch(base, loca_off + entry * 2, fmt, loca(3)), loca_off + entry * 3, fmt, loca(2))
    fixtures['loca_out_of_order'] = swapped
    # the glyph 'A' (index 2): its contour count and its end point overrun the record
    a_off = glyf_off + loca(2) * (2 if index_to_loc == 0 else 1)
    fixtures['glyf_contour_count_overrun'] = patch(base, a_off, '>h', 30000)
    fixtures['glyf_point_count_overrun'] = patch(base, a_off + 10, '>H', 60000)
    # a composite that refers to itself, and one that refers past the glyph count
    comp_off = glyf_off + loca(4) * (2 if index_to_loc == 0 else 1)
    fixtures['glyf_component_cycle'] = patch(base, comp_off + 12, '>H', 4)
    fixtures['glyf_component_past_count'] = patch(base, comp_off + 12, '>H', 999)
    # a head table of an unknown version
    fixtures['head_version'] = patch(base, head_off, '>I', 0x00020000)
    for name, data in fixtures.items():
        with open(os.path.join(OUT, 'regressions', name + '.ttf'), 'wb') as f:
            f.write(data)


if __name__ == '__main__':
    main()
