#!/usr/bin/python3
"""Facts of a font that a project-file round trip must keep, as one JSON object per font: glyph
order, cmap, advances, every glyph's outline as stored, kerning pairs, layout feature tags, axes,
and the name, head, hhea and OS/2 values. Usage: font_facts.py FONT [KEY]"""
import json
import sys

from fontTools.ttLib import TTFont


def outline(font, name):
    if 'glyf' in font:
        g = font['glyf'][name]
        if g.isComposite():
            return ['composite', [[c.glyphName, getattr(c, 'x', 0), getattr(c, 'y', 0)] for c in g.components]]
        if g.numberOfContours == 0:
            return []
        coords, ends, flags = g.getCoordinates(font['glyf'])
        return [list(map(list, coords)), list(ends), [f & 1 for f in flags]]
    if 'CFF ' in font:
        from fontTools.pens.recordingPen import RecordingPen
        pen = RecordingPen()
        font.getGlyphSet()[name].draw(pen)
        return pen.value
    return None


def pairs(font):
    out = {}
    if 'GPOS' not in font:
        return out
    gpos = font['GPOS'].table
    if not gpos.LookupList:
        return out
    for lookup in gpos.LookupList.Lookup:
        for st in lookup.SubTable:
            if lookup.LookupType == 9:
                st = st.ExtSubTable
            if getattr(st, 'LookupType', lookup.LookupType) != 2:
                continue
            cov = st.Coverage.glyphs
            if st.Format == 1:
                for i, ps in enumerate(st.PairSet):
                    for r in ps.PairValueRecord:
                        v = getattr(r.Value1, 'XAdvance', 0) if r.Value1 else 0
                        out.setdefault(cov[i] + ' ' + r.SecondGlyph, v)
            else:
                c1 = st.ClassDef1.classDefs
                c2 = st.ClassDef2.classDefs
                seconds = {}
                for g, c in c2.items():
                    seconds.setdefault(c, []).append(g)
                for a in cov:
                    row = st.Class1Record[c1.get(a, 0)]
                    for c, rec in enumerate(row.Class2Record):
                        v = getattr(rec.Value1, 'XAdvance', 0) if rec.Value1 else 0
                        if v:
                            for b in seconds.get(c, []):
                                out.setdefault(a + ' ' + b, v)
    return out


def typographic(font):
    names = {}
    for n in font['name'].names:
        if n.platformID != 3:
            continue
        names.setdefault((n.platformID, n.platEncID, n.langID), {})[n.nameID] = str(n)
    return sorted({(t.get(16, t.get(1)), t.get(17, t.get(2))) for t in names.values()})


def facts(path):
    f = TTFont(path)
    order = f.getGlyphOrder()
    r = {
        'order': order,
        'cmap': sorted(f.getBestCmap().items()) if f.getBestCmap() else [],
        'advances': [f['hmtx'][n][0] for n in order],
        'outlines': {n: outline(f, n) for n in order},
        'kerning': sorted(pairs(f).items()),
        'features': {t: sorted({fr.FeatureTag for fr in f[t].table.FeatureList.FeatureRecord})
                     for t in ('GSUB', 'GPOS') if t in f and f[t].table.FeatureList},
        'axes': [[a.axisTag, a.minValue, a.defaultValue, a.maxValue] for a in f['fvar'].axes] if 'fvar' in f else [],
        # Name 2 is left out: the project's font info makes it from the bold and italic flags, and
        # writes the style's own subfamily as name 17 then; so the typographic names are compared
        # as they take effect, 16 falling back on 1 and 17 on 2.
        'names': sorted({(n.nameID, str(n)) for n in f['name'].names if n.nameID in (1, 4, 6)}),
        'typographic': typographic(f),
        'head': [f['head'].unitsPerEm, f['head'].macStyle, f['head'].xMin, f['head'].yMin, f['head'].xMax, f['head'].yMax],
        'hhea': [f['hhea'].ascent, f['hhea'].descent, f['hhea'].lineGap],
        'OS/2': [getattr(f['OS/2'], k, None) for k in ('usWeightClass', 'usWidthClass', 'fsType', 'sTypoAscender',
                                                 'sTypoDescender', 'sTypoLineGap', 'usWinAscent', 'usWinDescent',
                                                 'sxHeight', 'sCapHeight')] if 'OS/2' in f else [],
    }
    return r


if __name__ == '__main__':
    r = facts(sys.argv[1])
    if len(sys.argv) > 2:
        r = r[sys.argv[2]]
    json.dump(r, sys.stdout, sort_keys=True)
