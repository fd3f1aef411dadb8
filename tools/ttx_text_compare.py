#!/usr/bin/python3
"""Compares our TTX layout document with fontTools' ttx of a font, table by table, as text.

Usage: ttx_text_compare.py OURS.ttx THEIRS.ttx [TABLE...]
Prints OK, or for each table the first lines that differ.

Both texts are reduced the way ttx's own comparisons reduce them: no declaration, no document
wrapper, no comments, no indentation or blank lines. Beyond that, only what fontTools' reader
reads as the same value is made alike, each case named below; everything else must be equal.
"""
import re
import sys

COMMENT = re.compile(r"<!--.*?-->")
# Kinds that have a single form in fontTools: it writes no Format and reads none.
ONE_FORM = ("SingleSubst", "MultipleSubst", "AlternateSubst", "LigatureSubst")


def tables(path):
    out, table, body = {}, None, []
    for line in open(path, encoding="utf-8"):
        line = COMMENT.sub("", line).strip()
        if not line or line.startswith("<?xml") or line.startswith("<ttFont") or line in (
                "</ttFont>", "<OTLayout>", "</OTLayout>"):
            continue
        if table is None:
            table, body = line[1:-1], []
            continue
        if line == "</%s>" % table:
            out[table] = body
            table = None
            continue
        # The table version: fontTools reads "1.0" and "0x00010000" as the same fixed number.
        if line == '<Version value="1.0"/>':
            line = '<Version value="0x00010000"/>'
        # Coverages: fontTools writes the glyph list without a Format and reads either.
        line = re.sub(r'^(<\w*Coverage(?: index="\d+")?) Format="1">$', r"\1>", line)
        # Class definitions: likewise, whatever format the binary table has.
        line = re.sub(r'^(<\w*ClassDef\d?(?: index="\d+")?) Format="[12]">$', r"\1>", line)
        for kind in ONE_FORM:
            line = re.sub(r'^(<%s index="\d+") Format="\d+">$' % kind, r"\1>", line)
        body.append(line)
    return out


# Mappings fontTools keeps as dictionaries and writes sorted by glyph name: the parent element
# and the attribute of each child that names its glyph.
SORTED = {
    "SingleSubst": "in", "MultipleSubst": "in", "AlternateSubst": "glyph", "LigatureSubst": "glyph",
    "ClassDef": "glyph", "ClassDef1": "glyph", "ClassDef2": "glyph", "BacktrackClassDef": "glyph",
    "InputClassDef": "glyph", "LookAheadClassDef": "glyph",
}


def element(line):
    m = re.match(r"<(\w+)", line)
    return m.group(1) if m else None


def sort_children(lines):
    """Each listed parent's children (lines or whole elements) in fontTools' order. Class 0 is the
    class of every glyph a class definition does not list: fontTools lists none in it."""
    result, i = [], 0
    while i < len(lines):
        line = lines[i]
        name = element(line)
        i += 1
        result.append(line)
        if name not in SORTED or line.endswith("/>"):
            continue
        key_attr, children = SORTED[name], []
        while i < len(lines) and lines[i] != "</%s>" % name:
            child = [lines[i]]
            i += 1
            if not child[0].endswith("/>"):
                child_name = element(child[0])
                depth = 1
                while i < len(lines) and depth:
                    child.append(lines[i])
                    if element(lines[i]) == child_name and not lines[i].endswith("/>"):
                        depth += 1
                    if lines[i] == "</%s>" % child_name:
                        depth -= 1
                    i += 1
            m = re.search(r' %s="([^"]*)"' % key_attr, child[0])
            if name.startswith("ClassDef") or name.endswith("ClassDef"):
                if ' class="0"' in child[0]:
                    continue
            children.append(((0, m.group(1)) if m else (1, ""), child))
        # Children without the key (a coverage) keep their place before the sorted mapping.
        children.sort(key=lambda c: c[0])
        for _, child in children:
            result.extend(child)
    return result


def unwrap_extensions(lines):
    """An extension subtable is how a large binary table reaches its subtable; fontTools reads a
    lookup written with or without it as the same lookup. Its wrapper is taken away: the lookup
    gets the wrapped type and the subtable the wrapper's index."""
    out, i = [], 0
    while i < len(lines):
        line = lines[i]
        m = re.match(r'^<(Extension(?:Pos|Subst)) (index="\d+") Format="1">$', line)
        if m and i + 2 < len(lines):
            kind = re.match(r'^<ExtensionLookupType value="(\d+)"/>$', lines[i + 1])
            inner = re.match(r"^<(\w+)( .*)?>$", lines[i + 2])
            if kind and inner:
                # The lookup's type, written a few lines before, becomes the wrapped one.
                for k in range(len(out) - 1, -1, -1):
                    if out[k].startswith("<LookupType "):
                        out[k] = '<LookupType value="%s"/>' % kind.group(1)
                        break
                    if out[k].startswith("<Lookup "):
                        break
                out.append("<%s %s%s>" % (inner.group(1), m.group(2), inner.group(2) or ""))
                i += 3
                continue
        if line in ("</ExtensionPos>", "</ExtensionSubst>"):
            i += 1
            continue
        out.append(line)
        i += 1
    return out


def main():
    ours, theirs = tables(sys.argv[1]), tables(sys.argv[2])
    wanted = sys.argv[3:] or sorted(set(ours) | set(theirs))
    report = []
    for tag in wanted:
        a, b = ours.get(tag), theirs.get(tag)
        if a is None or b is None:
            report.append("%s: only in %s" % (tag, "theirs" if a is None else "ours"))
            continue
        a, b = sort_children(unwrap_extensions(a)), sort_children(unwrap_extensions(b))
        if a == b:
            continue
        n = next((i for i, (x, y) in enumerate(zip(a, b)) if x != y), min(len(a), len(b)))
        report.append("%s: line %d of %d/%d" % (tag, n + 1, len(a), len(b)))
        for k in range(n, min(n + 4, max(len(a), len(b)))):
            report.append("  ours:   " + (a[k] if k < len(a) else "(end)"))
            report.append("  theirs: " + (b[k] if k < len(b) else "(end)"))
    print("\n".join(report) if report else "OK")


if __name__ == "__main__":
    main()
