# For each code point (hex) given: the lower-case ISO 15924 code of its script by ICU, or "-"
# for Common, Inherited and Unwritten.
import sys

import icu

for arg in sys.argv[1:]:
    cp = int(arg, 16)
    script = icu.Script.getScript(cp)
    code = script.getShortName()
    print("%X %s" % (cp, "-" if code in ("Zyyy", "Zinh", "Zxxx") else code.lower()))
