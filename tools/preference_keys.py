#!/usr/bin/python3
"""Preference keys: transcribes the published key tables into data/model/preference_keys.tsv and
generates the store's members, getters, setters, init, load, save and key table from that file.

  preference_keys.py transcribe <document.md>   rewrites data/model/preference_keys.tsv
  preference_keys.py generate                    rewrites the two generated files in model/preferences
  preference_keys.py check                       exit status 1 when a generated file is out of date

The TSV holds one key a line, in table order, with the columns of HEADER.  Defaults and static
initial values are C++ expressions evaluated inside ovPreferences; "-" means none.  Write rules:
stored, always (stored without comparing), asked (stored when the save argument is true), none
(no one-key setter), readonly (read by load, never written).  "hand" names what ovpreferences.cpp
writes by hand for that key (setter, load, save); the generated code leaves those out."""
import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
TSV = os.path.join(ROOT, 'data', 'model', 'preference_keys.tsv')
HDR = os.path.join(ROOT, 'model', 'preferences', 'ovpreferences_keys.inc')
SRC = os.path.join(ROOT, 'model', 'preferences', 'ovpreferenceskeys.cpp')

HEADER = ['key', 'member', 'type', 'default', 'static', 'getter', 'setter', 'rule', 'load', 'save',
          'init', 'loadfix', 'setfix', 'hand']

# Defaults that the tables give in words, as the expressions that compute them.
WORDED_DEFAULTS = {
    'user data folder, see below': 'userDataFolder()',
    'the desktop folder': 'desktopFolder()',
    'text of "data/groups.txt" in the resources folder': 'resourceText(QStringLiteral("/data/groups.txt"), _groupsContent)',
    'text of "pairs_list.txt" in the resources folder': 'pairsListText()',
    'path of "standard.nam" in the resources folder': 'resourcesFolder() + QStringLiteral("/standard.nam")',
    'the 27 built-in sample texts (see below)': '_defaultTexts',
    'the 40 table tags listed below': 'defaultExcludeTables()',
    '19 lines, see below': 'defaultTthSamples()',
    '17 lines, see below': 'defaultMetricsSamples()',
    'four lines, see below': 'defaultNewTextBlock()',
    'description of the font "Menlo"': 'QFont(_fontMonospacedDefault).toString()',
    'default font': 'QFont()',
    'empty': 'QString()',
    'address of a public time-stamping service (left to the implementer)':
        'QStringLiteral("http://timestamp.digicert.com")',
}

# Getters whose plain name belongs to a derived value of the store.
GETTER_NAMES = {
    '_editorRoundCoordinates': 'editorRoundCoordinatesValue',
    '_fontTemplate': '-',
    '_scrutelTests': '-',
}

# Keys whose setter, load or save steps are written by hand, with the reason in ovpreferences.cpp.
HAND = {
    'scrutel.tests_titles': 'setter,load,save',
    'scrutel.tests': 'load',
    'dsig.password': 'setter,load,save',
    'font.template': 'setter',
}

# Defaults that the tables give as numbers but that follow another record's defaults.
COMPUTED = {
    # The TrueType autohinter's six switches, with the two PostScript autohinting bits on.
    'tth.hinting_flag': ('ts::Options::TTAutohint().flag() | 0x300u', 'ts::Options::TTAutohint().flag() | 0x30u'),
}

TYPES = {'bool', 'int', 'uint', 'double', 'colour', 'point', 'string', 'font', 'string list',
         'list of int'}
TYPE_NAMES = {'colour': 'color', 'string list': 'stringlist', 'list of int': 'intlist'}


def cxx_string(text):
    return 'QStringLiteral("%s")' % text.replace('\\', '\\\\').replace('"', '\\"')


def default_expr(kind, text):
    text = text.strip()
    if text in WORDED_DEFAULTS:
        return WORDED_DEFAULTS[text]
    if kind == 'bool':
        assert text in ('true', 'false'), text
        return text
    if kind in ('int', 'uint'):
        m = re.match(r'^(-?(?:0x[0-9a-f]+|\d+))', text)
        assert m, text
        return m.group(1) + ('u' if kind == 'uint' else '')
    if kind == 'double':
        m = re.match(r'^(\d+)/(\d+)$', text)
        if m:
            return '%s.0 / %s.0' % m.groups()
        assert re.match(r'^-?\d+(\.\d+)?$', text), text
        return text if '.' in text else text + '.0'
    if kind == 'color':
        m = re.match(r'^#([0-9a-f]{2})([0-9a-f]{2})([0-9a-f]{2})(?:, alpha (\d+))?', text)
        assert m, text
        args = ['0x' + m.group(i) for i in (1, 2, 3)]
        if m.group(4):
            args.append(m.group(4))
        return 'QColor(%s)' % ', '.join(args)
    if kind == 'point':
        m = re.match(r'^\((-?\d+), (-?\d+)\)$', text)
        assert m, text
        return 'QPointF(%s, %s)' % m.groups()
    if kind == 'string':
        m = re.match(r'^"(.*)"$', text)
        assert m, text
        return cxx_string(m.group(1))
    if kind in ('titles', 'intlist'):
        return '-'
    raise AssertionError('no default for %s %r' % (kind, text))


def transcribe(md_path):
    lines = open(md_path, encoding='utf-8').read().split('\n')
    # The key tables are the seven-column tables whose header starts with "| Key | Member |".
    rows = []
    in_table = False
    for line in lines:
        if line.startswith('| Key | Member | Type | Default | Setter | Write |'):
            in_table = True
            continue
        if in_table and line.startswith('|---'):
            continue
        if in_table and line.startswith('| "'):
            rows.append(line)
            continue
        in_table = False
    out = []
    for line in rows:
        cells = [c for c in line.strip().strip('|').split('|')]
        cells = [c.strip() for c in cells]
        key = re.match(r'^"(.*)"$', line.split('|')[1].strip(' ')).group(1) if False else None
        # Keys keep their blanks: take the text between the quotes of the raw first cell.
        raw = line.split('|')[1]
        key = raw[raw.index('"') + 1:raw.rindex('"')]
        member = cells[1].strip('`')
        kind = cells[2]
        assert kind in TYPES, (key, kind)
        kind = TYPE_NAMES.get(kind, kind)
        write = cells[5]
        notes = cells[6] if len(cells) > 6 else ''
        if key == 'scrutel.tests_titles':
            kind = 'titles'
        default = default_expr(kind, cells[3])
        static = '-'
        m = re.search(r'static initial value(?: before the first init)?: "([^"]*)"', notes) or \
            re.search(r'static initial value "([^"]*)"', notes)
        if m:
            static = cxx_string(m.group(1))
        setter = cells[4].strip('`').replace('ovPreferences::', '') or '-'
        setter = setter.split(' ')[0].strip('`')
        rule = {'stored': 'stored', 'stored always': 'always', 'stored when asked': 'asked',
                'no setter': 'none', 'never written': 'readonly',
                'stored / stored when asked': 'asked'}[write]
        load = 'no' if 'never loaded' in notes else 'yes'
        save = 'no' if ('not written by save()' in notes or rule == 'readonly') else 'yes'
        init = 'no' if 'init does not touch it' in notes else 'yes'
        loadfix = '-'
        m = re.search(r'load replaces exactly (\d+) by (\d+)', notes)
        if m:
            loadfix = 'replace:%s:%s' % m.groups()
        if 'load turns a value ≤ 0 into 1' in notes:
            loadfix = 'atleast1'
        m = re.search(r'bits (0x[0-9a-f]+) are forced on', notes)
        if m:
            loadfix = 'or:' + m.group(1)
        if 'read as an integer, non-zero = true' in notes:
            loadfix = 'nonzero'
        setfix = '-'
        if 'setter stores max(1, value)' in notes:
            setfix = 'atleast:1.0'
        if key in COMPUTED:
            default, static = COMPUTED[key]
        getter = GETTER_NAMES.get(member, member[1:])
        hand = HAND.get(key, '-')
        out.append([key, member, kind, default, static, getter, setter, rule, load, save, init,
                    loadfix, setfix, hand])
    with open(TSV, 'w', encoding='utf-8') as f:
        f.write('# ' + '\t'.join(HEADER) + '\n')
        for r in out:
            f.write('\t'.join(r) + '\n')
    print('%d keys' % len(out))


def read_rows():
    rows = []
    for line in open(TSV, encoding='utf-8'):
        if line.startswith('#') or not line.strip('\n'):
            continue
        p = line.rstrip('\n').split('\t')
        assert len(p) == len(HEADER), p
        rows.append(dict(zip(HEADER, p)))
    return rows


CXX_TYPE = {'bool': 'bool', 'int': 'int', 'uint': 'unsigned', 'double': 'double', 'color': 'QColor',
            'point': 'QPointF', 'string': 'QString', 'font': 'QFont', 'stringlist': 'QStringList'}
BY_VALUE = {'bool', 'int', 'uint', 'double'}
GENERIC = {'bool': 'setBool', 'int': 'setInt', 'uint': 'setUInt', 'double': 'setDouble',
           'color': 'setColor', 'point': 'setPoint', 'string': 'setString', 'font': 'setFont',
           'stringlist': 'setStringList'}
ENUM = {'bool': 'Bool', 'int': 'Int', 'uint': 'UInt', 'double': 'Double', 'color': 'Color',
        'point': 'Point', 'string': 'String', 'font': 'Font', 'stringlist': 'StringList',
        'titles': 'Titles', 'intlist': 'IntList'}
RULE = {'stored': 'Stored', 'always': 'StoredAlways', 'asked': 'StoredWhenAsked', 'none': 'NoSetter',
        'readonly': 'ReadOnly'}


def c_key(key):
    return '"%s"' % key


def param(kind):
    t = CXX_TYPE[kind]
    return t if kind in BY_VALUE else 'const %s&' % t


def generate_text():
    rows = read_rows()
    members = {}
    for r in rows:
        members.setdefault(r['member'], r)
    hdr = ['// Generated by tools/preference_keys.py from data/model/preference_keys.tsv; do not edit.',
           '// Included inside the class ovPreferences: one member, getter and setter per key.']
    src = ['// Generated by tools/preference_keys.py from data/model/preference_keys.tsv; do not edit.',
           '#include "model/preferences/ovpreferences.h"', '', '#include "tessaron/core/Options.h"', '',
           '#include <algorithm>', '']
    # Members, getters and setters.
    for m, r in members.items():
        kind = r['type']
        if kind in ('titles', 'intlist'):
            continue
        t = CXX_TYPE[kind]
        hdr.append('static %s %s;' % (t, m))
        if r['getter'] != '-':
            ret = t if kind in BY_VALUE else 'const %s&' % t
            hdr.append('static %s %s() { return %s; }' % (ret, r['getter'], m))
        static = r['static'] if r['static'] != '-' else r['default']
        if r['static'] == '-' and not re.match(r'^(true|false|-?[0-9][0-9a-fx.u /]*|QColor\(.*|QPointF\(.*|'
                                               r'QStringLiteral\(.*|QString\(\))$', static):
            static = ''  # depends on the environment or the font database: set by init
        src.append('%s ovPreferences::%s%s;' % (t, m, '{' + static + '}' if static else ''))
    src.append('')
    for r in rows:
        kind, rule = r['type'], r['rule']
        if kind in ('titles', 'intlist') or rule in ('none', 'readonly') or 'setter' in r['hand']:
            continue
        name, m = r['setter'], r['member']
        value = 'value'
        pre = ''
        if r['setfix'].startswith('atleast:'):
            pre = '    const %s clamped = std::max<%s>(%s, value);\n' % (CXX_TYPE[kind], CXX_TYPE[kind],
                                                                       r['setfix'].split(':')[1])
            value = 'clamped'
        if rule == 'asked':
            hdr.append('static void %s(%s value, bool save);' % (name, param(kind)))
            body = '%s    if (save)\n        %s(%s, %s, %s);\n    else\n        %s = %s;\n' % (
                pre, GENERIC[kind], c_key(r['key']), m, value, m, value)
            src.append('void ovPreferences::%s(%s value, bool save)\n{\n%s}' % (name, param(kind), body))
        else:
            hdr.append('static void %s(%s value);' % (name, param(kind)))
            call = 'storeAlways' if rule == 'always' else GENERIC[kind]
            src.append('void ovPreferences::%s(%s value)\n{\n%s    %s(%s, %s, %s);\n}' % (
                name, param(kind), pre, call, c_key(r['key']), m, value))
    src.append('')
    # init: every scalar member to its default.
    src.append('void ovPreferences::initKeys()\n{')
    seen = set()
    for r in rows:
        if r['type'] in ('titles', 'intlist') or r['init'] == 'no' or r['member'] in seen:
            continue
        seen.add(r['member'])
        src.append('    %s = %s;' % (r['member'], r['default']))
    src.append('}\n')
    # load: every key that load reads, with the member's current value as the fallback.
    src.append('void ovPreferences::loadKeys(const QSettings& s)\n{')
    for r in rows:
        if r['type'] in ('titles', 'intlist') or r['load'] == 'no' or 'load' in r['hand']:
            continue
        m, fix = r['member'], r['loadfix']
        if fix == 'nonzero':
            src.append('    readNonZero(s, %s, %s);' % (c_key(r['key']), m))
            continue
        src.append('    readValue(s, %s, %s);' % (c_key(r['key']), m))
        if fix.startswith('replace:'):
            _, a, b = fix.split(':')
            src.append('    if (%s == %s)\n        %s = %s;' % (m, a, m, b))
        elif fix == 'atleast1':
            src.append('    if (%s <= 0)\n        %s = 1;' % (m, m))
        elif fix.startswith('or:'):
            src.append('    %s |= %su;' % (m, fix[3:]))
        else:
            assert fix == '-', fix
    src.append('}\n')
    src.append('void ovPreferences::saveKeys(QSettings& s)\n{')
    for r in rows:
        if r['type'] in ('titles', 'intlist') or r['save'] == 'no' or 'save' in r['hand']:
            continue
        src.append('    writeValue(s, %s, %s);' % (c_key(r['key']), r['member']))
    src.append('}\n')
    # The key table.
    src.append('const std::vector<ovPreferenceKey>& ovPreferences::keyTable()\n{')
    src.append('    static const std::vector<ovPreferenceKey> rows = {')
    for r in rows:
        kind, rule = r['type'], r['rule']
        value = '&_scrutelTests' if kind in ('titles', 'intlist') else '&' + r['member']
        if kind in ('titles', 'intlist') or rule in ('none', 'readonly') or r['setter'] == '-':
            thunk = 'nullptr'
        elif kind == 'titles':
            thunk = 'nullptr'
        else:
            t = CXX_TYPE[kind]
            if rule == 'asked':
                thunk = '[](const QVariant& v, bool save) { %s(qvariant_cast<%s>(v), save); }' % (r['setter'], t)
            else:
                thunk = '[](const QVariant& v, bool) { %s(qvariant_cast<%s>(v)); }' % (r['setter'], t)
        src.append('        {%s, "%s", ovPreferenceKey::%s, ovPreferenceKey::%s, %s, %s, %s, %s,\n         %s},' % (
            c_key(r['key']), r['member'], ENUM[kind], RULE[rule], 'true' if r['load'] == 'yes' else 'false',
            'true' if r['save'] == 'yes' else 'false', 'true' if r['init'] == 'yes' else 'false', value, thunk))
    src.append('    };\n    return rows;\n}')
    return '\n'.join(hdr) + '\n', '\n'.join(src) + '\n'


def generate(check=False):
    hdr, src = generate_text()
    stale = []
    for path, text in ((HDR, hdr), (SRC, src)):
        old = open(path, encoding='utf-8').read() if os.path.exists(path) else None
        if old != text:
            stale.append(path)
            if not check:
                open(path, 'w', encoding='utf-8').write(text)
    if check and stale:
        print('out of date: ' + ', '.join(stale))
        sys.exit(1)


if __name__ == '__main__':
    if len(sys.argv) >= 3 and sys.argv[1] == 'transcribe':
        transcribe(sys.argv[2])
    elif len(sys.argv) == 2 and sys.argv[1] == 'generate':
        generate()
    elif len(sys.argv) == 2 and sys.argv[1] == 'check':
        generate(check=True)
    else:
        sys.exit(__doc__)
