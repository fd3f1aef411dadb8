#!/usr/bin/python3
"""Display names of OpenType script, language-system and feature tags.

  ot_tag_names.py extract    rewrites data/opentype/tag_names.tsv
  ot_tag_names.py generate   rewrites tessaron/opentype/TagNamesTable.inc from that file

The names come from the layout tag registry that lcdf-typetools carries: `extract` builds a small
font whose GSUB declares every tag below (fontTools) and reads the names back with `otfinfo -s` and
`otfinfo -f`.  The rows, their order and repeats are ours; a few names are kept as the program has
always shown them (NAME_OVERRIDES).  That registry copy predates many language tags: a
three-letter language tag it lacks takes the ISO 639-3 name of the same code (iso-codes), the way
the registry itself names most of its newer tags; any other unknown tag keeps its tag as name.

The TSV holds "kind<TAB>tag<TAB>name" rows, kind 1 script, 2 language system, 3 feature, tags
padded to four characters."""
import os, subprocess, sys, tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
TSV = os.path.join(ROOT, 'data', 'opentype', 'tag_names.tsv')
INC = os.path.join(ROOT, 'tessaron', 'opentype', 'TagNamesTable.inc')

SCRIPTS = """
arab armn avst bali bamu batk beng bng2 bopo brai brah bugi buhd byzm cans cari cakm cham cher
hani copt cprt cyrl DFLT dsrt deva dev2 egyp ethi geor glag goth grek gujr gjr2 guru gur2 hang
jamo hano hebr kana armi phli prti java kthi knda knd2 kana kali khar khmr lao latn lepc limb linb
lisu lyci lydi mlym mlm2 mand math mtei merc mero mong musc mymr mym2 talu nko ogam olck ital xpeo
sarb orkh orya ory2 osma phag phnx rjng runr samr saur shrd shaw sinh sora xsux sund sylo syrc
tglg tagb tale lana tavt takr taml tml2 telu tel2 thaa thai tibt tfng ugar vai yi
""".split()

LANGUAGES = """
dflt ABA ABK ACH ACR ADY AFK AFR AGW AIO AKA ALS ALT AMH ANG APPH ARA ARG ARI ARK ASM AST ATH AVR
AWA AYM AZB AZE BAD BAD0 BAG BAL BAN BAR BAU BBC BBR BCH BCR BDY BEL BEM BEN BGC BGQ BGR BHI BHO
BIK BIL BIS BJJ BKF BLI BLK BLN BLT BMB BML BOS BPY BRE BRH BRI BRM BRX BSH BSK BTI BTS BUG BYV
CAK CAT CBK CCHN CEB CHE CHG CHH CHI CHK CHK0 CHO CHP CHR CHA CHU CHY CGG CJA CJM CMR COP COR COS
CPP CRE CRR CRT CSB CSL CSY CTG CUK DAN DAR DAX DCR DEU DGO DGR DHG DHV DIQ DIV DJR DJR0 DNG DNJ
DNK DRI DUJ DUN DZN EBI ECR EDO EFI ELL EMK ENG ERZ ESP ESU ETI EUQ EVK EVN EWE FAN FAN0 FAR FAT
FIN FJI FLE FMP FNE FON FOS FRA FRC FRI FRL FRP FTA FUL FUV GAD GAE GAG GAL GAR GAW GEZ GIH GIL
GIL0 GKP GLK GMZ GNN GOG GON GRN GRO GUA GUC GUF GUJ GUZ HAI HAL HAR HAU HAW HAY HAZ HBN HER HIL
HIN HMA HMN HMO HND HO HRI HRV HUN HYE HYE0 IBA IBB IBO IJO IDO ILE ILO INA IND ING INU IPK IPPH
IRI IRT ISL ISM ITA IWR JAM JAN JAV JBO JCT JII JUD JUL KAB KAB0 KAC KAL KAN KAR KAT KAZ KDE KEA
KEB KEK KGE KHA KHK KHM KHS KHT KHV KHW KIK KIR KIS KIU KJD KJP KJZ KKN KLM KMB KMN KMO KMS KMZ
KNR KOD KOH KOK KON KOM KON0 KOP KOR KOS KOZ KPL KRI KRK KRL KRM KRN KRT KSH KSH0 KSI KSM KSW KUA
KUI KUL KUM KUR KUU KUY KYK KYU LAD LAH LAK LAM LAO LAT LAZ LCR LDK LEZ LIJ LIM LIN LIS LJP LKI
LMA LMB LMO LMW LOM LRC LSB LSM LTH LTZ LUA LUB LUG LUH LUO LVI MAD MAG MAH MAJ MAK MAL MAM MAN
MAP MAR MAW MBN MBO MCH MCR MDE MDR MEN MER MFA MFE MIN MIZ MKD MKR MKW MLE MLG MLN MLR MLY MND
MNG MNI MNK MNX MOH MOK MOL MON MOR MOS MRI MTH MTS MUN MUS MWL MWW MYN MZN NAG NAH NAN NAP NAS
NAU NAV NCR NDB NDC NDG NDS NEP NEW NGA NGR NHC NIS NIU NKL NKO NLD NOE NOG NOR NOV NSM NSO NTA
NTO NYM NYN NZA OCI OCR OJB ORI ORO OSS PAA PAG PAL PAM PAN PAP PAP0 PAS PAU PCC PCD PDC PGR PHK
PIH PIL PLG PLK PMS PNB POH PON PRO PTG PWO QIN QUC QUH QUZ QVI QWH RAJ RAR RBU RCR REJ RIA RIF
RIT RKW RMS RMY ROM ROY RSY RTM RUA RUN RUP RUS SAD SAN SAS SAT SAY SCN SCO SEK SEL SGA SGO SGS
SHI SHN SIB SID SIG SKS SKY SCS SLA SLV SML SMO SNA SNA0 SND SNH SNK SOG SOP SOT SQI SRB SRD SRK
SRR SSL SSM STQ SUK SUN SUR SVA SVE SWA SWK SWZ SXT SXU SYL SYR SYRE SYRJ SYRN SZL TAB TAJ TAM TAT
TCR TDD TEL TET TGL TGN TGR TGY THA THT TIB TIV TKM TMH TMN TNA TNE TNG TOD TOD0 TPI TRK TSG TSJ
TUA TUM TUL TRK TUV TVL TWI TYZ TZM TZO UDM UKR UMB URD USB UYG UZB VEC VEN VIT VOL VRO WA WAG WAR
WCR WEL WLN WLF WTM XBD XKF XHS XJB XOG XPE YAK YAO YAP YBA YCR YIC YIM ZEA ZGH ZHA ZHH ZHP ZHS
ZHT ZND ZUL ZZA
""".split()

FEATURES = """
aalt abvf abvm abvs afrc akhn blwf blwm blws calt case ccmp cfar cjct clig cpct cpsp cswh curs
c2pc c2sc dist dlig dnom dtls expt falt fin2 fin3 fina flac frac fwid half haln halt hist hkna
hlig hngl hojo hwid init isol ital jalt jp78 jp83 jp90 jp04 kern lfbd liga ljmo lnum locl ltra
ltrm mark med2 medi mgrk mkmk mset nalt nlck nukt numr onum opbd ordn ornm palt pcap pkna pnum
pref pres pstf psts pwid qwid rand rclt rlig rkrf rphf rtbd rtla rtlm ruby rvrn salt sinf size
smcp smpl ss01 to ss20 ssty stch subs sups swsh titl tjmo tnam tnum trad twid unic valt vatu vert
vhal vjmo vkna vkrn vpal vrt2 vrtr zero
""".split()

FEATURES = [f for t in FEATURES for f in ([t] if t not in ('to', 'ss20') else [])]
_ss = FEATURES.index('ss01')
FEATURES[_ss:_ss + 1] = ['ss%02d' % i for i in range(1, 21)]

# Names the program keeps regardless of the registry's current wording.  Keys: (kind, tag); a
# list gives the names of repeated rows in order.
NAME_OVERRIDES = {
    (1, 'DFLT'): ['Default'],
    (1, 'hani'): ['CJK Ideographic'],
    (1, 'kana'): ['Hiragana', 'Katakana'],
    (1, 'egyp'): ['Egyptian heiroglyphs'],
    (2, 'dflt'): ['default'],
    (3, 'size'): ['Optical size'],
    (3, 'ccmp'): ['Glyph Composition / Decomposition'],
}
for _i in range(1, 21):
    NAME_OVERRIDES[(3, 'ss%02d' % _i)] = ['Stylistic Set %d' % _i]

# Version-2 Indic script tags are named after their first version: "Bengali v.2".
INDIC_V2 = {'bng2': 'beng', 'dev2': 'deva', 'gjr2': 'gujr', 'gur2': 'guru', 'knd2': 'knda',
            'mlm2': 'mlym', 'mym2': 'mymr', 'ory2': 'orya', 'tml2': 'taml', 'tel2': 'telu'}


def pad(tag):
    return (tag + '    ')[:4]


def fea_tag(tag):
    return tag.strip()


def build_probe_font(path):
    from fontTools.fontBuilder import FontBuilder
    from fontTools.feaLib.builder import addOpenTypeFeaturesFromString
    fb = FontBuilder(1000, isTTF=True)
    glyphs = ['.notdef', 'a', 'b']
    fb.setupGlyphOrder(glyphs)
    fb.setupCharacterMap({ord('a'): 'a', ord('b'): 'b'})
    from fontTools.pens.ttGlyphPen import TTGlyphPen
    fb.setupGlyf({g: TTGlyphPen(None).glyph() for g in glyphs})
    fb.setupHorizontalMetrics({g: (500, 0) for g in glyphs})
    fb.setupHorizontalHeader()
    fb.setupOS2()
    fb.setupPost()
    fb.setupNameTable({'familyName': 'Probe', 'styleName': 'Regular'})
    lines = ['languagesystem DFLT dflt;']
    # Every script once, every language under latn: otfinfo names "latn.XXX" as "Latin/<name>".
    for s in dict.fromkeys(SCRIPTS):
        if s != 'DFLT':
            lines.append('languagesystem %s dflt;' % fea_tag(s))
    for l in dict.fromkeys(LANGUAGES):
        if l != 'dflt':
            lines.append('languagesystem latn %s;' % fea_tag(l))
    for f in FEATURES:
        if f == 'size':
            lines.append('feature size { parameters 10 0; } size;')
        else:
            lines.append('feature %s { sub a by b; } %s;' % (f, f))
    addOpenTypeFeaturesFromString(fb.font, '\n'.join(lines))
    fb.save(path)


def otfinfo(option, path):
    out = subprocess.run(['otfinfo', option, path], check=True, capture_output=True, text=True).stdout
    names = {}
    for line in out.splitlines():
        key, _, name = line.partition('\t')
        names[key.strip()] = name.strip()
    return names


def iso639_3_names():
    import json
    path = '/usr/share/iso-codes/json/iso_639-3.json'
    if not os.path.exists(path):
        return {}
    return {e['alpha_3']: e['name'] for e in json.load(open(path, encoding='utf-8'))['639-3']}


def extract():
    with tempfile.TemporaryDirectory() as d:
        font = os.path.join(d, 'probe.ttf')
        build_probe_font(font)
        scripts = otfinfo('-s', font)
        features = otfinfo('-f', font)
    iso = iso639_3_names()
    rows, seen, unknown = [], {}, []

    def name_of(kind, tag, found):
        key = (kind, tag)
        n = seen.get(key, 0)
        seen[key] = n + 1
        if key in NAME_OVERRIDES:
            names = NAME_OVERRIDES[key]
            return names[min(n, len(names) - 1)]
        if found and '<unknown' not in found:
            return found
        unknown.append(tag)
        return tag

    for s in SCRIPTS:
        if s in INDIC_V2:
            found = scripts.get(INDIC_V2[s], '') + ' v.2'
        else:
            found = scripts.get(s, '')
        rows.append((1, pad(s), name_of(1, s, found)))
    for l in LANGUAGES:
        found = scripts.get('latn.' + l, '')
        if found.startswith('Latin/'):
            found = found[len('Latin/'):]
        if (not found or '<unknown' in found) and len(l) == 3:
            found = iso.get(l.lower(), '')
        rows.append((2, pad(l), name_of(2, l, found)))
    for f in FEATURES:
        rows.append((3, pad(f), name_of(3, f, features.get(f, ''))))
    with open(TSV, 'w', encoding='utf-8') as out:
        for kind, tag, name in rows:
            out.write('%d\t%s\t%s\n' % (kind, tag, name))
    if unknown:
        print('no registry name for:', ' '.join(unknown), file=sys.stderr)


def c_string(s):
    return '"' + s.replace('\\', '\\\\').replace('"', '\\"') + '"'


def generate():
    rows = [l.rstrip('\n').split('\t') for l in open(TSV, encoding='utf-8') if l.strip()]
    arrays = {'1': 'scriptTagNames', '2': 'languageTagNames', '3': 'featureTagNames'}
    with open(INC, 'w', encoding='utf-8') as out:
        out.write('// Generated by tools/ot_tag_names.py from data/opentype/tag_names.tsv; do not edit.\n')
        for kind, array in arrays.items():
            sel = [r for r in rows if r[0] == kind]
            out.write('\nconst char* const %s[%d][2] = {\n' % (array, len(sel)))
            for _, tag, name in sel:
                out.write('    {%s, %s},\n' % (c_string(tag), c_string(name)))
            out.write('};\n')


if __name__ == '__main__':
    if len(sys.argv) != 2 or sys.argv[1] not in ('extract', 'generate'):
        sys.exit(__doc__)
    extract() if sys.argv[1] == 'extract' else generate()
