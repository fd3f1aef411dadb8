#!/usr/bin/python3
"""Generates the character-set reference data of the font-data library.

  tessaron/support/CodepageTables.cpp  the 28 fixed code tables and the OS/2 code-page bit table
  data/codepage/*.cpg                  the codepage definition files
  data/uranges.dat                     the named Unicode ranges, grouped by OS/2 Unicode-range bit

Sources, all on a Debian machine: Python's codecs (generated from the Unicode Consortium's and the
vendors' published mapping files), fontTools' OS/2 Unicode-range table and its Unicode script data.
Run with Debian's Python, which has fontTools:  /usr/bin/python3 tools/gen_codepages.py
"""

import codecs
import collections
import os
import sys

from fontTools.ttLib.tables.O_S_2f_2 import OS2_UNICODE_RANGES
from fontTools import unicodedata as fu

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
NONE = 0xFFFFFFFF
NO_BIT = 65535

# ---------------------------------------------------------------------------------------------
# Fixed code tables: (table name, Python codec, OS/2 bit, differences from the published mapping)

def same(*codes):
    return {c: c for c in codes}

def seq(first, last, base):
    return {c: base + (c - first) for c in range(first, last + 1)}

FIXED = [
    ("ct1252", "cp1252", 0, {0x02: NONE, 0x03: NONE, **same(0x8E, 0x9E, 0x81, 0x8D, 0x8F, 0x90, 0x9D)}),
    ("ct1250", "cp1250", 1, same(0x81, 0x83, 0x88, 0x90, 0x98)),
    ("ct1251", "cp1251", 2, same(0x98)),
    ("ct1253", "cp1253", 3, {**same(0x81, 0x88, 0x8A, *range(0x8C, 0x91), 0x98, 0x9A, *range(0x9C, 0xA0)),
                             0xAA: 0xF8F9, 0xD2: 0xF8FA, 0xFF: 0xF8FB}),
    ("ct1254", "cp1254", 4, same(0x81, *range(0x8D, 0x91), 0x9D, 0x9E)),
    ("ct1255", "cp1255", 5, {**same(0x80, 0xA4, 0x81, 0x8A, *range(0x8C, 0x91), 0x9A, *range(0x9C, 0xA0)),
                             0xCA: 0x05BA, **seq(0xD4, 0xDF, 0xF888), 0xFB: 0xF894, 0xFC: 0xF895, 0xFF: 0xF896}),
    ("ct1256", "cp1256", 6, {**same(0x8A, 0x8F, 0x98, 0x9A, 0x9F), 0xAA: 0xF897, 0xC0: 0xF898, 0xFF: 0xF899}),
    ("ct1257", "cp1257", 7, {**same(0x81, 0x83, 0x88, 0x8A, 0x8C, 0x90, 0x98, 0x9A, 0x9C, 0x9F),
                             0xA1: 0xF8FC, 0xA5: 0xF8FD}),
    ("ct1258", "cp1258", 8, same(0x81, 0x8A, *range(0x8D, 0x91), 0x9A, 0x9D, 0x9E)),
    ("ct10000", "mac_roman", 29, {0xBD: 0x2126}),
    ("ct20866", "koi8_r", NO_BIT, {}),
    ("ct28592", "iso8859_2", NO_BIT, {}),
    ("ct437", "cp437", 63, {}),
    ("ct500", "cp500", NO_BIT, {}),
    ("ct737", "cp737", 60, {}),
    ("ct775", "cp775", 59, {}),
    ("ct850", "cp850", 62, {}),
    ("ct852", "cp852", 58, {}),
    ("ct855", "cp855", 57, {}),
    ("ct857", "cp857", 56, {0xD5: 0xF8BB, 0xE7: 0xF8BC, 0xF2: 0xF8BD}),
    ("ct860", "cp860", 55, {}),
    ("ct861", "cp861", 54, {}),
    ("ct863", "cp863", 52, {}),
    ("ct865", "cp865", 50, {}),
    ("ct866", "cp866", 49, {}),
    ("ct869", "cp869", 48, same(*range(0x80, 0x86), 0x87, 0x93, 0x94)),
    ("ct875", "cp875", NO_BIT, {}),
    ("ctSymbol", None, NO_BIT, {c: 0xF000 + c for c in range(256)}),
]

# The 34 code-page bits of the OS/2 table, with a name and a one-paragraph description each.
BITS = [
    (0, "1252 Latin 1", "**Latin 1** (Windows 1252) is the Western European code page of Windows. It serves English, French, German, Spanish, Portuguese, Italian, Dutch, the Scandinavian languages and many other languages written in the Latin script."),
    (1, "1250 Latin 2: Eastern Europe", "**Latin 2: Eastern Europe** (Windows 1250) covers the Central and Eastern European languages written in the Latin script: Polish, Czech, Slovak, Hungarian, Slovenian, Croatian, Romanian and Albanian."),
    (2, "1251 Cyrillic", "**Cyrillic** (Windows 1251) is the Windows code page for languages written in the Cyrillic script, among them Russian, Ukrainian, Belarusian, Bulgarian, Serbian and Macedonian."),
    (3, "1253 Greek", "**Greek** (Windows 1253) is the Windows code page for modern monotonic Greek."),
    (4, "1254 Turkish", "**Turkish** (Windows 1254) is the Windows code page for Turkish. It is Latin 1 with the Turkish letters in place of the Icelandic ones."),
    (5, "1255 Hebrew", "**Hebrew** (Windows 1255) is the Windows code page for Hebrew, including the vowel points and cantillation marks, and for Yiddish."),
    (6, "1256 Arabic", "**Arabic** (Windows 1256) is the Windows code page for Arabic, with the additional letters of Persian and Urdu, and the French letters used alongside Arabic in North Africa."),
    (7, "1257 Windows Baltic", "**Windows Baltic** (Windows 1257) is the Windows code page for the Baltic languages: Estonian, Latvian and Lithuanian."),
    (8, "1258 Windows Vietnamese", "**Windows Vietnamese** (Windows 1258) is the Windows code page for Vietnamese. It encodes many accented letters with combining tone marks."),
    (16, "874 Thai", "**Thai** (Windows 874) is the Thai code page of Windows, an extension of the Thai industrial standard TIS-620."),
    (17, "932 JIS/Japan", "**JIS/Japan** (Windows 932) is the Japanese code page of Windows, a variant of Shift-JIS. It encodes the kana, the kanji of JIS X 0208 and the NEC and IBM extensions in one and two bytes."),
    (18, "936 Simplified Chinese", "**Simplified Chinese** (Windows 936) is the code page of Windows for Chinese as written in mainland China and Singapore, a variant of GBK that extends GB 2312."),
    (19, "949 Korean Wansung", "**Korean Wansung** (Windows 949) is the Korean code page of Windows, Unified Hangul Code: EUC-KR (KS X 1001) extended with all modern Hangul syllables."),
    (20, "950 Traditional Chinese", "**Traditional Chinese** (Windows 950) is the code page of Windows for Chinese as written in Taiwan, Hong Kong and Macao, a variant of Big5."),
    (21, "1361 Korean Johab", "**Korean Johab** (Windows 1361) is the Korean code page in which every Hangul syllable is composed of its letters' bit fields (KS X 1001 Johab)."),
    (29, " Macintosh Character Set (US Roman)", "**Macintosh Character Set (US Roman)** is Mac OS Roman, the character set of the classic Mac OS for English and the Western European languages."),
    (30, " OEM Character Set", "**OEM Character Set** marks a font that holds the character set of the machine's original equipment manufacturer, such as the box-drawing and line characters of the MS-DOS code pages."),
    (31, " Symbol Character Set", "**Symbol Character Set** marks a symbol font: its characters are not letters of a language but symbols mapped to the private codes U+F020 to U+F0FF."),
    (48, "869 IBM Greek", "**IBM Greek** (code page 869) is the MS-DOS code page for modern Greek."),
    (49, "866 MS-DOS Russian", "**MS-DOS Russian** (code page 866) is the MS-DOS code page for Russian and other languages written in the Cyrillic script."),
    (50, "865 MS-DOS Nordic", "**MS-DOS Nordic** (code page 865) is the MS-DOS code page for Danish and Norwegian."),
    (51, "864 Arabic", "**Arabic** (code page 864) is the MS-DOS code page for Arabic, with the Arabic letters in their presentation forms."),
    (52, "863 MS-DOS Canadian French", "**MS-DOS Canadian French** (code page 863) is the MS-DOS code page for French as written in Canada."),
    (53, "862 Hebrew", "**Hebrew** (code page 862) is the MS-DOS code page for Hebrew, with the box-drawing characters of code page 437."),
    (54, "861 MS-DOS Icelandic", "**MS-DOS Icelandic** (code page 861) is the MS-DOS code page for Icelandic."),
    (55, "860 MS-DOS Portuguese", "**MS-DOS Portuguese** (code page 860) is the MS-DOS code page for Portuguese."),
    (56, "857 IBM Turkish", "**IBM Turkish** (code page 857) is the MS-DOS code page for Turkish."),
    (57, "855 IBM Cyrillic; primarily Russian", "**IBM Cyrillic** (code page 855) is the MS-DOS code page for the Cyrillic script, used primarily for Russian and also for Serbian, Macedonian, Bulgarian and Ukrainian."),
    (58, "852 Latin 2", "**Latin 2** (code page 852) is the MS-DOS code page for the Central European languages written in the Latin script, such as Polish, Czech, Slovak and Hungarian."),
    (59, "775 MS-DOS Baltic", "**MS-DOS Baltic** (code page 775) is the MS-DOS code page for Estonian, Latvian and Lithuanian."),
    (60, "737 Greek; former 437 G", "**Greek; former 437 G** (code page 737) is the MS-DOS code page for modern Greek that was first known as code page 437 G."),
    (61, "708 Arabic; ASMO 708", "**Arabic; ASMO 708** (code page 708) is the MS-DOS code page for Arabic that follows the standard ASMO 708 of the Arab Standardization and Metrology Organization."),
    (62, "850 WE/Latin 1", "**WE/Latin 1** (code page 850) is the multilingual MS-DOS code page for the Western European languages."),
    (63, "437 US", "**US** (code page 437) is the character set of the original IBM PC, used by MS-DOS in the United States, with the box-drawing characters."),
]


def fixed_table(codec, bit, diffs):
    values = [NONE] * 256
    if codec:
        for b in range(256):
            try:
                values[b] = ord(bytes([b]).decode(codec))
            except UnicodeDecodeError:
                pass
    for code, value in diffs.items():
        values[code] = value
    undefined = [hex(c) for c in range(256) if values[c] == NONE and c not in diffs]
    if undefined:
        print("note: %s leaves %s undefined" % (codec, ", ".join(undefined)), file=sys.stderr)
    return [bit] + values


def c_string(text):
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"') + '"'


def write_tables(path):
    out = ["// Generated by tools/gen_codepages.py from Python's codecs; do not edit.",
           "// The fixed code tables and the OS/2 code-page bit table.",
           '#include "tessaron/support/Codepages.h"', "", "namespace ts {", ""]
    for name, codec, bit, diffs in FIXED:
        values = fixed_table(codec, bit, diffs)
        out.append("const unsigned Codepages::%s[257] = {" % name)
        out.append("    %d," % values[0])
        for row in range(0, 256, 8):
            out.append("    " + " ".join("0x%04X," % v if v != NONE else "0xFFFFFFFF," for v in values[1 + row:9 + row]))
        out.append("};")
        out.append("")
    for _, _, text in BITS:
        size = len(text.encode("utf-8"))
        assert 65 <= size <= 319, (text, size)
    out.append("const Codepages::Bit Codepages::codepages[%d] = {" % len(BITS))
    for bit, name, text in BITS:
        out.append("    {%d, %s," % (bit, c_string(name)))
        out.append("     %s}," % c_string(text))
    out.append("};")
    out.append("")
    out.append("const unsigned* const Codepages::fixedTables[%d] = {" % len(FIXED))
    out.append("    " + ", ".join(name for name, _, _, _ in FIXED) + ",")
    out.append("};")
    out.append("")
    out.append("} // namespace ts")
    with open(path, "w", encoding="utf-8") as f:
        f.write("\n".join(out) + "\n")

# ---------------------------------------------------------------------------------------------
# Codepage definition files: (file name, header text, name, group, codec, multi-byte)

CPG = [
    ("win874", "874", "Windows 874 Thai", "Windows", "cp874", False),
    ("win1250", "1250", "Windows 1250 Central European", "Windows", "cp1250", False),
    ("win1251", "1251", "Windows 1251 Cyrillic", "Windows", "cp1251", False),
    ("win1252", "1252", "Windows 1252 Western", "Windows", "cp1252", False),
    ("win1253", "1253", "Windows 1253 Greek", "Windows", "cp1253", False),
    ("win1254", "1254", "Windows 1254 Turkish", "Windows", "cp1254", False),
    ("win1255", "1255", "Windows 1255 Hebrew", "Windows", "cp1255", False),
    ("win1256", "1256", "Windows 1256 Arabic", "Windows", "cp1256", False),
    ("win1257", "1257", "Windows 1257 Baltic", "Windows", "cp1257", False),
    ("win1258", "1258", "Windows 1258 Vietnamese", "Windows", "cp1258", False),
    ("win932", "932", "Windows 932 Japanese", "Windows", "cp932", True),
    ("win936", "936", "Windows 936 Simplified Chinese", "Windows", "gbk", True),
    ("win949", "949", "Windows 949 Korean", "Windows", "cp949", True),
    ("win950", "950", "Windows 950 Traditional Chinese", "Windows", "cp950", True),
    ("win1361", "1361", "Windows 1361 Korean Johab", "Windows", "johab", True),
    ("iso8859-1", "28591", "ISO 8859-1 Latin 1", "ISO", "iso8859_1", False),
    ("iso8859-2", "28592", "ISO 8859-2 Latin 2", "ISO", "iso8859_2", False),
    ("iso8859-3", "28593", "ISO 8859-3 Latin 3", "ISO", "iso8859_3", False),
    ("iso8859-4", "28594", "ISO 8859-4 Baltic", "ISO", "iso8859_4", False),
    ("iso8859-5", "28595", "ISO 8859-5 Cyrillic", "ISO", "iso8859_5", False),
    ("iso8859-6", "28596", "ISO 8859-6 Arabic", "ISO", "iso8859_6", False),
    ("iso8859-7", "28597", "ISO 8859-7 Greek", "ISO", "iso8859_7", False),
    ("iso8859-8", "28598", "ISO 8859-8 Hebrew", "ISO", "iso8859_8", False),
    ("iso8859-9", "28599", "ISO 8859-9 Turkish", "ISO", "iso8859_9", False),
    ("iso8859-10", "28600", "ISO 8859-10 Nordic", "ISO", "iso8859_10", False),
    ("iso8859-11", "28601", "ISO 8859-11 Thai", "ISO", "iso8859_11", False),
    ("iso8859-13", "28603", "ISO 8859-13 Baltic Rim", "ISO", "iso8859_13", False),
    ("iso8859-14", "28604", "ISO 8859-14 Celtic", "ISO", "iso8859_14", False),
    ("iso8859-15", "28605", "ISO 8859-15 Latin 9", "ISO", "iso8859_15", False),
    ("iso8859-16", "28606", "ISO 8859-16 South-Eastern European", "ISO", "iso8859_16", False),
    ("koi8-r", "20866", "KOI8-R Russian", "", "koi8_r", False),
    ("koi8-u", "21866", "KOI8-U Ukrainian", "", "koi8_u", False),
    ("ibm437", "437", "IBM 437 US", "", "cp437", False),
    ("ibm737", "737", "IBM 737 Greek", "", "cp737", False),
    ("ibm775", "775", "IBM 775 Baltic", "", "cp775", False),
    ("ibm850", "850", "IBM 850 Western European", "", "cp850", False),
    ("ibm852", "852", "IBM 852 Central European", "", "cp852", False),
    ("ibm855", "855", "IBM 855 Cyrillic", "", "cp855", False),
    ("ibm857", "857", "IBM 857 Turkish", "", "cp857", False),
    ("ibm860", "860", "IBM 860 Portuguese", "", "cp860", False),
    ("ibm861", "861", "IBM 861 Icelandic", "", "cp861", False),
    ("ibm862", "862", "IBM 862 Hebrew", "", "cp862", False),
    ("ibm863", "863", "IBM 863 Canadian French", "", "cp863", False),
    ("ibm864", "864", "IBM 864 Arabic", "", "cp864", False),
    ("ibm865", "865", "IBM 865 Nordic", "", "cp865", False),
    ("ibm866", "866", "IBM 866 Russian", "", "cp866", False),
    ("ibm869", "869", "IBM 869 Greek", "", "cp869", False),
    ("mac-roman", "10000", "MacOS Roman", "MacOS", "mac_roman", False),
    ("mac-centeuro", "10029", "MacOS Central Europe", "MacOS", "mac_latin2", False),
    ("mac-cyrillic", "10007", "MacOS Cyrillic", "MacOS", "mac_cyrillic", False),
    ("mac-greek", "10006", "MacOS Greek", "MacOS", "mac_greek", False),
    ("mac-arabic", "10004", "MacOS Arabic", "MacOS", "mac_arabic", False),
    ("mac-turkish", "10081", "MacOS Turkish", "MacOS", "mac_turkish", False),
    ("mac-iceland", "10079", "MacOS Icelandic", "MacOS", "mac_iceland", False),
    ("mac-croatian", "10082", "MacOS Croatian", "MacOS", "mac_croatian", False),
    ("mac-romanian", "10010", "MacOS Romanian", "MacOS", "mac_romanian", False),
    ("mac-farsi", "10017", "MacOS Farsi", "MacOS", "mac_farsi", False),
    ("mac-japanese", "10001", "MacOS Japanese (Shift-JIS-based)", "MacOS", "shift_jis", True),
    ("mac-chinesetrad", "10002", "MacOS Chinese Traditional (EUC-TW-based)", "MacOS", "big5", True),
    ("mac-korean", "10003", "MacOS Korean (EUC-KR-based)", "MacOS", "euc_kr", True),
    ("mac-chinesesimp", "10008", "MacOS Chinese Simplified (EUC-CN-based)", "MacOS", "gb2312", True),
]


def decode_one(codec, data):
    try:
        text = data.decode(codec)
    except UnicodeDecodeError:
        return None
    return ord(text) if len(text) == 1 else None


def write_cpg(folder, stem, header, name, group, codec, multibyte):
    lines = ["%%ORVANTA CODEPAGE: " + header + ";" + name]
    if group:
        lines.append("%%GROUP: " + group)
    lines.append("%%Source: Python codec " + codec + " (the published mapping of the code page)")
    lines.append("% code  Unicode")
    for b in range(256):
        u = decode_one(codec, bytes([b]))
        if u is not None:
            lines.append("0x%02X 0x%04X" % (b, u))
    if multibyte:
        for lead in range(0x81, 0x100):
            for trail in range(0x21, 0x100):
                u = decode_one(codec, bytes([lead, trail]))
                if u is not None:
                    lines.append("0x%02X%02X 0x%04X" % (lead, trail, u))
    with open(os.path.join(folder, stem + ".cpg"), "w", encoding="ascii", newline="\n") as f:
        f.write("\n".join(lines) + "\n")

# ---------------------------------------------------------------------------------------------
# Unicode ranges: one group per OS/2 Unicode-range bit, in bit order. The group's first line is a
# heading (no blank after the comma) whose first word names the script of its first block.

def group_word(start, stop):
    # The script that most code points of the block have; the shared scripts (Common, Inherited)
    # only when no other script is present.
    counts = collections.Counter()
    for cp in range(start, min(stop, start + 0x3000) + 1):
        counts[fu.script(chr(cp))] += 1
    specific = [(n, s) for s, n in counts.items() if s not in ("Zyyy", "Zinh", "Zzzz")]
    if specific:
        best = max(specific)[1]
    else:
        shared = [(n, s) for s, n in counts.items() if s != "Zzzz"]
        if not shared:
            return "Other"
        best = max(shared)[1]
    return fu.script_name(best).replace(" ", "_")


def write_ranges(path):
    lines = ["%%ORVANTA UNICODE RANGES",
             "% Generated by tools/gen_codepages.py from the OS/2 Unicode-range table of fontTools.",
             "% One group per OS/2 Unicode-range bit, in bit order; the heading names the group's script.",
             "% first, last, name"]
    for bit, blocks in enumerate(OS2_UNICODE_RANGES):
        for i, (name, (start, stop)) in enumerate(blocks):
            name = name.rstrip(" *")
            if i == 0:
                lines.append("0x%04X,0x%04X,%s %s" % (start, stop, group_word(start, stop), name))
            else:
                lines.append("0x%04X, 0x%04X, %s" % (start, stop, name))
    with open(path, "w", encoding="ascii", newline="\n") as f:
        f.write("\n".join(lines) + "\n")


def main():
    write_tables(os.path.join(ROOT, "tessaron", "support", "CodepageTables.cpp"))
    folder = os.path.join(ROOT, "data", "codepage")
    os.makedirs(folder, exist_ok=True)
    for entry in CPG:
        write_cpg(folder, *entry)
    write_ranges(os.path.join(ROOT, "data", "uranges.dat"))


if __name__ == "__main__":
    main()
