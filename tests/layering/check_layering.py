#!/usr/bin/python3
"""Fails when a source file includes a header of a folder it may not use.

Two levels are checked. The layers: tessaron/ (the font-data library) knows nothing of the program,
model/ wraps it, canvas/ sits on the model, app/ and ui/ on the canvas (the main window builds the
windows and the windows reach the main window), scripting/ on everything. Inside tessaron/ and model/,
the rooms: each room may include the rooms its entry in ROOMS lists, and its own files. A back link
fails with the file, the line and the two rooms; so does a room that the table does not know yet,
since a new room has to be placed in it.

Usage: check_layering.py [SOURCE_DIR [BACK_LINKS_FILE]]   (default: the checkout this file lies in, and
model_back_links.txt beside this file)
"""

import os
import re
import sys

LAYERS = ["tessaron", "model", "canvas", "app", "ui", "scripting"]

# The layer a folder may include, beside its own.
LAYER_MAY_INCLUDE = {
    "tessaron": set(),
    "model": {"tessaron"},
    "canvas": {"tessaron", "model"},
    "app": {"tessaron", "model", "canvas", "ui"},
    "ui": {"tessaron", "model", "canvas", "app"},
    "scripting": {"tessaron", "model", "canvas", "app", "ui"},
}

# The font-data library, bottom up: support, geometry (the outline types), core (the font model), the
# folders of the formats and algorithms, and io (the import request, which dispatches to every
# reader). The middle folders use each other; the pairs they use are listed so that a new one is a
# decision, not an accident.
_TS_BASE = {"support", "geometry", "core"}
_TS_UPPER = {
    "aat": {"opentype", "sfnt", "variation"},
    "bitmap": {"curves", "sfnt"},
    "bmf": {"svg"},
    "color": {"sfnt"},
    "curves": {"pathlib"},
    "eot": {"sfnt"},
    "eps": {"curves", "sfnt"},
    "glyphs": {"hinting", "opentype", "sfnt", "ufo"},
    "hinting": set(),
    "ik": {"curves"},
    "lmv": {"sfnt", "svg"},
    "mac": set(),
    "opentype": {"sfnt", "t1", "variation"},
    "pathlib": {"curves"},
    "pnc": {"opentype"},
    "raster": set(),
    "sfd": {"opentype", "sfnt"},
    "sfnt": {"aat", "bitmap", "color", "curves", "hinting", "opentype", "svg", "t1", "variation"},
    "signing": {"sfnt"},
    "spacing": {"curves", "raster", "variation"},
    "svg": {"sfnt"},
    "t1": {"curves", "hinting", "mac", "opentype", "sfnt"},
    "ufo": {"hinting", "opentype", "variation"},
    "variation": {"curves", "opentype", "sfnt"},
    "woff": {"sfnt"},
    "woff2": {"sfnt", "woff"},
    "ykb": {"opentype", "variation"},
}

ROOMS = {
    "tessaron": dict(
        {
            "support": set(),
            "geometry": {"support"},
            "core": {"support", "geometry"},
            "io": _TS_BASE | set(_TS_UPPER),
        },
        **{room: _TS_BASE | peers for room, peers in _TS_UPPER.items()},
    ),
    # The object model, bottom up: storage and the object base, then contours, shapes, layers, glyphs,
    # the font and its package, the commands on top. Rooms of one tier use each other.
    "model": {},
}

_MODEL_TIERS = [
    ["object", "storage", "preferences"],
    ["contour", "shapes"],
    ["layer"],
    ["glyph"],
    ["font", "package", "variations", "designspace"],
    ["commands"],
]
for _i, _tier in enumerate(_MODEL_TIERS):
    for _room in _tier:
        ROOMS["model"][_room] = {r for t in _MODEL_TIERS[: _i + 1] for r in t}

# Single includes that run against the table, each with the reason it stays: (file, header) pairs.
EXCEPTIONS = {
    ("tessaron/core/Font.h", "tessaron/opentype/GlyphGroups.h"): "the font holds its glyph groups",
    ("tessaron/core/Font.h", "tessaron/opentype/OTLayout.h"): "the font holds its layout",
    ("tessaron/core/Font.h", "tessaron/variation/layout_kerning.h"): "the font holds its kerning",
}

# The object model is one library because its handles need each other: a layer reaches its glyph and
# font, the object factory knows every type, the package reader builds the font. The includes that
# run up against the tiers today are listed, one "file header" a line, in this file; a new one fails,
# and so does a listed one that is gone, so that the list only shrinks.
BACK_LINKS_FILE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "model_back_links.txt")


def load_back_links(path):
    links = set()
    if os.path.exists(path):
        with open(path, encoding="utf-8") as f:
            for line in f:
                line = line.split("#", 1)[0].strip()
                if line:
                    file, header = line.split()
                    links.add((file, header))
    return links


INCLUDE = re.compile(r'^\s*#\s*include\s*[<"]([^">]+)[">]')
SOURCES = (".h", ".hpp", ".cpp", ".c", ".inc")


def room_of(path):
    """The room of a path below a layer: its first folder, or "." for a file at the layer's top."""
    parts = path.split("/")
    return parts[1] if len(parts) > 2 else "."


def check(root, back_links=frozenset()):
    failures = []
    seen = set()
    for layer in LAYERS:
        top = os.path.join(root, layer)
        for folder, _, files in sorted(os.walk(top)):
            for name in sorted(files):
                if not name.endswith(SOURCES):
                    continue
                full = os.path.join(folder, name)
                path = os.path.relpath(full, root).replace(os.sep, "/")
                with open(full, encoding="utf-8", errors="replace") as f:
                    for number, line in enumerate(f, 1):
                        m = INCLUDE.match(line)
                        if not m:
                            continue
                        why = verdict(path, m.group(1))
                        if why and (path, m.group(1)) in back_links:
                            seen.add((path, m.group(1)))
                            continue
                        if why:
                            failures.append(f"{path}:{number}: {line.strip()}: {why}")
    for file, header in sorted(back_links - seen):
        failures.append(f"{os.path.basename(BACK_LINKS_FILE)}: {file} {header}: listed, but no longer included; "
                        "take it off the list")
    return failures


def verdict(path, header):
    """None where the include is allowed, else why not."""
    target = header.split("/")[0]
    if target not in LAYERS or "/" not in header:
        return None
    layer = path.split("/")[0]
    if target != layer:
        if target in LAYER_MAY_INCLUDE[layer]:
            return None
        return f"{layer}/ may not include {target}/"
    rooms = ROOMS.get(layer)
    if not rooms:
        return None
    src, dst = room_of(path), room_of(header)
    if src == dst or (path, header) in EXCEPTIONS:
        return None
    for room in (src, dst):
        if room not in rooms:
            return f"room {layer}/{room} is not in the table of {os.path.basename(__file__)}"
    if dst in rooms[src]:
        return None
    return f"{layer}/{src}/ may not include {layer}/{dst}/"


def main(argv):
    root = argv[1] if len(argv) > 1 else os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    back_links = load_back_links(BACK_LINKS_FILE) if len(argv) <= 2 else load_back_links(argv[2])
    failures = check(root, back_links)
    for line in failures:
        print(line)
    if failures:
        print(f"{len(failures)} include(s) against the layering")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
