#!/usr/bin/python3
"""Makes the SFD test fixtures with FontForge, the reference reader and writer of the format.

For each Debian font of the table, a few glyphs are kept and saved as SFD; FontForge then reads
the same SFD back and reports what it holds as JSON, and generates an OpenType font from it.
The small hand-made SFD files of the test data folder are read and reported the same way.
Usage: sfd_fixtures.py <output folder> [<folder of hand-made SFD files>]
"""
import json
import os
import sys

import fontforge

FONTS = [
    # name, path, glyphs kept, flavour written
    ("dejavu", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
     ["A", "Aacute", "a", "O", "o", "period", "f", "i", "fi"], "ttf"),
    ("liberation", "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf",
     ["A", "Aacute", "B", "e", "eacute", "s", "comma"], "ttf"),
    ("noto", "/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf",
     ["H", "g", "Q", "adieresis", "dieresiscomb"], "ttf"),
    ("inter", "/usr/share/fonts/opentype/inter/Inter-Regular.otf",
     ["uni0052", "uni0061", "uni00E1", "uni0053", "uni0030", "uni0026"], "otf"),
    ("cantarell", "/usr/share/fonts/opentype/cantarell/Cantarell-Regular.otf",
     ["C", "e", "k", "eacute", "question"], "otf"),
]

MATH_FONT = "/usr/share/texmf/fonts/opentype/public/tex-gyre-math/texgyrepagella-math.otf"


def subset(font, keep):
    font.selection.none()
    for name in keep:
        if name in font:
            font.selection.select(("more",), name)
    # Components of kept glyphs stay too.
    for name in list(keep):
        if name in font:
            for ref in font[name].references:
                font.selection.select(("more",), ref[0])
    font.selection.invert()
    font.clear()


def all_glyphs(font):
    """The glyphs of a font; those of a CID-keyed font subfont by subfont."""
    if not font.is_cid:
        return list(font.glyphs())
    found = []
    for i in range(font.cidsubfontcnt):
        font.cidsubfont = i
        found.extend(font.glyphs())
    font.cidsubfont = 0
    return found


def report(font):
    glyphs = []
    for g in all_glyphs(font):
        layer = g.foreground
        contours = []
        for c in layer:
            contours.append({"closed": bool(c.closed),
                             "points": [[p.x, p.y, bool(p.on_curve)] for p in c if not p.interpolated]})
        glyphs.append({
            "name": g.glyphname,
            "unicode": g.unicode,
            "alt": [a[0] for a in (g.altuni or ())],
            "width": g.width,
            "quadratic": bool(layer.is_quadratic),
            "contours": contours,
            "refs": [[r[0], list(r[1])] for r in g.references],
            "anchors": [[a[0], a[2], a[3]] for a in g.anchorPoints],
            "hhints": [list(h) for h in (g.hhints or ())],
            "vhints": [list(h) for h in (g.vhints or ())],
            "ttinstrs": len(g.ttinstrs or b""),
        })
    os2 = {k: getattr(font, k) for k in (
        "os2_weight", "os2_width", "os2_vendor", "os2_family_class", "os2_capheight", "os2_xheight",
        "os2_subxsize", "os2_subysize", "os2_subxoff", "os2_subyoff", "os2_supxsize", "os2_supysize",
        "os2_supxoff", "os2_supyoff", "os2_strikeysize", "os2_strikeypos", "hhea_linegap", "hhea_ascent",
        "hhea_ascent_add", "hhea_descent", "hhea_descent_add", "os2_panose", "os2_fstype")}
    names = {n[1]: n[2] for n in font.sfnt_names if n[0] == "English (US)"}
    return {
        "fontname": font.fontname, "fullname": font.fullname, "familyname": font.familyname,
        "weight": font.weight, "copyright": font.copyright, "version": font.version,
        "ascent": font.ascent, "descent": font.descent, "italicangle": font.italicangle,
        "upos": font.upos, "uwidth": font.uwidth, "os2": os2, "names": names,
        "private": {k: font.private[k] for k in font.private},
        "glyphs": glyphs,
    }


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    for name, path, keep, flavour in FONTS:
        if not os.path.exists(path):
            continue
        font = fontforge.open(path)
        subset(font, keep)
        if name == "dejavu":
            # A font guide and a glyph guide, which the Debian fonts do not carry.
            guide = fontforge.contour()
            guide.moveTo(-100, 700)
            guide.lineTo(2000, 700)
            layer = fontforge.layer()
            layer += guide
            font.guide = layer
        sfd = os.path.join(out, name + ".sfd")
        font.save(sfd)
        font.close()
        again = fontforge.open(sfd)
        with open(os.path.join(out, name + ".json"), "w") as f:
            json.dump(report(again), f, indent=1)
        again.generate(os.path.join(out, name + "." + flavour))
        again.close()
    hand = sys.argv[2] if len(sys.argv) > 2 else None
    for name in sorted(os.listdir(hand)) if hand else []:
        if not name.endswith(".sfd"):
            continue
        font = fontforge.open(os.path.join(hand, name))
        with open(os.path.join(out, "hand-" + name[:-4] + ".json"), "w") as f:
            json.dump(report(font), f, indent=1)
        font.close()
    # A math font whole: the MATH table FontForge generates from the SFD it wrote is the reference.
    if os.path.exists(MATH_FONT):
        font = fontforge.open(MATH_FONT)
        sfd = os.path.join(out, "math.sfd")
        font.save(sfd)
        font.close()
        again = fontforge.open(sfd)
        again.generate(os.path.join(out, "math.otf"))
        again.close()
    with open(os.path.join(out, "done"), "w") as f:
        f.write("ok\n")


if __name__ == "__main__":
    main()
