#!/usr/bin/python3
"""Writes data/standard.nam, the default glyph-name table, from the Adobe Glyph List and AGLFN
that fontTools carries, checked against the Unicode character database of Python.

Marks: a name without a mark is the production name of its code point (AGLFN); '>' marks a
readable legacy AGL name, '<' an afii-style alternative name, '!' any other synonym.
Private-use and unassigned code points are left out, as are AGL names of several code points.

Run with Debian's python3: /usr/bin/python3 tools/gen_nametable.py [output]
"""
import os
import sys
import unicodedata

from fontTools import agl


def assigned(uv):
    if uv > 0x10FFFF:
        return False
    cat = unicodedata.category(chr(uv))
    return cat not in ("Cn", "Co", "Cs")


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out_path = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "data", "standard.nam")

    records = {}  # (name) -> (uv, mark)
    for name, uv in agl.AGL2UV.items():
        if not assigned(uv):
            continue
        mark = "" if agl.UV2AGL.get(uv) == name else "!"
        records[name] = (uv, mark)

    for name, uvs in agl.LEGACY_AGL2UV.items():
        if name in records or len(uvs) != 1 or not assigned(uvs[0]):
            continue
        uv = uvs[0]
        if name.startswith("afii"):
            mark = "<"
        elif name.startswith("uni") or uv in agl.UV2AGL:
            mark = "!"
        else:
            mark = ">"
        records[name] = (uv, mark)

    # One friendly name per code point: the first in byte order keeps '>', later ones become synonyms.
    seen_friendly = set()
    for name in sorted(records, key=lambda n: n.encode("latin-1")):
        uv, mark = records[name]
        if mark == ">":
            if uv in seen_friendly:
                records[name] = (uv, "!")
            seen_friendly.add(uv)

    lines = [
        "%%ORVANTA NAMETABLE",
        "% Default glyph-name table: code point, then the name with an optional mark.",
        "%% Made by tools/gen_nametable.py from the Adobe Glyph List and AGLFN (Unicode %s)."
        % unicodedata.unidata_version,
    ]
    for name, (uv, mark) in sorted(records.items(), key=lambda kv: (kv[1][0], kv[1][1] != "", kv[0])):
        lines.append("0x%04X %s%s" % (uv, mark, name))
    with open(out_path, "w", encoding="latin-1", newline="\n") as f:
        f.write("\n".join(lines) + "\n")
    print("%d names written to %s" % (len(records), out_path))


if __name__ == "__main__":
    main()
