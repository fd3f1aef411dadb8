# Writes a copy of a CFF font whose named glyphs carry the hints and replacement programs listed
# in a text file ("G name", then "H|V position width" per hint in layer order and "P code index"
# per command), as hstemhm/vstemhm stems with hintmask operators. Prints "masks name count".
import sys
from fontTools.ttLib import TTFont
from fontTools.misc.psCharStrings import T2CharString
from fontTools.pens.recordingPen import RecordingPen

font = TTFont(sys.argv[1])
cff = font['CFF '].cff
top = cff.topDictIndex[0]
glyphs = {}
order = []
for line in open(sys.argv[3]):
    w = line.split()
    if not w:
        continue
    if w[0] == 'G':
        glyphs[w[1]] = {'hints': [], 'program': []}
        order.append(w[1])
        cur = glyphs[w[1]]
    elif w[0] in ('H', 'V'):
        cur['hints'].append((w[0], float(w[1]), float(w[2])))
    elif w[0] == 'P':
        cur['program'].append((int(w[1]), int(w[2])))

for name in order:
    g = glyphs[name]
    old = top.CharStrings[name]
    p = RecordingPen()
    old.draw(p)
    width = font['hmtx'][name][0]
    # Stems sorted per direction, horizontal first: the mask bits follow this order.
    hs = sorted([i for i, h in enumerate(g['hints']) if h[0] == 'H'], key=lambda i: g['hints'][i][1])
    vs = sorted([i for i, h in enumerate(g['hints']) if h[0] == 'V'], key=lambda i: g['hints'][i][1])
    bit = {i: k for k, i in enumerate(hs + vs)}
    nbytes = (len(bit) + 7) // 8
    def mask(indexes):
        b = [0] * nbytes
        for i in indexes:
            if i in bit:
                b[bit[i] // 8] |= 0x80 >> (bit[i] % 8)
        return bytes(b)
    blocks = [[]]
    starts = []
    for code, index in g['program']:
        if code == 3:
            starts.append(abs(index))
            blocks.append([])
        else:
            blocks[-1].append(index)
    prog = []
    if width != top.Private.defaultWidthX:
        prog.append(width - top.Private.nominalWidthX)
    def stems(idx, op):
        last = 0
        for i in idx:
            _, v, dv = g['hints'][i]
            prog.extend([v - last, dv])
            last = v + dv
        if idx:
            prog.append(op)
    stems(hs, 'hstemhm')
    stems(vs, 'vstemhm')
    masks = 0
    if g['program']:
        prog.extend(['hintmask', mask(blocks[0])])
        masks += 1
    # Points are counted as the hinter counts them: a contour's closing line adds none, its
    # closing curve adds only its controls.
    ops = []
    contour = []
    for op, pts in p.value:
        if op in ('closePath', 'endPath'):
            if contour and contour[-1][0] == 'lineTo' and contour[-1][1][-1] == contour[0][1][0]:
                contour.pop()
            ops.extend(contour)
            contour = []
        else:
            contour.append((op, pts))
    ops.extend(contour)
    point = 0
    x = y = 0
    block = 1
    for op, pts in ops:
        n = len(pts)
        while block < len(blocks) and starts[block - 1] < point + n:
            prog.extend(['hintmask', mask(blocks[block])])
            masks += 1
            block += 1
        args = []
        for (px, py) in pts:
            args.extend([px - x, py - y])
            x, y = px, py
        prog.extend(args + [{'moveTo': 'rmoveto', 'lineTo': 'rlineto', 'curveTo': 'rrcurveto'}[op]])
        point += n
    prog.append('endchar')
    cs = T2CharString(program=prog, private=old.private, globalSubrs=old.globalSubrs)
    cs.compile()
    top.CharStrings[name] = cs
    print('masks %s %d' % (name, masks))
font.save(sys.argv[2])
