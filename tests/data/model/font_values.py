# Font-wide names and values of an OpenType font as fontTools reads them, one "key value" a line:
# family and style names (typographic first), full and PostScript names, head units per em,
# OS/2 (else hhea) line metrics, OS/2 heights and classes, post slope and underline.
import sys
from fontTools.ttLib import TTFont

font = TTFont(sys.argv[1])
name = font["name"]


def english(*ids, mac_first=False):
    for i in ids:
        win, mac = name.getName(i, 3, 1, 0x409), name.getName(i, 1, 0, 0)
        rec = (mac or win) if mac_first else (win or mac)
        if rec is not None:
            return rec.toUnicode()
    return ""


os2 = font["OS/2"]
hhea = font["hhea"]
post = font["post"]
values = {
    "tfn": english(16, 1),
    "tsn": english(17, 2),
    # PostScript-flavoured fonts take the Macintosh full name first, as their readers do.
    "ffn": english(4, mac_first="CFF " in font),
    "psn": english(6),
    "upm": font["head"].unitsPerEm,
    # Line metrics: the OS/2 typographic value, the hhea one where that is zero.
    "ascender": os2.sTypoAscender or hhea.ascent,
    "descender": os2.sTypoDescender or hhea.descent,
    "lineGap": os2.sTypoLineGap or hhea.lineGap,
    "xHeight": getattr(os2, "sxHeight", "-"),
    "capsHeight": getattr(os2, "sCapHeight", "-"),
    "weight": os2.usWeightClass,
    "width": os2.usWidthClass,
    "italicAngle": post.italicAngle,
    "underlinePosition": post.underlinePosition,
    "underlineThickness": post.underlineThickness,
}
for k, v in values.items():
    print(k, v)
