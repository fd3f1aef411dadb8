#!/usr/bin/python3
"""TTX layout documents against fontTools.

  import FONT DOC OUTFONT [FACE]  reads DOC (our OTLayout document, or its tables alone) into FONT
                                  through fontTools' own TTX reader, which compiles the tables, and
                                  saves OUTFONT; prints OK, or the reader's error.
  dump FONT OUT [FACE]            writes fontTools' TTX of the font's GSUB, GPOS and GDEF to OUT.

Tables are then compared with layout_table_oracle.py compare.
"""
import os
import re
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from layout_table_oracle import load  # noqa: E402


def import_doc(font_path, doc_path, out_path, face=None):
    font = load(font_path, face)
    text = open(doc_path, encoding="utf-8").read()
    text = re.sub(r"<\?xml[^>]*\?>", "", text)
    text = text.replace("<OTLayout>", "").replace("</OTLayout>", "")
    # fontTools keeps name records of its own; only the layout tables are ours.
    text = re.sub(r"<name>.*?</name>", "", text, flags=re.S)
    with tempfile.NamedTemporaryFile("w", suffix=".ttx", delete=False, encoding="utf-8") as f:
        f.write('<?xml version="1.0" encoding="UTF-8"?>\n<ttFont sfntVersion="\\x00\\x01\\x00\\x00" ttLibVersion="4.0">\n')
        f.write(text)
        f.write("</ttFont>\n")
        tmp = f.name
    try:
        for tag in ("GSUB", "GPOS"):
            if tag in font and ("<%s>" % tag) in text:
                del font[tag]
        font.importXML(tmp)
        font.save(out_path)
    finally:
        os.unlink(tmp)
    print("OK")


def main():
    cmd = sys.argv[1]
    if cmd == "import":
        import_doc(sys.argv[2], sys.argv[3], sys.argv[4], sys.argv[5] if len(sys.argv) > 5 else None)
    elif cmd == "dump":
        font = load(sys.argv[2], sys.argv[4] if len(sys.argv) > 4 else None)
        font.saveXML(sys.argv[3], tables=[t for t in ("GSUB", "GPOS", "GDEF") if t in font])
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main()
