# Prints the outlines and the stem hints of CFF glyphs: "G name", then M/L/C/Z drawing
# lines, then "H|V position width" per stem, positions absolute.
import sys
from fontTools.ttLib import TTFont
from fontTools.misc.psCharStrings import SimpleT2Decompiler
from fontTools.pens.recordingPen import RecordingPen

font = TTFont(sys.argv[1])
cff = font['CFF '].cff
top = cff.topDictIndex[0]
cs = top.CharStrings

class Stems(SimpleT2Decompiler):
    def __init__(self, subrs, gsubrs, private):
        super().__init__(subrs, gsubrs, private)
        self.stems = []
        self.dir = None
    def countHints(self):
        args = self.popall()
        if len(args) % 2: args = args[1:]
        pos = 0
        for i in range(0, len(args) - 1, 2):
            pos += args[i]
            self.stems.append((self.dir, pos, args[i + 1]))
            pos += args[i + 1]
        self.hintCount = self.hintCount + len(args) // 2
    def op_hstem(self, i): self.dir = 'H'; self.countHints()
    op_hstemhm = op_hstem
    def op_vstem(self, i): self.dir = 'V'; self.countHints()
    op_vstemhm = op_vstem
    def op_hintmask(self, i):
        if not self.hintMaskBytes:
            self.dir = 'V'; self.countHints()
            self.hintMaskBytes = (self.hintCount + 7) // 8
        return self.callingStack[-1].getBytes(i, self.hintMaskBytes)
    op_cntrmask = op_hintmask

for name in sys.argv[2:]:
    g = cs[name]
    d = Stems(g.private.Subrs if hasattr(g.private, 'Subrs') else [], cff.GlobalSubrs, g.private)
    d.execute(g)
    p = RecordingPen()
    g.draw(p)
    print('G', name)
    for op, pts in p.value:
        if op == 'moveTo': print('M %g %g' % pts[0])
        elif op == 'lineTo': print('L %g %g' % pts[0])
        elif op == 'curveTo': print('C ' + ' '.join('%g %g' % q for q in pts))
        elif op in ('closePath', 'endPath'): print('Z')
    for dr, pos, w in d.stems:
        print('%s %g %g' % (dr, pos, w))
