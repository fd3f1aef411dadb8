# Oracle of the zone and stem tests: the Private dict hinting values of a CFF font as fontTools
# reads them, as JSON.
import json
import sys

from fontTools.ttLib import TTFont

private = TTFont(sys.argv[1])["CFF "].cff.topDictIndex[0].Private
keys = ["BlueValues", "OtherBlues", "FamilyBlues", "FamilyOtherBlues", "StdHW", "StdVW", "StemSnapH", "StemSnapV",
        "BlueScale", "BlueShift", "BlueFuzz"]
json.dump({k: getattr(private, k, None) for k in keys}, sys.stdout)
