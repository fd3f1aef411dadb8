"""Makes the Mac font files the tests open: a small TrueType family and a bitmap strike packed
by Debian's ufond as .dfont, MacBinary and plain resource-fork files, what showfond and fondu say
about them, and a PFB copy of a URW Type 1 font."""
import glob
import logging
import os
import shutil
import subprocess
import sys

from fontTools import subset
from fontTools.ttLib import TTFont
from fontTools.ttLib.tables._c_m_a_p import cmap_format_0

logging.disable(logging.WARNING)
out = sys.argv[1]
os.makedirs(out, exist_ok=True)
os.chdir(out)


def run(*args, **kw):
    subprocess.run(args, check=True, **kw)


# ufond wants a font whose only character map is Mac Roman.
for style in ("Regular", "Bold"):
    f = TTFont(f"/usr/share/fonts/truetype/liberation2/LiberationSans-{style}.ttf")
    opts = subset.Options()
    opts.name_IDs = ["*"]
    opts.notdef_outline = True
    s = subset.Subsetter(opts)
    s.populate(unicodes=range(32, 127))
    s.subset(f)
    best = f.getBestCmap()
    t = cmap_format_0(0)
    t.platformID, t.platEncID, t.language = 1, 0, 0
    t.cmap = {c: best[c] for c in best if c < 128}
    f["cmap"].tables = [t]
    f.save(f"Small-{style}.ttf")


def pack(flag, inputs, target):
    for old in glob.glob("*.fam.*"):
        os.remove(old)
    run("ufond", flag, *inputs, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    made = glob.glob("*.fam.*")
    assert len(made) == 1, made
    shutil.move(made[0], target)


pack("-dfont", ["Small-Regular.ttf", "Small-Bold.ttf"], "ttf.dfont")
pack("-macbin", ["Small-Regular.ttf", "Small-Bold.ttf"], "ttf.bin")
pack("-res", ["Small-Regular.ttf", "Small-Bold.ttf"], "ttf.rsrc")
with open("showfond.txt", "w") as f:
    run("showfond", "ttf.dfont", stdout=f)

# otf2bdf ends with a nonzero status even when it wrote the strike.
subprocess.run(["otf2bdf", "-p", "12", "-r", "72", "Small-Regular.ttf", "-o", "Small-12.bdf"])
assert os.path.getsize("Small-12.bdf") > 0
pack("-dfont", ["Small-12.bdf"], "nfnt.dfont")
os.makedirs("fondu", exist_ok=True)
run("fondu", "-force", os.path.abspath("nfnt.dfont"), cwd="fondu", stdout=subprocess.DEVNULL)
bdfs = glob.glob("fondu/*.bdf")
assert len(bdfs) == 1, bdfs
shutil.move(bdfs[0], "nfnt-fondu.bdf")
shutil.rmtree("fondu")

run("t1binary", "/usr/share/fonts/type1/urw-base35/C059-Roman.t1", "C059-Roman.pfb")
open("done.txt", "w").write("ok\n")
