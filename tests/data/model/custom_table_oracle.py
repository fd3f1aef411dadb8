# Oracle of the custom-table tests: the bytes fontTools' TTFont.importXML compiles from the TTX
# text of one table (tag and XML body as JSON on stdin), as lower-case hex.
import json
import os
import sys
import tempfile

from fontTools.ttLib import TTFont, tagToXML

request = json.load(sys.stdin)
tag = request["tag"]
element = tagToXML(tag)
doc = '<?xml version="1.0" encoding="UTF-8"?>\n<ttFont>\n<%s>\n%s\n</%s>\n</ttFont>\n' % (element, request["xml"], element)
with tempfile.NamedTemporaryFile("w", suffix=".ttx", delete=False, encoding="utf-8") as f:
    f.write(doc)
try:
    font = TTFont()
    font.importXML(f.name)
    sys.stdout.write(font[tag].compile(font).hex())
finally:
    os.unlink(f.name)
