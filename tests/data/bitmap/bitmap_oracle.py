"""What fontTools reads from embedded bitmap tables, one glyph per line, for the bitmap tests.

  bitmap_oracle.py rows FONT OUT     EBDT/EBLC strikes: metrics and the pixel rows, byte-aligned
  bitmap_oracle.py png FONT OUT      CBDT/CBLC strikes: metrics and the PNG bytes
  bitmap_oracle.py subset FONT OUT   a small subset of a colour emoji font
"""
import sys
from fontTools.ttLib import TTFont


def strikes(font, loc, dat):
    order = font.getGlyphOrder()
    index = {n: i for i, n in enumerate(order)}
    for s, d in zip(font[loc].strikes, font[dat].strikeData):
        size = s.bitmapSizeTable
        for sub in s.indexSubTables:
            for name in sub.names:
                g = d[name]
                m = getattr(g, 'metrics', None) or sub.metrics
                yield size, sub, index[name], g, m


def metrics(m):
    bx = getattr(m, 'horiBearingX', getattr(m, 'BearingX', 0))
    by = getattr(m, 'horiBearingY', getattr(m, 'BearingY', 0))
    adv = getattr(m, 'horiAdvance', getattr(m, 'Advance', 0))
    return '%d %d %d %d %d' % (m.height, m.width, bx, by, adv)


def rows(g, m, depth, bit_aligned):
    # Rows cut out of the image bits independently of the reader under test.
    row_bits = m.width * depth
    row_bytes = (row_bits + 7) // 8
    data = g.imageData
    if bit_aligned:
        total = len(data) * 8
        value = int.from_bytes(data, 'big')
        out = []
        for r in range(m.height):
            end = total - (r + 1) * row_bits
            bits = (value >> end) & ((1 << row_bits) - 1) if end >= 0 else 0
            out.append((bits << (row_bytes * 8 - row_bits)).to_bytes(row_bytes, 'big').hex())
        return out
    return [data[r * row_bytes:(r + 1) * row_bytes].hex() for r in range(m.height)]


def main():
    mode, path, out = sys.argv[1:4]
    if mode == 'subset':
        from fontTools import subset
        opts = subset.Options()
        opts.glyph_names = True
        font = TTFont(path)
        sub = subset.Subsetter(opts)
        sub.populate(unicodes=list(range(0x1F600, 0x1F610)) + [0x2764, 0x1F44D])
        sub.subset(font)
        font.save(out)
        return
    font = TTFont(path)
    with open(out, 'w') as f:
        if mode == 'rows':
            for size, sub, gid, g, m in strikes(font, 'EBLC', 'EBDT'):
                fmt = sub.imageFormat
                f.write('%d %d %d %s %s\n' % (size.ppemX, size.bitDepth, gid, metrics(m),
                        ' '.join(rows(g, m, size.bitDepth, fmt in (2, 5, 7)))))
        else:
            for size, sub, gid, g, m in strikes(font, 'CBLC', 'CBDT'):
                f.write('%d %d %d %s %s\n' % (size.ppemX, size.bitDepth, gid, metrics(m), g.imageData.hex()))


main()
