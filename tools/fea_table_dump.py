#!/usr/bin/python3
"""Prints a compiled layout or name table as fontTools' XML, for tests that check compiled bytes.

Usage: fea_table_dump.py TAG TABLE_FILE GLYPH_ORDER_FILE
The glyph order file holds one glyph name a line; glyph ids are line positions.
"""
import io
import sys

from fontTools.misc.xmlWriter import XMLWriter
from fontTools.ttLib import TTFont, newTable


def main():
    tag, table_path, order_path = sys.argv[1:4]
    with open(order_path, encoding="utf-8") as f:
        order = [line.rstrip("\n") for line in f]
    font = TTFont()
    font.setGlyphOrder(order)
    with open(table_path, "rb") as f:
        data = f.read()
    table = newTable(tag)
    table.decompile(data, font)
    out = io.StringIO()
    writer = XMLWriter(out)
    table.toXML(writer, font)
    sys.stdout.write(out.getvalue())


if __name__ == "__main__":
    main()
