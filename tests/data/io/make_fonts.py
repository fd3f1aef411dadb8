# Makes the fonts of the import tests from Debian's fonts, and what fontTools reads from each.
import os, sys, zipfile
from fontTools import subset
from fontTools.ttLib import TTFont, TTCollection

out = sys.argv[1]
text = "AaBbé0123 .,"

def small(src, dst):
    opts = subset.Options()
    opts.glyph_names = True
    opts.name_IDs = ["*"]
    opts.notdef_outline = True
    f = TTFont(src)
    s = subset.Subsetter(opts)
    s.populate(text=text)
    s.subset(f)
    f.save(dst)

small("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", out + "/small.ttf")
small("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf", out + "/bold.ttf")
small("/usr/share/fonts/opentype/cantarell/Cantarell-Regular.otf", out + "/small.otf")
c = TTCollection()
c.fonts = [TTFont(out + "/small.ttf"), TTFont(out + "/bold.ttf"), TTFont(out + "/small.ttf")]
c.fonts[2]["head"].unitsPerEm = 1024
c.save(out + "/small.ttc")
for flavor in ("woff", "woff2"):
    f = TTFont(out + "/small.ttf")
    f.flavor = flavor
    f.save(out + "/small." + flavor)
f = TTFont(out + "/small.otf")
f.flavor = "woff2"
f.save(out + "/cff.woff2")

with zipfile.ZipFile(out + "/fonts.zip", "w", zipfile.ZIP_DEFLATED) as z:
    z.write(out + "/small.ttf", "small.ttf")
    z.write(out + "/small.otf", "sub/small.otf")
    z.write(out + "/small.ttf", "__MACOSX/._small.ttf")
    z.writestr(zipfile.ZipInfo("../escaped.ttf"), open(out + "/small.ttf", "rb").read())
    z.writestr(zipfile.ZipInfo("/tmp/orvanta_io_absolute.ttf"), open(out + "/small.ttf", "rb").read())
    z.writestr(zipfile.ZipInfo("sub/../../climb.ttf"), open(out + "/small.ttf", "rb").read())

def describe(path, f, w):
    order = f.getGlyphOrder()
    w.write("font %s %d %d\n" % (path, f["head"].unitsPerEm, len(order)))
    hmtx = f["hmtx"]
    for n in order:
        w.write("g %s %d\n" % (n, hmtx[n][0]))
    for code, n in sorted(f.getBestCmap().items()):
        w.write("c %d %s\n" % (code, n))

with open(out + "/expected.txt", "w") as w:
    for name in ("small.ttf", "small.otf", "small.woff", "small.woff2", "cff.woff2"):
        describe(name, TTFont(out + "/" + name), w)
    for i in range(3):
        describe("small.ttc#%d" % i, TTFont(out + "/small.ttc", fontNumber=i), w)
