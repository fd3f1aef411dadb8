# Stands in for the embedded scripting runtime in tests: reads one request as JSON on stdin (the
# prologue, the code and the bound variables, all as data), runs the code over a private
# dictionary with Debian's fontTools under the runtime's private package name, and answers the
# variables and the error text as JSON.
import json
import sys
import types

import fontTools
import fontTools.misc
import fontTools.misc.xmlReader
import fontTools.misc.xmlWriter
import fontTools.ttLib

private = types.ModuleType("orvanta_private")
private.fontTools = fontTools
sys.modules["orvanta_private"] = private
sys.modules["orvanta_private.fontTools"] = fontTools
sys.modules["orvanta_private.fontTools.ttLib"] = fontTools.ttLib
sys.modules["orvanta_private.fontTools.misc"] = fontTools.misc

request = json.load(sys.stdin)
scope = dict(request["vars"])
error = ""
try:
    exec(request["prologue"], scope)
    exec(request["code"], scope)
except Exception as e:  # the runtime reports every failure as text
    error = str(e) or type(e).__name__
plain = (str, int, float, bool, list)
answer = {k: v for k, v in scope.items() if not k.startswith("__") and isinstance(v, plain)}
json.dump({"vars": answer, "error": error}, sys.stdout)
