#!/usr/bin/python3
"""Writes the damaged cmap, name and OS/2 tables under tests/data/sfnt/regressions/.

Each file is one table as it would stand in a font, mutated the way a broken or hostile font is:
counts that overrun the table, offsets past the string storage, tables cut short. The OS/2 tables
start from what fontTools compiles for a real font. Run with Debian's /usr/bin/python3 (fontTools).
"""
import os
import struct
import sys

import logging

from fontTools.ttLib import TTFont

logging.disable(logging.CRITICAL)

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUT = os.path.join(ROOT, "tests", "data", "sfnt", "regressions")
SOURCE_FONT = "/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf"


def be16(*values):
    return b"".join(struct.pack(">H", v & 0xFFFF) for v in values)


def be32(*values):
    return b"".join(struct.pack(">I", v & 0xFFFFFFFF) for v in values)


def cmap(records):
    """A cmap table from (platform, encoding, subtable bytes) records."""
    head = be16(0, len(records))
    offset = 4 + 8 * len(records)
    body = b""
    for platform, encoding, data in records:
        head += be16(platform, encoding) + be32(offset + len(body))
        body += data
    return head + body


def format4(segments, glyph_array=b"", seg_count_x2=None):
    """segments: (start, end, idDelta, idRangeOffset)."""
    n = len(segments)
    x2 = 2 * n if seg_count_x2 is None else seg_count_x2
    data = be16(0, 0, x2, 2, 0, 0)
    data += be16(*[s[1] for s in segments]) + be16(0)
    data += be16(*[s[0] for s in segments])
    data += be16(*[s[2] for s in segments])
    data += be16(*[s[3] for s in segments])
    data += glyph_array
    return be16(4, len(data) + 2) + data[2:]


def name_table(records, storage, fmt=0, lang_tags=()):
    head = be16(fmt, len(records), 0)
    string_offset = 6 + 12 * len(records) + (2 + 4 * len(lang_tags) if fmt == 1 else 0)
    head = be16(fmt, len(records), string_offset)
    for r in records:
        head += be16(*r)
    if fmt == 1:
        head += be16(len(lang_tags))
        for t in lang_tags:
            head += be16(*t)
    return head + storage


def os2(version):
    font = TTFont(SOURCE_FONT)
    table = font["OS/2"]
    table.version = version
    return table.compile(font)


def fixtures():
    files = {}

    ok4 = format4([(0x41, 0x5A, (1 - 0x41), 0), (0xFFFF, 0xFFFF, 1, 0)])
    # segCountX2 claims 32767 segments in a table of a few bytes
    files["cmap_format4_segcount_overrun.bin"] = cmap([(3, 1, format4([(0x41, 0x5A, 1 - 0x41, 0), (0xFFFF, 0xFFFF, 1, 0)], seg_count_x2=0xFFFE))])
    # a billion format 12 groups
    files["cmap_format12_groups_overrun.bin"] = cmap([(3, 1, ok4), (3, 10, be16(12, 0) + be32(28, 0, 0x40000000) + be32(0x41, 0x5A, 1))])
    # the second encoding record points past the end of the table
    table = cmap([(3, 1, ok4), (3, 10, b"")])
    table = table[:12] + be32(0x00FFFFF0) + table[16:]
    files["cmap_subtable_offset_past_table.bin"] = table
    # a format 14 default table count far beyond the table
    uvs = be16(14) + be32(21 + 4, 1) + bytes([0x00, 0xFE, 0x00]) + be32(21, 0) + be32(0x7FFFFFFF)
    files["cmap_format14_count_overrun.bin"] = cmap([(3, 1, ok4), (0, 5, uvs)])
    # a format 6 entry count running past the table and past U+FFFF
    files["cmap_format6_entries_overrun.bin"] = cmap([(1, 0, be16(6, 10, 0, 0xFFF0, 0x1000))])
    # the subtable's own length lies: far larger than the table
    lying = bytearray(ok4)
    lying[2:4] = be16(0xFFF0)
    files["cmap_format4_length_past_table.bin"] = cmap([(3, 1, bytes(lying))])
    # 300 encoding records on one small subtable: each would hold a direct table of the whole BMP
    files["cmap_records_too_many.bin"] = cmap([(3, 1, ok4)] + [(3, 1, b"")] * 299)[:4 + 8 * 300] + ok4
    many = bytearray(files["cmap_records_too_many.bin"])
    for i in range(300):
        many[4 + 8 * i + 4: 4 + 8 * i + 8] = be32(4 + 8 * 300)
    files["cmap_records_too_many.bin"] = bytes(many)
    # a format 14 non-default table offset far past the table
    far = be16(14) + be32(21, 1) + bytes([0x00, 0xFE, 0x00]) + be32(0, 0x7FFFFFF0)
    files["cmap_format14_offset_past_table.bin"] = cmap([(3, 1, ok4), (0, 5, far)])
    # version 1, which no reader accepts
    files["cmap_version1.bin"] = be16(1) + cmap([(3, 1, ok4)])[2:]

    storage = "AB".encode("utf-16-be") + "CD".encode("utf-16-be") + "EF".encode("utf-16-be")
    files["name_record_offset_past_storage.bin"] = name_table(
        [(3, 1, 0x409, 1, 4, 0), (3, 1, 0x409, 2, 4, 0x7000), (3, 1, 0x409, 4, 4, 8)], storage)
    files["name_count_past_table.bin"] = be16(0, 0x7FFF, 6 + 12 * 0x7FFF) + be16(3, 1, 0x409, 1, 2, 0)
    files["name_langtag_past_storage.bin"] = name_table(
        [(3, 1, 0x8000, 1, 4, 0)], storage, fmt=1, lang_tags=[(4, 0xFFF0)])

    for version, cut in ((0, 70), (1, 80), (2, 90), (4, 95)):
        files["os2_v%d_truncated.bin" % version] = os2(version)[:cut]
    return files


def main():
    os.makedirs(OUT, exist_ok=True)
    for name, data in sorted(fixtures().items()):
        with open(os.path.join(OUT, name), "wb") as f:
            f.write(data)
        print(name, len(data))
    return 0


if __name__ == "__main__":
    sys.exit(main())
