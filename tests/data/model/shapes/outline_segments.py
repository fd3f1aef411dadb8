# Compares the outline segments an application dump lists per glyph with fontTools' reading of
# the same font. Quadratic pieces become cubics by the two-thirds rule, as the painter path does;
# each contour is compared as a set of segments, so the start node and a closing line that
# repeats the start do not matter. Composite glyphs of glyf fonts contribute their own contours
# only (none). Prints "checked N" and one line per mismatch.
import sys
from fontTools.ttLib import TTFont
from fontTools.pens.basePen import BasePen

TOL = 1e-6


class Segments(BasePen):
    def __init__(self, glyphSet):
        super().__init__(glyphSet)
        self.contours = []
        self.start = self.last = None

    def _moveTo(self, p):
        self.contours.append([])
        self.start = self.last = p

    def _lineTo(self, p):
        self.contours[-1].append(("L", self.last, p))
        self.last = p

    def _curveToOne(self, a, b, c):
        self.contours[-1].append(("C", self.last, a, b, c))
        self.last = c

    def _closePath(self):
        if self.last != self.start:
            self.contours[-1].append(("L", self.last, self.start))
        self.last = self.start

    def _endPath(self):
        pass


def canonical(contours):
    out = []
    for c in contours:
        segs = [s for s in c if not (s[0] == "L" and abs(s[1][0] - s[2][0]) < TOL and abs(s[1][1] - s[2][1]) < TOL)]
        if segs:
            segs.sort(key=lambda s: (s[0],) + tuple(round(v, 3) for p in s[1:] for v in p))
            out.append(segs)
    out.sort(key=lambda c: (len(c),) + tuple(round(v, 3) for s in c for p in s[1:] for v in p))
    return out


def same(a, b):
    if len(a) != len(b):
        return False
    for ca, cb in zip(a, b):
        if len(ca) != len(cb):
            return False
        for sa, sb in zip(ca, cb):
            if sa[0] != sb[0] or len(sa) != len(sb):
                return False
            for pa, pb in zip(sa[1:], sb[1:]):
                if abs(pa[0] - pb[0]) > TOL or abs(pa[1] - pb[1]) > TOL:
                    return False
    return True


def parse(line):
    idx, _, rest = line.rstrip("\n").partition("\t")
    contours = []
    for part in rest.split("|"):
        toks = part.split()
        if not toks:
            continue
        segs, i = [], 0
        while i < len(toks):
            kind = toks[i]
            n = 2 if kind == "L" else 4
            vals = [float(v) for v in toks[i + 1:i + 1 + 2 * n]]
            segs.append((kind,) + tuple((vals[2 * k], vals[2 * k + 1]) for k in range(n)))
            i += 1 + 2 * n
        contours.append(segs)
    return int(idx), contours


def draw_source(font, name, pen):
    if "glyf" in font:
        glyf = font["glyf"]
        g = glyf[name]
        # The glyf table's own coordinates: the glyph set would shift them by lsb - xMin.
        if not g.isComposite():
            g.draw(pen, glyf)
    else:
        font.getGlyphSet()[name].draw(pen)


def main():
    font = TTFont(sys.argv[1])
    order = font.getGlyphOrder()
    glyphSet = font.getGlyphSet()
    checked = 0
    with open(sys.argv[2]) as dump:
        for line in dump:
            idx, ours = parse(line)
            name = order[idx]
            pen = Segments(glyphSet)
            draw_source(font, name, pen)
            # Single-point contours carry hinting positions, no ink; the outline reader drops them.
            theirs = canonical(pen.contours)
            if not same(canonical(ours), theirs):
                print("mismatch", idx, name)
            checked += 1
    print("checked", checked)


if __name__ == "__main__":
    main()
