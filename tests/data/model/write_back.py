# Compares a font written back by the font object with the file it was opened from, as fontTools
# reads both: glyph order, vertical metrics (OS/2 and hhea), advances and side-bearings, components, and every
# contour as a cycle of points with their on-curve bits. Prints the differences and a count.
import sys
from fontTools.ttLib import TTFont

src, out = TTFont(sys.argv[1]), TTFont(sys.argv[2])
bad = []
# The writer puts the glyphs named NULL and CR at the post table's standard entries 1 and 2, which
# other readers name .null and nonmarkingreturn.
std = {'NULL': '.null', 'CR': 'nonmarkingreturn'}
order = [std.get(n, n) for n in src.getGlyphOrder()]
if order != out.getGlyphOrder():
    missing = [n for n in order if n not in out.getGlyphOrder()]
    bad.append('glyph order differs; missing %s' % missing[:10])
# hhea comes from the font's own values, which differ from the typographic ones in these fonts.
for table, fields in (('OS/2', ('sTypoAscender', 'sTypoDescender', 'sTypoLineGap', 'usWinAscent', 'usWinDescent',
                                'sxHeight', 'sCapHeight')),
                      ('hhea', ('ascent', 'descent', 'lineGap'))):
    for f in fields:
        if not hasattr(src[table], f):
            continue
        a, b = getattr(src[table], f), getattr(out[table], f)
        if a != b:
            bad.append('%s.%s %s -> %s' % (table, f, a, b))
if src['head'].unitsPerEm != out['head'].unitsPerEm:
    bad.append('unitsPerEm')


def cycles(glyph, glyf):
    points, ends, flags = glyph.getCoordinates(glyf)
    out, start = [], 0
    for e in ends:
        out.append([(x, y, f & 1) for (x, y), f in zip(list(points)[start:e + 1], list(flags)[start:e + 1])])
        start = e + 1
    return out


def same_cycle(a, b):
    if len(a) != len(b):
        return False
    if not a:
        return True
    return any(b[i:] + b[:i] == a for i in range(len(b)) if b[i] == a[0])


sg, og = src['glyf'], out['glyf']
checked = 0
for name in src.getGlyphOrder():
    written = std.get(name, name)
    if written not in og:
        continue
    checked += 1
    a, b = sg[name], og[written]
    (wa, la), (wb, lb) = src['hmtx'][name], out['hmtx'][written]
    if a.isComposite() != b.isComposite():
        bad.append('%s composite %s -> %s' % (name, a.isComposite(), b.isComposite()))
        continue
    if a.isComposite():
        ca = [(c.glyphName, c.x, c.y, getattr(c, 'transform', None)) for c in a.components]
        cb = [(c.glyphName, c.x, c.y, getattr(c, 'transform', None)) for c in b.components]
        if ca != cb:
            bad.append('%s components %s -> %s' % (name, ca, cb))
        # A scaled component's box is the floor of its exact bounds here, of its rounded points
        # in fontTools: one unit apart at most.
        if wa != wb or abs(la - lb) > 1 or lb != b.xMin:
            bad.append('%s hmtx %s -> %s' % (name, (wa, la), (wb, lb)))
        continue
    # The side-bearing written is the outline's left, also where the file's says something else.
    left = min(x for x, y in a.getCoordinates(sg)[0]) if a.numberOfContours > 0 else la
    if wa != wb or (a.numberOfContours > 0 and (lb != left or lb != b.xMin)):
        bad.append('%s hmtx %s -> %s' % (name, (wa, la), (wb, lb)))
    ca, cb = cycles(a, sg), cycles(b, og)
    if len(ca) != len(cb) or not all(same_cycle(x, y) for x, y in zip(ca, cb)):
        bad.append('%s contours %s -> %s' % (name, [len(c) for c in ca], [len(c) for c in cb]))
print('\n'.join(bad[:25]))
print('checked', checked, 'bad', len(bad))
