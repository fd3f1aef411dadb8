// The glyph-name suffix parser and its small model: script coverage of characters, suffix and
// productive records, the tag registry, and the features, scripts, languages and source glyphs
// the parser finds for names from its own conventions and from the glyph sets of Noto Sans and
// Inter (read with fontTools).
#include "tessaron/opentype/NameParser.h"

#include "layout_test_support.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <sstream>

using namespace OTFeatures;

namespace {

// Keeps each reported issue as its type number and formatted text, in the order of arrival. text()
// flattens them to "type:message|", so one string comparison checks type, wording, order and
// number of issues at once, and an empty string means nothing was reported.
class Collect : public IErrorHandler {
public:
    std::vector<std::pair<int, std::string>> issues;
    void ReportIssue(IssueType type, const char* format, ...) override
    {
        // vsnprintf gets the buffer size, so a message of more than 511 characters is cut rather
        // than written past the end.
        char buf[512];
        va_list args;
        va_start(args, format);
        std::vsnprintf(buf, sizeof buf, format, args);
        va_end(args);
        issues.emplace_back(int(type), buf);
    }
    std::string text() const
    {
        std::string out;
        for (const auto& i : issues)
            out += std::to_string(i.first) + ":" + i.second + "|";
        return out;
    }
};

// A null list and an empty list both give "". The separator goes in only once the output holds
// something, so an empty first element leaves no mark: {"", "a"} gives "a".
std::string join(const std::vector<std::string>* list, const char* sep = ",")
{
    std::string out;
    if (list)
        for (const std::string& s : *list)
            out += (out.empty() ? "" : sep) + s;
    return out;
}

// "tag[param]" items of a record's features.
std::string features(const GlyphName& g)
{
    const Productive* p = g.GetSuffix().GetProductive();
    std::string out;
    if (p && p->GetFeatureList())
        for (const auto& f : *p->GetFeatureList())
            out += (out.empty() ? "" : ",") + f.first + (f.second.empty() ? "" : "[" + f.second + "]");
    return out;
}

// Null productive parts have to be caught here, because join only guards against a null list.
std::string scripts(const GlyphName& g)
{
    const Productive* p = g.GetSuffix().GetProductive();
    return p ? join(p->GetScriptList()) : "";
}

std::string languages(const GlyphName& g)
{
    const Productive* p = g.GetSuffix().GetProductive();
    return p ? join(p->GetLanguageList()) : "";
}

} // namespace

TEST(SuffixParserModel, ScriptCoverageOfCharacters)
{
    // The default constructor fills the table by itself; the stream constructor used further down
    // reads its entries from text instead.
    CoverageTable table;
    EXPECT_EQ(table.GetSize(), 149u);
    // Tags are compared as four-character text, so scripts with shorter names carry their trailing
    // spaces, as in "yi  ". Digits, noncharacters, zero and values beyond Unicode all answer
    // "unkn".
    struct Case {
        unsigned codepoint;
        const char* tag;
    } cases[] = {{0x41, "latn"},   {0x30, "unkn"},   {0x2C, "latn"},   {0x410, "cyrl"},   {0x391, "grek"},
                 {0x628, "arab"},  {0xFFFF, "unkn"}, {0x1F600, "unkn"}, {0xFFFE, "unkn"}, {0xFFFD, "latn"},
                 {0, "unkn"},      {0xE80, "lao "},  {0xA000, "yi  "}, {0xFFFFFFFF, "unkn"}};
    for (const Case& c : cases) {
        std::string tag;
        TagToString(table.GetScriptTag(c.codepoint), tag);
        EXPECT_EQ(tag, c.tag) << std::hex << c.codepoint;
    }
    // The first character of a tag sits in the lowest byte: D is 0x44, F 0x46, L 0x4C and T 0x54,
    // which gives 0x544C4644. In the other direction zero bytes add no character, so 0x00006161
    // reads back as the two letters "aa".
    EXPECT_EQ(StringToTag("DFLT"), 0x544C4644u);
    std::string aa;
    TagToString(0x00006161, aa);
    EXPECT_EQ(aa, "aa");

    // A font without characters still answers with the default coverage, so callers get a usable
    // string instead of an empty one.
    std::vector<Character*> none;
    Font empty(none);
    EXPECT_EQ(empty.GetScriptCoverageString(), Font::DefaultScriptCoverage());
    EXPECT_TRUE(empty.GetGlyphNames().empty());

    // Seven entries give five names: the null entry is skipped and the second "A" is a duplicate.
    // The digit zero has a name but the script "unkn", so it adds nothing to the coverage string.
    std::vector<Character*> chars = {new Character("A", {0x41}), new Character("afii10017", {0x410}),
                                     new Character("Alpha", {0x391}), new Character("uni0628", {0x628}),
                                     new Character("zero", {0x30}), nullptr, new Character("A", {})};
    Font font(chars);
    EXPECT_EQ(font.GetScriptCoverageString(), "DFLTlatnarabgrekcyrl");
    const std::set<std::pair<std::string, std::string>> systems = {
        {"DFLT", "dflt"}, {"arab", "dflt"}, {"cyrl", "dflt"}, {"grek", "dflt"}, {"latn", "dflt"}};
    EXPECT_EQ(font.GetLanguageSystems(), systems);
    EXPECT_EQ(font.GetGlyphNames().size(), 5u);
    // Working the script data out again must neither duplicate nor lose elements, so the language
    // systems are compared with the same set a second time.
    font.GetScriptLangData();
    EXPECT_EQ(join(&font.GetScriptCoverageElements()), "DFLT,latn,arab,grek,cyrl");
    EXPECT_EQ(font.GetLanguageSystems(), systems);
    // The test creates the characters with new, and DisposeCharacterSource leaves the vector
    // empty. It comes after the last use of the font built from them.
    DisposeCharacterSource(chars);
    EXPECT_TRUE(chars.empty());

    // Lao and Yi end in spaces, so they sort before every other found script.
    std::vector<Character*> asian = {new Character("a", {0x410}), new Character("b", {0xE81}),
                                     new Character("c", {0xA001})};
    // DFLT and latn lead although no character here is Latin. The rest ascend by tag number, where
    // the last letter weighs most: "yi  " is 0x20206979, "lao " is 0x206F616C and "cyrl" is
    // 0x6C727963.
    Font f2(asian);
    EXPECT_EQ(join(&f2.GetScriptCoverageElements(), "|"), "DFLT|latn|yi  |lao |cyrl");
    DisposeCharacterSource(asian);

    // Code points in the text are decimal, so 90 is the 0x5A asked for below. When a code point is
    // listed twice the first entry stands and the table counts it once.
    std::istringstream twice("90=latn;\n90=grek;\n");
    CoverageTable read(&twice);
    EXPECT_EQ(read.GetSize(), 1u);
    std::string t;
    TagToString(read.GetScriptTag(0x5A), t);
    EXPECT_EQ(t, "latn");
    // A line whose number has thirteen digits is dropped, leaving the table empty.
    std::istringstream longLine("1234567890123=latn;\n");
    EXPECT_EQ(CoverageTable(&longLine).GetSize(), 0u);
}

TEST(SuffixParserModel, SuffixAndProductiveRecords)
{
    // The text given to the constructor is not split into lists: scripts and languages are set by
    // hand. Without languages the language string falls back to "dflt", yet no language systems
    // are made from the scripts alone.
    Productive p("latncyrl.TRKAZE");
    p.SetScriptList({"latn", "cyrl"});
    EXPECT_EQ(p.GetLanguageString(), "dflt");
    p.MakeLanguageSystems();
    EXPECT_TRUE(p.GetLanguageSystems().empty());
    p.SetLanguageList({"TRK", "AZE"});
    EXPECT_EQ(p.GetLanguageString(), "TRKAZE");
    // The systems are the product of both lists: two scripts and two languages give four pairs.
    p.MakeLanguageSystems();
    const std::set<std::pair<std::string, std::string>> four = {
        {"cyrl", "AZE"}, {"cyrl", "TRK"}, {"latn", "AZE"}, {"latn", "TRK"}};
    EXPECT_EQ(p.GetLanguageSystems(), four);
    // Replacing the script list after the systems were made does not change them: a second
    // MakeLanguageSystems still leaves the four earlier pairs and adds none for grek.
    p.SetScriptList({"grek"});
    p.MakeLanguageSystems();
    EXPECT_EQ(p.GetLanguageSystems(), four);
    // An empty script list reads back as a null pointer, so callers have to test the pointer.
    // Compound elements differ: below, an empty list stays a list.
    p.SetScriptList({});
    EXPECT_EQ(p.GetScriptList(), nullptr);

    Suffix s("sc");
    s.SetCompoundElements({});
    ASSERT_NE(s.GetCompoundElements(), nullptr);
    EXPECT_TRUE(s.GetCompoundElements()->empty());
    Productive q("ss01");
    q.SetFeaturesList({{"ss01", ""}});
    s.SetProductive(q);
    // The copy owns its productive record. Giving the copy another one must leave "ss01" and its
    // feature list in the original.
    Suffix copy(s);
    Productive changed("salt");
    copy.SetProductive(changed);
    EXPECT_EQ(s.GetProductive()->GetProductive(), "ss01");
    EXPECT_EQ(s.GetProductive()->GetFeatureList()->front().first, "ss01");
    // A compound part alone does not make a suffix count as filled.
    Suffix compoundOnly;
    compoundOnly.SetCompound("sc_sc");
    EXPECT_TRUE(compoundOnly.IsEmpty());
    EXPECT_EQ(Suffix::DefaultSuffix(), ".liga");

    // A copied record keeps its suffix when the source goes.
    GlyphName* source = new GlyphName("a", s);
    GlyphName kept(*source);
    delete source;
    EXPECT_TRUE(kept.IsProductive());
    EXPECT_EQ(features(kept), "ss01");
    GlyphName plain("x");
    // The start value shows whether GetUnicode writes its argument. Without code points it returns
    // false and leaves 77; with the single code point 0 it also returns false but writes 0. The
    // return value therefore has to be checked, not the number.
    unsigned u = 77;
    EXPECT_FALSE(plain.GetUnicode(u));
    EXPECT_EQ(u, 77u);
    plain.AppendCodepoint(0);
    EXPECT_FALSE(plain.GetUnicode(u));
    EXPECT_EQ(u, 0u);
    EXPECT_FALSE(plain.IsProductive());
}

TEST(SuffixParserModel, TagRegistry)
{
    // The counts start at zero because the tags are loaded on demand. "liga1" has five characters
    // and is refused on its form, before any loading; the first well-formed query brings in the
    // whole feature table.
    TagRegistry r;
    EXPECT_EQ(r.GetFeaturesCount(), 0u);
    EXPECT_FALSE(r.IsFeatureTag("liga1"));
    EXPECT_EQ(r.GetFeaturesCount(), 0u); // a malformed text loads nothing
    // These are numbered tags and the forms with X that the parser itself produces, such as scXX
    // for small capitals. The numbers have bounds: ss20 is accepted, while ss21, ss00 and cv00 are
    // refused below.
    for (const char* t : {"ss20", "cv01", "scXX", "pcXX", "infX", "supX"})
        EXPECT_TRUE(r.IsFeatureTag(t)) << t;
    EXPECT_EQ(r.GetFeaturesCount(), 164u);
    for (const char* t : {"ss21", "cv00", "ss00"})
        EXPECT_FALSE(r.IsFeatureTag(t)) << t;
    for (const char* t : {"latn", "DFLT", "lao "})
        EXPECT_TRUE(r.IsScriptTag(t)) << t;
    // Script tags are matched exactly, with case and padding: "lao " is registered but "lao" is
    // not.
    for (const char* t : {"lao", "Latn", "1atn"})
        EXPECT_FALSE(r.IsScriptTag(t)) << t;
    EXPECT_EQ(r.GetScriptsCount(), 89u);
    EXPECT_TRUE(r.IsLanguageTag("TRK"));
    EXPECT_TRUE(r.IsLanguageTag("dflt"));
    // Language tags are case-sensitive and take no padding. The default is "dflt" here, while
    // "DFLT" is a script tag only.
    for (const char* t : {"trk", "HO", "DFLT", "TRK "})
        EXPECT_FALSE(r.IsLanguageTag(t)) << t;
    EXPECT_EQ(r.GetLanguagesCount(), 390u);
    // Well-formedness looks at the shape of a tag: a digit may not come first but may follow a
    // letter.
    EXPECT_FALSE(r.LanguageTagWellFormed("1AB"));
    EXPECT_TRUE(r.LanguageTagWellFormed("A1B"));
    EXPECT_TRUE(r.FeatureTagWellFormed("zzzz"));

    struct Map {
        const char* language;
        const char* script;
    } maps[] = {{"TRK", "latn"}, {"RUS", "cyrl"}, {"ARA", "arab"}, {"HIN", "deva"},
                {"LAO", "laoo"}, {"JAN", "jpan"}, {"HYE0", "armn"}, {"HYE", "armn"}};
    for (const Map& m : maps) {
        std::string s;
        EXPECT_TRUE(mapLanguage2Script(m.language, s)) << m.language;
        EXPECT_EQ(s, m.script);
    }
    // A failed lookup must leave the output string as it was, so a caller may preset a fallback.
    std::string untouched = "keep";
    EXPECT_FALSE(mapLanguage2Script("trk", untouched));
    EXPECT_FALSE(mapLanguage2Script("XYZ", untouched));
    EXPECT_EQ(untouched, "keep");
}

TEST(SuffixParserTables, SubscriptAndSuperscriptMaps)
{
    // The maps are static members read through the class, and nothing below uses this object. It
    // is constructed before their sizes are checked.
    NameParser first(nullptr);
    EXPECT_EQ(NameParser::synonymsMap.size(), 39u);
    EXPECT_EQ(NameParser::remapSINF.size(), 15u);
    EXPECT_EQ(NameParser::remapSUBS.size(), 38u);
    EXPECT_EQ(NameParser::remapSUPS.size(), 131u);
    // Each key is a raised or lowered character and its value the ordinary one: subscript minus
    // 0x208B leads to the minus sign 0x2212, superscript one 0xB9 to the digit 0x31.
    EXPECT_EQ(NameParser::remapSINF.at(0x208B), 0x2212u);
    EXPECT_EQ(NameParser::remapSUPS.at(0xB9), 0x31u);
    EXPECT_EQ(NameParser::remapSUPS.at(0x207F), 0x6Eu);
    EXPECT_EQ(NameParser::remapSUPS.at(0x2B0), 0x68u);
    EXPECT_EQ(NameParser::remapSUPS.at(0x1D2C), 0x41u);
    EXPECT_EQ(NameParser::remapSUPS.at(0xA770), 0xA76Fu);
    // The ordinal indicators are left out of the map, which is why ordfeminine stays a glyph of
    // its own in the parsing cases instead of becoming a superscript a.
    EXPECT_EQ(NameParser::remapSUPS.count(0xAA), 0u);
    EXPECT_EQ(NameParser::remapSUPS.count(0xBA), 0u);
    EXPECT_EQ(NameParser::synonymsMap.at("med"), "init");
    EXPECT_TRUE(_match_liga("longs_longs"));
    EXPECT_FALSE(_match_liga("f_f_f"));
    // The same string serves as input and output, so _ends_with must finish reading before it
    // writes the stem. A name that consists of the ending alone is no match, as no stem would
    // remain.
    std::string stem = "twosuperior";
    EXPECT_TRUE(_ends_with(stem, "superior", stem));
    EXPECT_EQ(stem, "two");
    EXPECT_FALSE(_ends_with("superior", "superior", stem));
}

namespace {

// One name with its code points and everything ParseName should leave behind. The text fields use
// the formats of features(), join() and Collect::text(), so an empty string means that nothing was
// found or reported.
struct ParseCase {
    const char* name;
    std::vector<unsigned> unicodes;
    int status;
    const char* features;
    const char* sources;
    const char* scripts;
    const char* languages;
    const char* issues;
};

} // namespace

TEST(SuffixParser, NamesOfItsConventions)
{
    // The results depend on what this set holds and what it lacks. "b" is missing, so b.sc is
    // refused; "e.sc" is missing, so e.sc.ss01 goes back to e. Adding a name here can change the
    // expected values of several rows.
    const std::set<std::string> fontNames = {
        "a",    "A",      "f",        "i",   "l",        "e",          "s",     "f.sc",     "i.sc",  "two",
        "zero", "a.sc",   "acutecomb", "one", "fraction", "fi",         "longs", "ordfeminine", "x",
        "f_f_i.sc_sc_sc", "f_i.sc_sc..ss01", "a.sc..ss01", "f_i.sc", "zero.dot", "a.pc", "a.med"};
    // Status 0 goes with rows whose source glyphs were found, even when the feature is unknown; 2
    // with names passed over or refused; 6 with an encoded glyph that is its own source; 7 with an
    // unencoded glyph that no feature reaches. Two dots separate compound parts from a feature:
    // f_i.sc_sc..ss01 pairs f with sc and i with sc, then applies ss01 to f.sc and i.sc. With
    // f_i.sc_sc_sc two bases meet three parts, and the name is refused.
    const ParseCase cases[] = {
        {".notdef", {}, 2, "", "", "", "", ""},
        {"_part.x", {}, 2, "", "", "", "", ""},
        {"foo", {}, 7, "", "", "", "",
         "2:The glyph foo may never be accessed because it is not encoded and not accessible through any "
         "OpenType Layout feature.|"},
        {"A", {0x41}, 6, "", "A", "", "", ""},
        {"a.sc", {}, 0, "scXX", "a", "", "", ""},
        {"b.sc", {}, 2, "scXX", "", "", "", "2:Glyph name b is not found in font.|2:Glyph b.sc is not recognized|"},
        {"f_i", {}, 0, "liga", "f,i", "", "", ""},
        {"a_e", {}, 0, "dlig", "a,e", "", "", ""},
        {"A_acutecomb", {}, 0, "ccmp", "A,acutecomb", "", "", ""},
        {"one_fraction_two", {}, 0, "frac", "one,fraction,two", "", "", ""},
        {"fi", {0xFB01}, 0, "liga", "f,i", "", "", ""},
        {"longs", {0x17F}, 0, "hist", "s", "", "", ""},
        {"twosuperior", {0xB2}, 0, "sups", "two", "", "", ""},
        {"twosuperior", {}, 7, "", "", "", "",
         "2:The glyph twosuperior may never be accessed because it is not encoded and not accessible through any "
         "OpenType Layout feature.|"},
        {"uni2082", {0x2082}, 0, "sinf,subs", "two", "", "", ""},
        {"uni00B2", {0xB2}, 0, "sups", "two", "", "", ""},
        {"ordfeminine", {0xAA}, 6, "", "ordfeminine", "", "", ""},
        {"A", {0x41, 0x391}, 0, "dlig", "A", "", "", ""},
        {"a.latn.TRK.locl", {}, 0, "locl", "a", "latn", "TRK", ""},
        {"a.cyrl", {}, 0, "locl", "a", "cyrl", "", ""},
        {"e.sc.ss01", {}, 0, "ss01", "e", "", "", ""}, // the font has no e.sc
        {"zero.dot", {0x30}, 0, "zero", "zero", "", "", ""},
        {"zero.dot", {}, 0, "", "zero", "", "", "1:Unrecognized feature tag: dot\n|"},
        {"a.pc", {}, 0, "pcXX", "a", "", "", ""},
        {"a.med", {}, 0, "init", "a", "", "", ""},
        {"f_f_i.sc_sc_sc", {}, 0, "liga", "f.sc,f.sc,i.sc", "", "", ""},
        {"f_i.sc_sc..ss01", {}, 0, "ss01", "f.sc,i.sc", "", "", ""},
        {"a.sc..ss01", {}, 0, "ss01", "a.sc", "", "", ""},
        {"f_i.sc", {}, 0, "scXX", "f,i", "", "", ""},
        {"x.salt2", {}, 0, "salt[2]", "x", "", "", ""},
        {"x.sinfsubs", {}, 0, "sinf,subs", "x", "", "", ""},
        {"x.alt1", {}, 0, "ss01", "x", "", "", ""},
        {"x.smallcap", {}, 0, "scXX", "x", "", "", ""},
        {"x.loclTRK", {}, 0, "locl", "x", "latn", "TRK", ""},
        {"x.salt123", {}, 0, "salt", "x", "", "", ""},
        {"x.scss01", {}, 0, "", "x", "", "", "1:Unrecognized feature tag: scss\n|"},
        {"f_i.sc_sc_sc", {}, 2, "liga", "", "", "",
         "1:Numbers of base and compound elements are not equal.|2:Glyph f_i.sc_sc_sc is not recognized|"},
    };
    // Each row gets its own collector and parser, so issues and state from one name cannot reach
    // the next.
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(c.name);
        Collect issues;
        NameParser parser(&issues);
        parser.SetAcceptableNames(fontNames);
        GlyphName g(c.name);
        // The code points must be set before parsing because they decide the outcome: twosuperior
        // with 0xB2 yields sups from two, and without it ends in status 7.
        g.SetUnicodes(c.unicodes);
        const int status = parser.ParseName(c.name, g);
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(features(g), c.features);
        EXPECT_EQ(join(&g.GetSourceGlyphNames()), c.sources);
        EXPECT_EQ(scripts(g), c.scripts);
        EXPECT_EQ(languages(g), c.languages);
        EXPECT_EQ(issues.text(), c.issues);
    }

    // The language system the suffix names, and the cut before a suffix the font holds as a glyph.
    NameParser parser(nullptr);
    parser.SetAcceptableNames(fontNames);
    GlyphName trk("a.latn.TRK.locl");
    // An assertion rather than an expectation, because the next check follows the productive
    // pointer without testing it.
    ASSERT_EQ(parser.ParseName("a.latn.TRK.locl", trk), 0);
    EXPECT_EQ(trk.GetSuffix().GetProductive()->GetLanguageSystems(),
              (std::set<std::pair<std::string, std::string>>{{"latn", "TRK"}}));
    GlyphName cut("a.sc.ss01");
    // Both a.sc and a.sc.ss01 are in this set. The base is then cut before the last suffix, giving
    // a.sc and not a.
    std::set<std::string> withSc = fontNames;
    withSc.insert("a.sc.ss01");
    NameParser p2(nullptr);
    p2.SetAcceptableNames(withSc);
    p2.ParseName("a.sc.ss01", cut);
    EXPECT_EQ(cut.GetBase(), "a.sc");
    EXPECT_EQ(join(&cut.GetSourceGlyphNames()), "a.sc");

    // Coverage string exactly the suffix's script: no feature.
    NameParser cyrl(nullptr);
    // Without this call the same name gives locl for cyrl, as its row in the table shows. Here the
    // status is still 0, but the feature list is empty.
    cyrl.SetScriptCoverage("cyrl");
    cyrl.SetAcceptableNames(fontNames);
    GlyphName ac("a.cyrl");
    EXPECT_EQ(cyrl.ParseName("a.cyrl", ac), 0);
    EXPECT_EQ(features(ac), "");

    // With f_i and s.hist in the font, encoded fi and longs are glyphs of their own.
    std::set<std::string> more = fontNames;
    // Against the plain set these two encoded names gave liga from f and i, and hist from s, both
    // with status 0. The added glyphs turn both results into status 6.
    more.insert("f_i");
    more.insert("s.hist");
    NameParser p3(nullptr);
    p3.SetAcceptableNames(more);
    GlyphName fi("fi");
    fi.SetUnicodes({0xFB01});
    EXPECT_EQ(p3.ParseName("fi", fi), 6);
    GlyphName longs("longs");
    longs.SetUnicodes({0x17F});
    EXPECT_EQ(p3.ParseName("longs", longs), 6);
}

TEST(SuffixParser, ParseAddsTheLocalisedForms)
{
    // Four cedilla letters each come with a comma-below partner, and i comes with idotaccent.
    // Those are the pairs the localised forms are built from; a.sc is the one name with a suffix.
    std::vector<Character*> chars = {
        new Character("Scedilla", {0x15E}),  new Character("uni0218", {0x218}), new Character("scedilla", {0x15F}),
        new Character("uni0219", {0x219}),   new Character("uni0162", {0x162}), new Character("uni021A", {0x21A}),
        new Character("uni0163", {0x163}),   new Character("uni021B", {0x21B}), new Character("i", {0x69}),
        new Character("idotaccent", {}),     new Character("a", {0x61}),        new Character("a.sc", {})};
    Font font(chars);
    Collect issues;
    NameParser parser(&issues);
    // Coverage and acceptable names come from the same font and have to be set before Parse, which
    // refuses to work without the names, as the end of this test shows.
    parser.SetScriptCoverage(font.GetScriptCoverageString());
    parser.SetAcceptableNames(font.GetGlyphNames());
    std::list<GlyphName> out;
    // Parse returns false when it succeeds and true when it fails.
    EXPECT_FALSE(parser.Parse(font.GetCharacters(), out));
    // One record comes from a.sc. Eight are the four comma-below letters, each for ROM and MOL,
    // and five lead from i to idotaccent for different languages, the last being AZE.
    ASSERT_EQ(out.size(), 1u + 8u + 5u);
    EXPECT_EQ(out.front().GetName(), "a.sc");
    std::vector<std::string> loca;
    // Starts after a.sc, the only record that does not come from the localised forms. Each record
    // becomes "name<source script language feature".
    for (auto it = std::next(out.begin()); it != out.end(); ++it)
        loca.push_back(it->GetName() + "<" + join(&it->GetSourceGlyphNames()) + " " + scripts(*it) + " " +
                       languages(*it) + " " + features(*it));
    EXPECT_EQ(loca.front(), "uni0218<Scedilla latn ROM locl");
    EXPECT_EQ(loca[1], "uni0218<Scedilla latn MOL locl");
    EXPECT_EQ(loca.back(), "idotaccent<i latn AZE locl");
    // The unencoded idotaccent is reported as unreachable by itself.
    EXPECT_NE(issues.text().find("The glyph idotaccent may never be accessed"), std::string::npos);
    DisposeCharacterSource(chars);

    Collect none;
    // A parser without acceptable names reports one issue and fails, even for an empty list of
    // characters.
    NameParser empty(&none);
    std::list<GlyphName> nothing;
    EXPECT_TRUE(empty.Parse({}, nothing));
    EXPECT_EQ(none.text(), "1:Acceptable names table is not set|");
}

TEST(SuffixParser, GlyphSetsOfNotoSansAndInter)
{
    // What one record of a real font must hold, in the same text formats as ParseCase.
    struct Expect {
        const char* name;
        const char* features;
        const char* sources;
        const char* scripts;
        const char* languages;
    };
    // The paths are fixed, so both fonts must be installed there. The names in absent must get no
    // record at all: encoded letters need no feature, and .notdef is passed over. The source of
    // uni0218 follows each font's own naming, Scedilla in one and uni015E in the other.
    struct Case {
        const char* path;
        std::vector<Expect> expected;
        std::vector<const char*> absent;
    } cases[] = {
        {"/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf",
         {{"a.sc", "scXX", "a", "", ""},
          {"Eng.alt1", "ss01", "Eng", "", ""},
          {"I.salt", "salt", "I", "", ""},
          // MAH and NAV are no registered languages: the seven-character rule still reads locl.
          {"uni013B.loclMAH", "locl", "uni013B", "", ""},
          {"Aogonek.loclNAV", "locl", "Aogonek", "", ""},
          {"f_f_i", "liga", "f,f,i", "", ""},
          {"s_t", "dlig", "s,t", "", ""},
          {"uni0218", "locl", "Scedilla", "latn", "ROM"}},
         {".notdef", "a", "A"}},
        {"/usr/share/fonts/opentype/inter/Inter-Regular.otf",
         {{"uni0028.case", "case", "uni0028", "", ""},
          {"uni02DA.uc", "case", "uni02DA", "", ""},
          {"uni0218", "locl", "uni015E", "latn", "ROM"}},
         {".notdef", "_part.f_base", "uni0041"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        std::vector<Character*> chars;
        // The script prints one glyph per line: its name, a tab and hexadecimal code points with
        // commas between. "A", a tab and "41" give the character A with 0x41.
        for (const std::string& line : layouttest::lines(layouttest::run(std::string(ORVANTA_PYTHON) + " " +
                                                                         ORVANTA_SOURCE_DIR +
                                                                         "/tools/glyph_names_dump.py " + c.path))) {
            // A line without a tab is an unencoded glyph: the code list stays empty, and substr(0,
            // npos) below takes the whole line as the name.
            const size_t tab = line.find('\t');
            std::vector<unsigned> codes;
            std::istringstream in(tab == std::string::npos ? "" : line.substr(tab + 1));
            std::string hex;
            // Empty pieces are skipped because stoul throws when it finds no digits.
            while (std::getline(in, hex, ','))
                if (!hex.empty())
                    codes.push_back(unsigned(std::stoul(hex, nullptr, 16)));
            chars.push_back(new Character(line.substr(0, tab), codes));
        }
        // Stops the test when the dump is empty or cut short, so the checks below do not run on a
        // font that was not really read.
        ASSERT_GT(chars.size(), 1000u);
        Font font(chars);
        NameParser parser(nullptr);
        parser.SetScriptCoverage(font.GetScriptCoverageString());
        parser.SetAcceptableNames(font.GetGlyphNames());
        std::list<GlyphName> out;
        EXPECT_FALSE(parser.Parse(font.GetCharacters(), out));
        // The map points into the list of records, so that list must stay unchanged while the map
        // is in use. emplace keeps the first record of a name: of the ROM and MOL records for
        // uni0218 the ROM one comes first and is compared.
        std::map<std::string, const GlyphName*> byName;
        for (const GlyphName& g : out)
            byName.emplace(g.GetName(), &g);
        for (const Expect& e : c.expected) {
            SCOPED_TRACE(e.name);
            auto it = byName.find(e.name);
            ASSERT_NE(it, byName.end());
            EXPECT_EQ(features(*it->second), e.features);
            EXPECT_EQ(join(&it->second->GetSourceGlyphNames()), e.sources);
            EXPECT_EQ(scripts(*it->second), e.scripts);
            EXPECT_EQ(languages(*it->second), e.languages);
        }
        for (const char* a : c.absent)
            EXPECT_EQ(byName.count(a), 0u) << a;
        // Every source glyph of every record is a glyph of the font.
        const std::set<std::string>& names = font.GetGlyphNames();
        for (const GlyphName& g : out)
            for (const std::string& s : g.GetSourceGlyphNames())
                EXPECT_TRUE(names.count(s)) << g.GetName() << " from " << s;
        // The characters go last, once the font and the name set referenced from it are no longer
        // needed.
        DisposeCharacterSource(chars);
    }
}
