# Writes an Apple-layout kern table of two format-0 subtables (one vertical) with fontTools, and
# the pairs a reader must take from it, one "left right value" line each.
import sys
from fontTools.ttLib import TTFont, newTable
from fontTools.ttLib.tables._k_e_r_n import KernTable_format_0

order = [".notdef", "A", "V", "T", "o"]
font = TTFont()
font.setGlyphOrder(order)
kern = newTable("kern")
kern.version = 1.0
kern.kernTables = []
pairs = {("A", "V"): -80, ("T", "o"): -120, ("V", "o"): 35}
for coverage, table in ((0x00, pairs), (0x80, {("A", "T"): 99})):
    st = KernTable_format_0(apple=True)
    st.coverage = coverage
    st.tupleIndex = 0
    st.format = 0
    st.kernTable = dict(table)
    kern.kernTables.append(st)
data = kern.compile(font)
open(sys.argv[1], "wb").write(data)
with open(sys.argv[2], "w") as out:
    for (l, r), v in sorted(pairs.items(), key=lambda p: (order.index(p[0][0]), order.index(p[0][1]))):
        out.write("%d %d %d\n" % (order.index(l), order.index(r), v))
