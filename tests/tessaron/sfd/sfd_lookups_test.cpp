// Lookup declarations of an SFD header: lookups, class kerning, mark classes, contextual rule sets,
// Apple state machines and features, groups; and the script of a glyph.
#include "sfd_test_support.h"

#include "tessaron/sfd/ScriptFromUnicode.h"
#include "tessaron/sfd/SfdLookups.h"

#include <gtest/gtest.h>

#include <iterator>
#include <map>
#include <sstream>

using namespace fontforge_sfd;

namespace {

// Keeps the parser and the font of one parse together, so a test can check the reader's messages
// as well as the font. The tests compare addresses inside the font, such as a subtable's pointer
// to its lookup, so the font must stay in place while they run.
struct Read {
    SfdParserImpl reader;
    SplineFont font;

    explicit Read(const std::string& header, const std::string& version = "3.2")
    {
        // The header is pasted straight before BeginChars, so it has to end in a newline or its
        // last line would swallow that keyword. The glyph section is empty because only
        // declarations are under test. The version is a parameter because the old-format rule test
        // needs 1.0.
        reader.setInput("SplineFontDB: " + version + "\nFontName: L\n" + header +
                        "BeginChars: 0 0\nEndChars\nEndSplineFont\n");
        reader.SFDRead(font);
    }
};

// Packs four characters with the first in the highest byte, so "latn" becomes 0x6C61746E. The
// casts to uint8_t keep a char above 0x7F from sign-extending over the other bytes. Four
// characters are read unconditionally, so shorter tags must be padded with blanks, as in "ROM ".
uint32_t tag(const char* t)
{
    return uint32_t(uint8_t(t[0])) << 24 | uint32_t(uint8_t(t[1])) << 16 | uint32_t(uint8_t(t[2])) << 8 |
           uint32_t(uint8_t(t[3]));
}

// Undoes tag(). The result has four characters even when the last ones are blanks, so expected
// texts must keep their padding, as "yi  " does.
std::string tagText(uint32_t t)
{
    return {char(t >> 24), char(t >> 16), char(t >> 8), char(t)};
}

} // namespace

TEST(SfdLookups, SubtablesFeaturesScriptsAndLanguages)
{
    // The type number picks the list: 1 and 4 go to gsub_lookups, 258 and 260 to gpos_lookups,
    // each in order of declaration. The closing FullName is a sentinel: it arrives intact only if
    // the lookup parser stops exactly where its own line ends.
    Read r("Lookup: 1 0 0 \"single\" { \"plain\" \"small\" (\"sc\") } ['smcp' ('latn' <'dflt' > ) ]\n"
           "Lookup: 258 0 0 \"pairs\" { \"kern1\" (1) [150,20,5] } ['kern' ('DFLT' <'dflt' > 'latn' <'dflt' 'DEU ' 'TRK ' 'ROM ' 'MOL ' > ) ]\n"
           "Lookup: 4 9 1 \"ligatures\" { \"liga1\" } ['liga' ('latn' <'dflt' > ) <1 2> ('latn' <'dflt' > ) ]\n"
           "Lookup: 260 0 0 \"marks\" { \"mark1\" } [ ]\n"
           "FullName: After\n");
    EXPECT_EQ(r.reader.messages().size(), 0u);
    ASSERT_EQ(r.font.gsub_lookups.size(), 2u);
    ASSERT_EQ(r.font.gpos_lookups.size(), 2u);
    EXPECT_EQ(r.font.full_name, "After");
    const OTLookup& single = r.font.gsub_lookups.front();
    EXPECT_EQ(single.lookup_name, "single");
    ASSERT_EQ(single.subtables.size(), 2u);
    EXPECT_EQ(single.subtables.back().suffix, "sc");
    EXPECT_TRUE(single.subtables.back().per_glyph);
    // The back pointer must hold the address of the lookup stored in the font. A lookup copied or
    // moved after its subtables were linked would fail here.
    EXPECT_EQ(single.subtables.back().lookup, &single);
    const OTLookup& liga = r.font.gsub_lookups.back();
    // From "4 9 1": the type, then the flags, then the option that lookup_option holds.
    EXPECT_EQ(liga.lookup_flags, 9);
    EXPECT_TRUE(liga.lookup_option);
    ASSERT_EQ(liga.features.size(), 2u);
    EXPECT_TRUE(liga.features.back().is_mac);
    // An Apple feature written <1 2> is packed into one number, the feature in the upper 16 bits
    // and the setting in the lower: 0x00010002. The is_mac flag is what tells such a value from a
    // four-letter tag.
    EXPECT_EQ(liga.features.back().feature_tag, (1u << 16) | 2u);

    const OTLookup& pairs = r.font.gpos_lookups.front();
    const lookup_subtable& kern = pairs.subtables.front();
    // The (1) after the subtable name sets vertical kerning. In [150,20,5] the first two numbers
    // are the kerning values and the third is a bit set: 5 is 4 + 1, so flags 1 and 4 are on and
    // flag 2 is off.
    EXPECT_TRUE(kern.vertical_kerning);
    EXPECT_EQ(kern.kerning_value_1, 150);
    EXPECT_EQ(kern.kerning_value_2, 20);
    EXPECT_TRUE(kern.kerning_flag_1);
    EXPECT_FALSE(kern.kerning_flag_2);
    EXPECT_TRUE(kern.kerning_flag_4);
    ASSERT_EQ(pairs.features.size(), 1u);
    ASSERT_EQ(pairs.features.front().scripts.size(), 2u);
    const scriptlanglist& latn = pairs.features.front().scripts.back();
    EXPECT_EQ(latn.script, tag("latn"));
    // lang_count covers all five languages, but langs holds the first four (dflt, DEU, TRK, ROM)
    // and the fifth spills into more_langs. Code that indexes langs up to lang_count would run
    // past it; the lang(k) accessor used further down reaches both parts.
    EXPECT_EQ(latn.lang_count, 5);
    EXPECT_EQ(latn.langs[3], tag("ROM "));
    EXPECT_EQ(latn.more_langs, (std::vector<uint32_t>{tag("MOL ")}));
    // The text after "mark1" says nothing about anchors, so the flag has to come from the lookup,
    // whose type is 260.
    EXPECT_TRUE(r.font.gpos_lookups.back().subtables.front().uses_anchor_classes);
    EXPECT_TRUE(r.font.gpos_lookups.back().features.empty());

    // The search returns the stored subtable itself and looks through the positioning lookups too.
    // Names are compared with case, and an empty name finds nothing rather than the first
    // subtable.
    EXPECT_EQ(SFFindLookupSubtable(&r.font, "kern1"), &kern);
    EXPECT_EQ(SFFindLookupSubtable(&r.font, "Kern1"), nullptr);
    EXPECT_EQ(SFFindLookupSubtable(&r.font, ""), nullptr);
    EXPECT_EQ(SFFindLookup(&r.font, "marks"), &r.font.gpos_lookups.back());
}

TEST(SfdLookups, KerningClassesOfEveryFormat)
{
    // In KernClass2 each count includes class 0, which is not written, so "3 3" is followed by two
    // first and two second classes. The number before a class is its length in characters: "3
    // B\nC" spans a line break, so reading by lines would lose its end. KernClass3 adds flags and
    // names, and the + in "2+" says that class 0 of that side is written out.
    Read r("Lookup: 258 0 0 \"k\" { \"c2\" \"c3\" \"taken\" } ['kern' ('latn' <'dflt' > ) ]\n"
           "KernClass2: 3 3 \"c2\"\n 1 A\n 3 B\nC\n 1 a\n 1 b\n"
           " 0 {} 0 {} 0 {} 0 {} -50 {} -60 {} 0 {} -70 {} 5 {8-9 1,2}\n"
           "KernClass3: 2+ 2 \"c3\"\n 0 \"First0\" \"X Y\"\n 1 \"Up\" \"Z\"\n 4 \"Down\" \"z\"\n"
           " 0 0 {} 1 0 {} 0 0 {} 2 -30 {}\n"
           "KernClass2: 2 2 \"missing\"\n 1 A\n 1 a\n 0 {} 0 {} 0 {} -5 {}\n"
           "VKernClass: 2 2 0 0\n 1 A\n 1 a\n 0 {} 0 {} 0 {} -9 {}\n"
           "FullName: After\n");
    EXPECT_EQ(r.font.full_name, "After");
    // Three horizontal tables are read but two are kept, since no lookup declares the subtable
    // "missing".
    ASSERT_EQ(r.font.kern_classes.size(), 2u);
    const KernClassElem& k2 = r.font.kern_classes.front();
    EXPECT_EQ(k2.firsts, (std::vector<std::string>{"", "A", "B\nC"}));
    EXPECT_EQ(k2.seconds, (std::vector<std::string>{"", "a", "b"}));
    // Offsets are stored row by row, at first * 3 + second. Class "A" is row 1, so its pairs with
    // "a" and "b" are entries 4 and 5, -50 and -60. Row 0 and column 0 belong to the implied class
    // 0 and stay zero here.
    EXPECT_EQ(k2.offsets, (std::vector<int16_t>{0, 0, 0, 0, -50, -60, 0, -70, 5}));
    // adjusts runs parallel to offsets, so entry 8 is the device table of the pair whose offset is
    // 5. {8-9 1,2} covers sizes 8 and 9 with one correction each.
    EXPECT_EQ(k2.adjusts[8].first_ppem, 8);
    EXPECT_EQ(k2.adjusts[8].corrections, (std::vector<int8_t>{1, 2}));
    ASSERT_NE(k2.subtable, nullptr);
    // The link goes both ways and must point at the element in the font's container, because later
    // code reaches the class table from the subtable.
    EXPECT_EQ(k2.subtable->kern_class, &k2);
    const KernClassElem& k3 = r.font.kern_classes.back();
    // With "2+" both first classes come from the text and no empty class is put in front. The
    // second side has a plain 2, so its class 0 is implied, and its flag is filled in as 0 before
    // the 4 of "Down".
    EXPECT_EQ(k3.firsts, (std::vector<std::string>{"X Y", "Z"}));
    EXPECT_EQ(k3.first_names, (std::vector<std::string>{"First0", "Up"}));
    EXPECT_EQ(k3.second_flags, (std::vector<int32_t>{0, 4}));
    // Each KernClass3 entry is a flag, an offset and a device table, so flags and offsets must be
    // split into parallel arrays: the last entry "2 -30 {}" gives flag 2 and offset -30.
    EXPECT_EQ(k3.offset_flags, (std::vector<int32_t>{0, 1, 0, 2}));
    EXPECT_EQ(k3.offsets, (std::vector<int16_t>{0, 0, 0, -30}));
    // A table without its subtable is read to its end and dropped, but the old format needs none.
    ASSERT_EQ(r.font.vkern_classes.size(), 1u);
    EXPECT_EQ(r.font.vkern_classes.front().offsets.back(), -9);
}

TEST(SfdLookups, MarkClassesSetsAndGroups)
{
    // The count of MarkAttachClasses includes an implied class 0, so 3 is followed by two classes.
    // MarkAttachSets has no such class: 1 means one set. Each number is the length of the glyph
    // list, 9 for "cedilla x", blank included.
    Read r("MarkAttachClasses: 3\n\"top\" 5 grave\n\"bottom\" 9 cedilla x\n"
           "MarkAttachSets: 1\n\"set\" 5 acute\n"
           "Group: \"O\" \"O Q\"\nGroupKern: \"O\" \"A\" -20\n"
           "FullName: After\n");
    EXPECT_EQ(r.font.mark_class_count, 3);
    EXPECT_EQ(r.font.mark_classes, (std::vector<std::string>{"", "grave", "cedilla x"}));
    EXPECT_EQ(r.font.mark_class_names[2], "bottom");
    EXPECT_EQ(r.font.mark_sets, (std::vector<std::string>{"acute"}));
    ASSERT_EQ(r.font.groups.size(), 1u);
    EXPECT_EQ(r.font.groups.front().glyphs, "O Q");
    ASSERT_EQ(r.font.group_kerns.size(), 1u);
    EXPECT_EQ(r.font.group_kerns.front().offset, -20);
    EXPECT_EQ(r.font.full_name, "After");
    // A count of 1 is the implied class alone, with no class lines after it. A reader that still
    // looked for one would eat the FullName line.
    Read one("MarkAttachClasses: 1\nFullName: Next\n");
    EXPECT_EQ(one.font.mark_class_count, 1);
    EXPECT_EQ(one.font.full_name, "Next");
}

TEST(SfdLookups, ContextualRulesClassesAndNestedLookups)
{
    // The numbers "3 2 0 1" give the match, backtrack and lookahead class counts and the number of
    // rules. In the rule, "1 1 0" gives the lengths of its three class lists, and the 3 after them
    // the number of SeqLookup entries. Class names come after the rules, so the reader cannot stop
    // at the last rule.
    Read r("Lookup: 1 0 0 \"one\" { \"one-s\" } [ ]\n"
           "Lookup: 1 0 0 \"three\" { \"three-s\" } [ ]\n"
           "Lookup: 6 0 0 \"chain\" { \"chain-s\" \"glyphs-s\" } ['calt' ('latn' <'dflt' > ) ]\n"
           "ChainSub2: class \"chain-s\" 3 2 0 1\n"
           "  Class0: 1 x\n  Class: 1 a\n  Class: 3 b c\n  BClass: 1 z\n"
           " 1 1 0\n  ClsList: 2\n  BClsList: 1\n  FClsList:\n 3\n"
           "  SeqLookup: 0 \"one\"\n  SeqLookup: 1 \"nowhere\"\n  SeqLookup: 2 \"three\"\n"
           "  ClassNames: \"zero\" \"first\" \"second\"\n  BClassNames: \"\" \"back\"\n"
           "EndFPST\n"
           "ChainSub2: glyph \"glyphs-s\" 0 0 0 1\n"
           " String: 3 a b\n BString: 0 \n FString: 1 c\n 1\n  SeqLookup: 0 ~\n"
           "EndFPST\n"
           "FullName: After\n");
    EXPECT_EQ(r.font.full_name, "After");
    ASSERT_EQ(r.font.contextual_lookups.size(), 2u);
    const FPST_Elem& c = r.font.contextual_lookups.front();
    EXPECT_EQ(c.type, 14);
    EXPECT_EQ(c.format, pst_class);
    ASSERT_NE(c.subtable, nullptr);
    EXPECT_EQ(c.subtable->fpst, &c);
    // Class0 writes out class 0 for the match side, hence "x" in front. The backtrack side has no
    // such line, so its class 0 is the empty string and "z" becomes class 1, the number that
    // BClsList refers to.
    EXPECT_EQ(c.nclass, (std::vector<std::string>{"x", "a", "b c"}));
    EXPECT_EQ(c.bclass, (std::vector<std::string>{"", "z"}));
    EXPECT_EQ(c.nclassnames, (std::vector<std::string>{"zero", "first", "second"}));
    EXPECT_EQ(c.bclassnames[1], "back");
    ASSERT_EQ(c.rules.size(), 1u);
    const fpst_rule& rule = c.rules[0];
    EXPECT_EQ(rule.nclasses, (std::vector<uint16_t>{2}));
    EXPECT_EQ(rule.bclasses, (std::vector<uint16_t>{1}));
    // The entry whose lookup does not exist goes, with its position.
    ASSERT_EQ(rule.lookup_count, 2);
    EXPECT_EQ(rule.lookups[0].seq, 0);
    EXPECT_EQ(rule.lookups[0].lookup, &r.font.gsub_lookups.front());
    // Dropping "nowhere" shifts "three" to index 1, but its sequence position must stay 2. It
    // names the glyph of the match to which the lookup applies, not the place in this list.
    EXPECT_EQ(rule.lookups[1].seq, 2);
    EXPECT_EQ(rule.lookups[1].lookup->lookup_name, "three");
    const FPST_Elem& g = r.font.contextual_lookups.back();
    ASSERT_EQ(g.rules.size(), 1u);
    EXPECT_EQ(g.rules[0].names, "a b");
    EXPECT_EQ(g.rules[0].fore, "c");
    // The ~ in place of a lookup name resolves to nothing, so the entry goes and lookup_count
    // follows it down to 0, while the glyph strings of the rule are kept.
    EXPECT_EQ(g.rules[0].lookup_count, 0);
}

TEST(SfdLookups, OldFormatRulesNameLookupsByTag)
{
    // In this format the rule set carries a feature tag instead of a subtable name, and its nested
    // lookups are given by tag as well. The header declares no lookups at all.
    Read r("ChainSub: coverage 0 0 'calt' 1 0 0 1\n"
           " 1 0 0\n  Coverage: 3 a b\n 3\n  SeqLookup: 0 'zzzz'\n  SeqLookup: 0 'smcp'\n  SeqLookup: 0 'zzzz'\n"
           "EndFPST\nFullName: After\n", "1.0");
    ASSERT_EQ(r.font.contextual_lookups.size(), 1u);
    const FPST_Elem& c = r.font.contextual_lookups.front();
    EXPECT_EQ(c.tag, tag("calt"));
    ASSERT_EQ(c.rules.size(), 1u);
    EXPECT_EQ(c.rules[0].ncovers, (std::vector<std::string>{"a b"}));
    // No lookup of the font has these tags: every entry goes, consecutive ones too.
    EXPECT_TRUE(c.rules[0].lookups.empty());
    EXPECT_EQ(c.rules[0].lookup_count, 0);
    // With no lookup in the header, the reader has to make one, with a subtable, for the rule set
    // to hang on. Its type is 6, the same number the chaining lookup in the test above declares.
    ASSERT_NE(c.subtable, nullptr);
    EXPECT_EQ(c.subtable->lookup->lookup_type, 6);
}

TEST(SfdLookups, StateMachinesAndAppleFeatures)
{
    // "0 5 1" gives the flags, the class count and the state count. The first four classes are
    // built in and not written, so the single Class line is class 4. The five lines below it are
    // the transitions of the one state, one for each class, and their third number says how many
    // kerning values follow.
    Read r("Lookup: 4 0 0 \"mort\" { \"kern-sm\" } [<1 0> ]\n"
           "MacKern2: \"kern-sm\" 0 5 1\n  Class: 1 A\n"
           " 0 0 2 -10 20\n 0 0 0\n 0 0 0\n 0 0 0\n 0 0 1 7\n"
           "EndASM\n"
           "MacFeat: 1 0 0\nMacName: 0 0 3 \"\\351\"\nMacSetting: 0\nMacName: 0 0 3 \"Off\"\nEndMacFeatures\n"
           "FullName: After\n");
    EXPECT_EQ(r.font.full_name, "After");
    ASSERT_EQ(r.font.state_machines.size(), 1u);
    const ASM& sm = r.font.state_machines.front();
    EXPECT_EQ(sm.type, 17);
    ASSERT_NE(sm.subtable, nullptr);
    EXPECT_EQ(sm.subtable->state_machine, &sm);
    EXPECT_EQ(sm.classes[4], "A");
    // One state times five classes makes five entries, stored by state and then class, so state[4]
    // is what class "A" does.
    ASSERT_EQ(sm.state.size(), 5u);
    EXPECT_EQ(sm.state[0].kerns, (std::vector<int16_t>{-10, 20}));
    EXPECT_EQ(sm.state[4].kerns, (std::vector<int16_t>{7}));
    ASSERT_EQ(r.font.mac_features.size(), 1u);
    const MacFeatElem& f = r.font.mac_features.front();
    EXPECT_EQ(f.feature, 1);
    // MacName belongs to whatever was opened last, the feature or a setting. "Off" comes after
    // MacSetting, so the feature itself keeps one name.
    ASSERT_EQ(f.names.size(), 1u);
    // The file holds the name as an octal escape; 351 octal is 233, the single byte 0xE9, and it
    // is stored undecoded as that byte.
    EXPECT_EQ(f.names.front().name, "\xE9");
    ASSERT_EQ(f.settings.size(), 1u);
    EXPECT_EQ(f.settings.front().names.front().name, "Off");
}

TEST(SfdLookups, CountsFromTheFileAreBounded)
{
    // Each of these asks for billions of entries; the reader must refuse them and still finish.
    for (const char* header : {"KernClass2: 60000 60000 \"x\"\n",
                               "Lookup: 4 0 0 \"m\" { \"s\" } [ ]\nMacKern2: \"s\" 0 65535 65535\n",
                               "ChainSub2: class \"x\" 65535 65535 65535 65535\n",
                               "ChainSub2: glyph \"x\" 0 0 0 1\n String: 1 a\n BString: 0 \n FString: 0 \n"
                               " 2000000000\n",
                               "MarkAttachClasses: 2000000000\n"}) {
        // Nothing about the font is checked here: getting past this line without a crash, a hang
        // or an exception is the test. None of the headers supplies the data it promises, so the
        // counts alone must not drive an allocation.
        Read r(std::string(header) + "FullName: After\n");
        SUCCEED() << header;
    }
    Read r("Lookup: 4 0 0 \"m\" { \"s\" } [ ]\nMacKern2: \"s\" 0 65535 65535\n");
    ASSERT_EQ(r.font.state_machines.size(), 1u);
    // 65535 * 65535 is over four billion transitions. The machine stays in the font, but its table
    // must be empty rather than partly filled.
    EXPECT_TRUE(r.font.state_machines.front().state.empty());
}

TEST(SfdLookups, LookupsMatchFontForge)
{
    if (sfdtest::fixtureDir().empty())
        GTEST_SKIP() << "FontForge's Python module is missing";
    const std::string sfd = sfdtest::fixtureDir() + "/lookups-dejavu.sfd";
    // FontForge saves the whole font with all its lookups, then reports them as it reads them back.
    const std::string out = sfdtest::python(
        "import fontforge\n"
        "types = {'gsub_single': 1, 'gsub_multiple': 2, 'gsub_alternate': 3, 'gsub_ligature': 4,\n"
        "         'gsub_context': 5, 'gsub_contextchain': 6, 'gsub_reversecchain': 8, 'gpos_single': 257,\n"
        "         'gpos_pair': 258, 'gpos_cursive': 259, 'gpos_mark2base': 260, 'gpos_mark2ligature': 261,\n"
        "         'gpos_mark2mark': 262, 'gpos_context': 263, 'gpos_contextchain': 264}\n"
        "f = fontforge.open('/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf')\n"
        "f.save('" + sfd + "')\n"
        "f = fontforge.open('" + sfd + "')\n"
        "for name in f.gsub_lookups + f.gpos_lookups:\n"
        "    kind, flags, feats = f.getLookupInfo(name)\n"
        "    fs = '|'.join(t + ':' + ';'.join(s + '=' + ','.join(l) for s, l in sl) for t, sl in feats)\n"
        "    print('L\\t%s\\t%d\\t%s\\t%s' % (name, types[kind], fs, '\\t'.join(f.getLookupSubtables(name))))\n"
        "    for s in f.getLookupSubtables(name):\n"
        "        if kind == 'gpos_pair' and f.isKerningClass(s):\n"
        "            a, b, o = f.getKerningClass(s)\n"
        "            c = lambda cl: '|'.join(' '.join(x) if x else '' for x in cl)\n"
        "            print('K\\t%s\\t%s\\t%s\\t%s' % (s, c(a), c(b), ' '.join(map(str, o))))\n");
    std::istringstream lines(out);
    std::string line;
    std::vector<std::vector<std::string>> lookups, classes;
    while (std::getline(lines, line)) {
        std::vector<std::string> fields;
        std::istringstream in(line);
        // Empty fields between tabs are kept, so a lookup without features still has its subtables
        // from field 4 on. getline gives no field after a trailing tab, which is why the offsets
        // are tested for presence below.
        for (std::string f; std::getline(in, f, '\t');)
            fields.push_back(f);
        if (!fields.empty() && fields[0] == "L")
            lookups.push_back(fields);
        else if (!fields.empty() && fields[0] == "K")
            classes.push_back(fields);
    }
    // Without these lower bounds a failed script would leave both lists empty and the comparison
    // loops would have nothing to check. The start of the output is printed to show why.
    ASSERT_GT(lookups.size(), 40u) << out.substr(0, 2000);
    ASSERT_GT(classes.size(), 0u);

    sfdtest::OwnedPackage unused;
    SfdParserImpl reader;
    SplineFont font;
    reader.setInput(sfdtest::readFile(sfd));
    reader.SFDRead(font);
    std::vector<const OTLookup*> ours;
    // Substitution lookups first, then positioning, as the script lists them, because the two
    // sides are matched by index.
    for (const auto* list : {&font.gsub_lookups, &font.gpos_lookups})
        for (const OTLookup& l : *list)
            ours.push_back(&l);
    ASSERT_EQ(ours.size(), lookups.size());
    for (size_t i = 0; i < ours.size(); ++i) {
        const OTLookup& l = *ours[i];
        const auto& ff = lookups[i];
        EXPECT_EQ(l.lookup_name, ff[1]);
        EXPECT_EQ(std::to_string(l.lookup_type), ff[2]) << l.lookup_name;
        std::string fs;
        // Rebuilds the script's feature text: | between features, ; between scripts and a comma
        // between languages, as in "kern:DFLT=dflt;latn=dflt". Testing fs for emptiness is enough
        // for the first feature, since each one adds at least its tag and a colon.
        for (const FeatureScriptLangList& f : l.features) {
            fs += (fs.empty() ? "" : "|") + tagText(f.feature_tag) + ":";
            bool firstScript = true;
            for (const scriptlanglist& s : f.scripts) {
                fs += (firstScript ? "" : ";") + tagText(s.script) + "=";
                firstScript = false;
                for (int k = 0; k < s.lang_count; ++k)
                    fs += (k ? "," : "") + tagText(s.lang(k));
            }
        }
        EXPECT_EQ(fs, ff[3]) << l.lookup_name;
        std::vector<std::string> subs;
        for (const lookup_subtable& s : l.subtables)
            subs.push_back(s.subtable_name);
        EXPECT_EQ(subs, std::vector<std::string>(ff.begin() + 4, ff.end())) << l.lookup_name;
    }
    size_t compared = 0;
    for (const auto& k : classes) {
        lookup_subtable* sub = SFFindLookupSubtable(&font, k[1].c_str());
        ASSERT_NE(sub, nullptr) << k[1];
        ASSERT_NE(sub->kern_class, nullptr) << k[1];
        const KernClassElem& kc = *sub->kern_class;
        // An implied class 0 is an empty string and leaves a leading |, so {"", "A"} gives "|A".
        // The script writes an empty class the same way.
        auto join = [](const std::vector<std::string>& v) {
            std::string s;
            for (size_t i = 0; i < v.size(); ++i)
                s += (i ? "|" : "") + v[i];
            return s;
        };
        EXPECT_EQ(join(kc.firsts), k[2]) << k[1];
        EXPECT_EQ(join(kc.seconds), k[3]) << k[1];
        std::string offsets;
        for (size_t i = 0; i < kc.offsets.size(); ++i)
            offsets += (i ? " " : "") + std::to_string(kc.offsets[i]);
        EXPECT_EQ(offsets, k.size() > 4 ? k[4] : "") << k[1];
        ++compared;
    }
    EXPECT_EQ(compared, classes.size());

    // Every rule set found its subtable and every nested lookup of its rules was resolved.
    const std::string text = sfdtest::readFile(sfd);
    // Counts the entries in the raw text, independently of the parser. The reader drops entries
    // whose lookup it cannot find, so a single unresolved name would make kept smaller than this
    // number.
    size_t seqLookups = 0;
    for (size_t p = text.find("SeqLookup:"); p != std::string::npos; p = text.find("SeqLookup:", p + 1))
        ++seqLookups;
    size_t kept = 0;
    for (const FPST_Elem& c : font.contextual_lookups) {
        EXPECT_NE(c.subtable, nullptr);
        EXPECT_EQ(c.rules.size(), c.rule_cnt);
        for (const fpst_rule& r : c.rules)
            kept += size_t(r.lookup_count);
    }
    EXPECT_GT(font.contextual_lookups.size(), 0u);
    EXPECT_EQ(kept, seqLookups);
}

TEST(SfdScript, ScriptsOfUnicodeValues)
{
    // Covers both ends of the Unicode range, a blank and a private-use value, which all fall back
    // to DFLT, and a value above 0xFFFF. Hangul appears twice on purpose: 0x3131 gives "hang" but
    // 0x1100 gives "jamo".
    const struct {
        uint32_t u;
        const char* script;
    } cases[] = {{0x41, "latn"},    {0x915, "dev2"},   {0xAC00, "hang"}, {0x3131, "hang"}, {0x118A0, "wara"},
                 {0x0, "DFLT"},     {0x20, "DFLT"},    {0xF8FF, "DFLT"}, {0x627, "arab"},  {0x0E81, "lao "},
                 {0xA000, "yi  "},  {0x0B85, "tml2"},  {0x1100, "jamo"}, {0x4E00, "hani"}, {0x10FFFF, "DFLT"}};
    for (const auto& c : cases)
        EXPECT_EQ(tagText(ScriptFromUnicode(c.u, nullptr)), c.script) << std::hex << c.u;
}

TEST(SfdScript, CidFontsAndGlyphs)
{
    SplineFont master;
    master.subfont_count = 1;
    SplineFont plain;
    const struct {
        const char* ordering;
        const char* script;
    } cases[] = {{"Japan1", "hani"}, {"Korean", "hang"}, {"identity", "DFLT"}};
    for (const auto& c : cases) {
        master.cid_ordering = c.ordering;
        // 0xFFFFFFFF stands for a glyph without a Unicode value, so the script has to come from
        // the font's CID ordering. An ordering tied to no script gives DFLT, as does the plain
        // font, which has neither subfonts nor an ordering.
        EXPECT_EQ(tagText(ScriptFromUnicode(0xFFFFFFFF, &master)), c.script) << c.ordering;
    }
    EXPECT_EQ(tagText(ScriptFromUnicode(0xFFFFFFFF, &plain)), "DFLT");

    Read r("Lookup: 258 0 0 \"k\" { \"k-s\" } ['kern' ('latn' <'dflt' > 'cyrl' <'dflt' > ) ]\n");
    SplineChar sc;
    sc.parent_font = &plain;
    // A private-use value says nothing about the script, so the name is consulted: "a.sc" leads
    // nowhere here, while "uni0627" spells out an Arabic code point.
    sc.unicode = 0xE000;
    sc.name = "a.sc";
    EXPECT_EQ(tagText(SCScriptFromUnicode(&sc)), "DFLT");
    sc.name = "uni0627";
    EXPECT_EQ(tagText(SCScriptFromUnicode(&sc)), "arab");
    sc.unicode = -1;
    sc.name = "A";
    sc.parent_font = &r.font;
    // The caret comes first and is given no subtable, so a walk from list entries to their lookups
    // must cope with it. The pair's lookup names latn before cyrl, and the first one is expected.
    PST caret;
    caret.kind = pst_lcaret;
    sc.pst_list.push_back(std::move(caret));
    PST pair;
    pair.kind = pst_pair;
    pair.subtable = SFFindLookupSubtable(&r.font, "k-s");
    ASSERT_NE(pair.subtable, nullptr);
    sc.pst_list.push_back(std::move(pair));
    EXPECT_EQ(tagText(SCScriptFromUnicode(&sc)), "latn");
    EXPECT_EQ(tagText(SCScriptFromUnicode(nullptr)), "DFLT");
}

TEST(SfdLookups, FeatureTextNamesAreCleanAndUnique)
{
    // The first two names differ only in characters that cleaning removes, so both shrink to
    // "ligaone". The third starts with a digit and ends in a two-byte UTF-8 letter, and only
    // "lives" remains.
    Read r("Lookup: 1 0 0 \"'liga' one\" { \"a\" } ['liga' ('DFLT' <'dflt' > 'latn' <'dflt' > ) ]\n"
           "Lookup: 1 0 0 \"'liga'-one\" { \"b\" } ['liga' ('DFLT' <'dflt' > 'latn' <'dflt' > ) ]\n"
           "Lookup: 1 0 0 \"9lives\xC3\xA9\" { \"c\" } [ ]\n");
    auto it = r.font.gsub_lookups.begin();
    EXPECT_EQ(lookupname(&*it), "ligaone");
    EXPECT_EQ(lookupname(&*std::next(it, 2)), "lives");
    OTLookup longName;
    longName.lookup_name = std::string(100, 'x');
    // Names are cut to 63 characters, so long names with the same beginning can collide as well.
    EXPECT_EQ(lookupname(&longName).size(), 63u);
    preparenames(&r.font);
    EXPECT_EQ(it->feature_text_name, "ligaone");
    // The first lookup keeps the clean name; the second finds it taken and gets one built from its
    // kind, feature, script and a counter. The script is latn although DFLT is listed first.
    EXPECT_EQ(std::next(it)->feature_text_name, "sub_single_ligalatn_0");
    cleanupnames(&r.font);
    // The names exist only between preparenames and cleanupnames, so code that writes them must
    // run between those calls.
    EXPECT_TRUE(std::next(it)->feature_text_name.empty());
}
