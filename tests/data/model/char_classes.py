# For each code point (hex) given: lowercase and uppercase by ICU, decimal digit by ICU, and
# whether unicodedata's general category is a modifier letter, a mark or a modifier symbol.
import sys
import unicodedata

import icu

for arg in sys.argv[1:]:
    cp = int(arg, 16)
    ch = chr(cp)
    cat = unicodedata.category(ch)
    mark = cat in ("Lm", "Mn", "Me", "Mc", "Sk")
    base = cat in ("Lu", "Ll", "Lt", "Lo", "Nd", "Nl", "No", "Sm", "Sc", "So")
    print("%X %d %d %d %d %d" % (cp, icu.Char.isULowercase(cp), icu.Char.isUUppercase(cp),
                                 icu.Char.isdigit(cp), mark, base))
