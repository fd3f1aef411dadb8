#!/usr/bin/python3
"""Signal catalogue of the change-notification hub.

  hub_signals.py transcribe <document.md>   rewrites data/canvas/hub_signals.tsv from the catalogue
  hub_signals.py generate                    rewrites the generated block of canvas/ovitems.h

The TSV holds one signal a line, in declaration order: group, then the signature as declared
(parameter names kept)."""
import os, re, sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
TSV = os.path.join(ROOT, 'data', 'canvas', 'hub_signals.tsv')
HDR = os.path.join(ROOT, 'canvas', 'ovitems.h')
BEGIN, END = '    // BEGIN GENERATED SIGNALS', '    // END GENERATED SIGNALS'
BY_VALUE = {'int', 'uint', 'bool', 'double', 'ulong', 'objId', 'uint32_t', 'qint64', 'unsigned', 'float'}

def split_args(s):
    out, depth, cur = [], 0, ''
    for ch in s:
        if ch == '<':
            depth += 1
        elif ch == '>':
            depth -= 1
        if ch == ',' and depth == 0:
            out.append(cur.strip()); cur = ''
        else:
            cur += ch
    if cur.strip():
        out.append(cur.strip())
    return out

def transcribe(md):
    text = open(md, encoding='utf-8').read()
    # The catalogue is the one list headed "Signals, by theme" in the document.
    part = text[text.index('Signals, by theme'):]
    part = part[:part.index('**Edge cases')]
    rows = []
    for line in part.split('\n'):
        m = re.match(r'- (.+?) \((\d+)\): (.*)$', line)
        if not m:
            continue
        group, count = m.group(1), int(m.group(2))
        sigs = re.findall(r'`([^`]+)`', m.group(3))
        assert len(sigs) == count, (group, len(sigs), count)
        rows += [(group, s) for s in sigs]
    with open(TSV, 'w') as f:
        f.write('# group\tsignature (declaration order)\n')
        for g, s in rows:
            f.write('%s\t%s\n' % (g, s))
    print(len(rows), 'signals')

def param(p):
    """Declared parameter and its type as Qt normalises it."""
    m = re.match(r'^(.*?[\w>*&\s])\s*\b(\w+)$', p)
    t, name = p, ''
    if m and not p.endswith(('*', '&', '>')) and ' ' in p:
        base = m.group(1).strip()
        if base not in ('const', 'unsigned'):
            t, name = base, m.group(2)
    norm = t.replace(' >', '>').strip()
    if t.endswith('*') or t.endswith('&') or t in BY_VALUE:
        decl = t
    else:
        decl = 'const %s&' % t
    return decl + (' ' + name if name else ''), norm

def rows():
    out = []
    for l in open(TSV, encoding='utf-8'):
        if l.startswith('#') or not l.strip():
            continue
        g, s = l.rstrip('\n').split('\t')
        out.append((g, s))
    return out

def generate():
    lines = [BEGIN + ' (tools/hub_signals.py from data/canvas/hub_signals.tsv; do not edit)']
    group = None
    for g, s in rows():
        if g != group:
            lines.append('    // %s' % g)
            group = g
        name, args = re.match(r'^(\w+)\((.*)\)$', s).groups()
        decl = ', '.join(param(a)[0] for a in split_args(args))
        lines.append('    void %s(%s);' % (name, decl))
    lines.append(END)
    h = open(HDR).read()
    a, b = h.index(BEGIN), h.index(END) + len(END)
    h = h[:a] + '\n'.join(lines) + h[b:]
    open(HDR, 'w').write(h)

if __name__ == '__main__':
    if len(sys.argv) == 3 and sys.argv[1] == 'transcribe':
        transcribe(sys.argv[2])
    elif len(sys.argv) == 2 and sys.argv[1] == 'generate':
        generate()
    else:
        sys.exit(__doc__)
