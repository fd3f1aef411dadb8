#!/usr/bin/python3
"""Prints "format bytes" for every pair-positioning subtable of a font's GPOS (extension
subtables unwrapped), each compiled on its own by fontTools, coverage and class definitions
included.

  kern_subtable_sizes.py FONT
"""
import sys

from fontTools.ttLib import TTFont
from fontTools.ttLib.tables.otBase import CountReference, OTTableWriter


def main():
    font = TTFont(sys.argv[1])
    for lookup in font["GPOS"].table.LookupList.Lookup:
        for st in lookup.SubTable:
            if lookup.LookupType == 9:
                st = st.ExtSubTable
            if type(st).__name__ != "PairPos":
                continue
            # The subtable announces its lookup type to its writer's state as it compiles.
            writer = OTTableWriter(localState={"LookupType": CountReference({"LookupType": None}, "LookupType")}, tableTag="GPOS")
            st.compile(writer, font)
            print(st.Format, len(writer.getAllData()))


if __name__ == "__main__":
    main()
