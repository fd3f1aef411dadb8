// Reading TTX layout documents: fontTools' dumps of Debian fonts compile into the fonts' own layout,
// our documents read back unchanged, and what cannot be read is reported, not dropped in silence.
#include "tessaron/core/Style.h"
#include "tessaron/opentype/FeaBinData.h"
#include "tessaron/opentype/FeatureParams.h"
#include "tessaron/opentype/LayoutFea.h"
#include "tessaron/sfnt/Exception.h"

#include "font_of_names.h"
#include "layout_test_support.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <sstream>

using namespace layouttest;

namespace {

// One reading of a document with all it needs. The data keeps plain pointers to the font and the
// style, so it is declared last and destroyed first; a Reader must also stay where it is while the
// data is used.
struct Reader {
    std::unique_ptr<FontOfNames> names;
    ts::Style style;
    std::unique_ptr<otl::FeaBinData> data;

    explicit Reader(const std::vector<std::string>& glyphs)
    {
        // The glyph names given here are the whole font, and their order gives the glyph indices.
        names.reset(new FontOfNames(glyphs));
        data.reset(new otl::FeaBinData(&names->font, nullptr));
        data->parentFont = &names->font;
        // The style receives the document's name records, and without one readTTX gives up, as the
        // DocumentLevel test shows.
        data->parentStyle = &style;
    }
    bool read(const std::string& doc)
    {
        std::istringstream in(doc);
        return data->readTTX(in);
    }
    // Both flags are the same for every document made here, so two results can be compared as
    // text.
    std::string ttx() const
    {
        std::ostringstream out;
        EXPECT_TRUE(data->writeTTX(out, false, true));
        return out.str();
    }
    // Ends each warning with a newline, so an empty result means none at all and the number of
    // newlines is the number of warnings.
    std::string warnings() const
    {
        std::string all;
        for (const std::string& w : data->loadWarnings)
            all += w + "\n";
        return all;
    }
    // Here n is a position in the table's own order, not a lookup id; the ids are the keys and can
    // be different numbers. A position past the end gives null.
    const otl::Lookup* lookup(otl::TableType type, int n = 0) const
    {
        const auto& lookups = (type == otl::GSUB ? data->gsub : data->gpos).lookupsTable.lookups;
        auto it = lookups.begin();
        for (int i = 0; i < n && it != lookups.end(); ++i)
            ++it;
        return it == lookups.end() ? nullptr : it->second;
    }
};

std::string doc(const std::string& tables) { return "<?xml version=\"1.0\"?>\n<ttFont>\n" + tables + "</ttFont>\n"; }

// A GSUB with one feature over the first `count` lookups and the given lookup bodies.
std::string gsubWith(const std::string& lookups, int count = 1)
{
    // With count = 2 this lists lookups 0 and 1. Lookups past the count are still in the document
    // but not in the feature, which suits a lookup that only a contextual rule calls.
    std::string indices;
    for (int i = 0; i < count; ++i)
        indices += "<LookupListIndex index=\"" + std::to_string(i) + "\" value=\"" + std::to_string(i) + "\"/>";
    return "<GSUB><ScriptList><ScriptRecord index=\"0\"><ScriptTag value=\"latn\"/><Script><DefaultLangSys>"
           "<ReqFeatureIndex value=\"65535\"/><FeatureIndex index=\"0\" value=\"0\"/></DefaultLangSys></Script>"
           "</ScriptRecord></ScriptList><FeatureList><FeatureRecord index=\"0\"><FeatureTag value=\"liga\"/><Feature>" +
           indices + "</Feature></FeatureRecord></FeatureList><LookupList>" +
           lookups + "</LookupList></GSUB>\n";
}

// Each replace changes the first match only. The feature tag stands before the lookup bodies in
// the text, so the first "liga" found is the tag and nothing inside the lookups is touched.
std::string gposWith(const std::string& lookups, int count = 1)
{
    std::string g = gsubWith(lookups, count);
    g.replace(g.find("<GSUB>"), 6, "<GPOS>");
    g.replace(g.find("</GSUB>"), 7, "</GPOS>");
    g.replace(g.find("liga"), 4, "kern");
    return g;
}

} // namespace

// fontTools' own dump of each font is read, compiled by our writer into binary tables, put back into
// the font, and compared with the font's tables by fontTools and by HarfBuzz.
TEST(LayoutTtxReader, FontToolsDumpsCompileIntoTheFontsOwnLayout)
{
    for (const LayoutFontCase& c : kTtxFonts) {
        SCOPED_TRACE(c.name);
        // The process id keeps test processes that run side by side out of each other's directory.
        const std::string dir = testing::TempDir() + std::to_string(::getpid()) + "_ttxr_" + c.name;
        std::string log;
        // The reader needs the font's real glyph names in their real order, since the document
        // names glyphs while the binary tables hold indices.
        Reader r(extractFont(c.path, dir, log));
        ASSERT_FALSE(r.names->font.glyphs.empty()) << log;
        int status = -1;
        // Only the two layout tables are dumped, which leaves outlines and all else out of the
        // document.
        const std::string dumped = run(std::string(ORVANTA_PYTHON) + " -m fontTools.ttx -q -t GSUB -t GPOS -o " + dir +
                                           "/theirs.ttx " + c.path,
                                       &status);
        ASSERT_EQ(status, 0) << dumped;
        ASSERT_TRUE(r.read(readFile(dir + "/theirs.ttx")));
        // The result of read() alone would not show a subtable left out; it is the empty warnings
        // that say the whole layout was taken.
        EXPECT_EQ(r.warnings(), "");
        const otl::GlyphOrder order(r.names->font.glyphs);
        for (otl::TableType type : {otl::GSUB, otl::GPOS}) {
            const std::string tag = type == otl::GSUB ? "GSUB" : "GPOS";
            // A font need not have both tables; without an extracted original there is nothing to
            // write or compare.
            if (!exists(dir + "/" + tag + ".bin"))
                continue;
            std::stringstream bytes(std::ios::in | std::ios::out | std::ios::binary);
            ot::Stream s(&bytes);
            ASSERT_TRUE(r.data->writeBinaryTable(&s, type, order, true)) << tag;
            // The rebuild step below gets this directory and finds the compiled tables in it, so
            // both have to be written before it runs.
            writeFile(dir + "/" + tag + ".out", bytes.str());
        }
        const std::string rebuilt = py("rebuild " + std::string(c.path) + " " + dir + "/out.ttf " + dir, &status);
        ASSERT_EQ(status, 0) << rebuilt;
        // The output of run() includes stderr, so a stray error message fails this comparison as
        // surely as a reported difference.
        EXPECT_EQ(py("compare " + std::string(c.path) + " " + dir + "/out.ttf " + kAllLookupTypes), "OK\n");
        // A second check that does not depend on fontTools: the sample text must get the same
        // glyph ids and positions from the original and from the rebuilt font.
        EXPECT_EQ(hbShape(c.path, c.text), hbShape(dir + "/out.ttf", c.text));

        // Our own document of the same layout reads back into the same document.
        const std::string ours = r.ttx();
        const std::list<std::string> glyphNames = lines(readFile(dir + "/glyphs"));
        // A fresh reader, so nothing left from the first reading can make the second document
        // match.
        Reader again(std::vector<std::string>(glyphNames.begin(), glyphNames.end()));
        ASSERT_TRUE(again.read(ours));
        EXPECT_EQ(again.warnings(), "");
        // Comparing inside EXPECT_TRUE keeps gtest from printing two whole documents when they
        // differ.
        EXPECT_TRUE(again.ttx() == ours) << "our document does not read back unchanged";
        // Set KEEP_TTX to look at the files afterwards. A failed ASSERT returns before this line
        // and leaves them as well.
        if (!getenv("KEEP_TTX"))
            run("rm -rf " + dir);
    }
}

// Each broken subtable is left out and named with its lookup; the rest of the document stays.
TEST(LayoutTtxReader, SubtablesLeftOutAreReported)
{
    const std::string good = "<SingleSubst index=\"1\"><Substitution in=\"a\" out=\"b\"/></SingleSubst>";
    // Each case breaks the only subtable of lookup 0 in one way, such as two covered marks with a
    // single mark record, or two glyphs with a single value.
    struct Case {
        const char* what;
        bool gpos;
        // The type written for lookup 0. It normally fits the subtable; the "wrong kind" case puts
        // a MultipleSubst under type 1 on purpose.
        int type;
        std::string subtable;
        // A part of the expected warning, enough to show that the subtable was refused for this
        // fault and not for another.
        const char* reason;
    } cases[] = {
        {"input without output", false, 1, "<SingleSubst index=\"0\"><Substitution in=\"a\"/></SingleSubst>", "fails its check"},
        {"alternate set without glyph", false, 3,
         "<AlternateSubst index=\"0\"><AlternateSet index=\"0\"><Alternate glyph=\"b\"/></AlternateSet></AlternateSubst>",
         "fails its check"},
        {"rule set index past the coverage", false, 6,
         "<ChainContextSubst index=\"0\" Format=\"1\"><Coverage><Glyph value=\"a\"/></Coverage>"
         "<ChainSubRuleSet index=\"2\"><ChainSubRule index=\"0\"><Input index=\"0\" value=\"b\"/></ChainSubRule>"
         "</ChainSubRuleSet></ChainContextSubst>",
         "without a valid index"},
        {"format 0", false, 4, "<LigatureSubst index=\"0\" Format=\"0\"><LigatureSet glyph=\"a\"/></LigatureSubst>", "no Format"},
        {"wrong kind for the lookup", false, 1, "<MultipleSubst index=\"0\"><Substitution in=\"a\" out=\"b,c\"/></MultipleSubst>",
         "in a lookup of type 1"},
        {"pair format 3", true, 2, "<PairPos index=\"0\" Format=\"3\"><Coverage><Glyph value=\"a\"/></Coverage></PairPos>",
         "fails its check"},
        {"two marks, one record", true, 4,
         "<MarkBasePos index=\"0\" Format=\"1\"><MarkCoverage><Glyph value=\"acute\"/><Glyph value=\"grave\"/></MarkCoverage>"
         "<BaseCoverage><Glyph value=\"a\"/></BaseCoverage><MarkArray><MarkRecord index=\"0\"><Class value=\"0\"/>"
         "<MarkAnchor Format=\"1\"><XCoordinate value=\"1\"/><YCoordinate value=\"2\"/></MarkAnchor></MarkRecord></MarkArray>"
         "<BaseArray><BaseRecord index=\"0\"><BaseAnchor index=\"0\" Format=\"1\"><XCoordinate value=\"3\"/>"
         "<YCoordinate value=\"4\"/></BaseAnchor></BaseRecord></BaseArray></MarkBasePos>",
         "fails its check"},
        {"single positioning, values short", true, 1,
         "<SinglePos index=\"0\" Format=\"2\"><Coverage><Glyph value=\"a\"/><Glyph value=\"b\"/></Coverage>"
         "<ValueFormat value=\"4\"/><Value index=\"0\" XAdvance=\"5\"/></SinglePos>",
         "fails its check"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Reader r({".notdef", "a", "b", "c", "acute", "grave"});
        // The companion lookup must belong to the same table as the broken one. Type 1 is single
        // substitution in GSUB and single positioning in GPOS, so the type written for lookup 1
        // below fits both.
        const std::string goodOne = c.gpos ? "<SinglePos index=\"1\" Format=\"1\"><Coverage><Glyph value=\"a\"/></Coverage>"
                                             "<ValueFormat value=\"4\"/><Value XAdvance=\"7\"/></SinglePos>"
                                           : good;
        const std::string lookups = "<Lookup index=\"0\"><LookupType value=\"" + std::to_string(c.type) +
                                    "\"/><LookupFlag value=\"0\"/>" + c.subtable + "</Lookup>" + "<Lookup index=\"1\"><LookupType value=\"1\"/><LookupFlag value=\"0\"/>" +
                                    goodOne + "</Lookup>";
        ASSERT_TRUE(r.read(doc(c.gpos ? gposWith(lookups, 2) : gsubWith(lookups, 2))));
        const std::string w = r.warnings();
        // Searching backwards from position 0 can match only at the start, so this tests that the
        // warning begins with the lookup and subtable numbers.
        EXPECT_EQ(w.rfind("lookup 0: subtable 0 left out: ", 0), 0u) << w;
        EXPECT_NE(w.find(c.reason), std::string::npos) << w;
        // One newline is one warning: the good subtable caused none, and the broken one was
        // reported once.
        EXPECT_EQ(std::count(w.begin(), w.end(), '\n'), 1) << w;
        // The good lookup is kept; the feature still names the first.
        const otl::TableType table = c.gpos ? otl::GPOS : otl::GSUB;
        // Lookup 0 has to stay in the table although its subtable is gone. If it were removed, the
        // good lookup would move to position 0 and this would be null.
        const otl::Lookup* kept = r.lookup(table, 1);
        ASSERT_NE(kept, nullptr);
        EXPECT_EQ(kept->subtables.size(), 1u);
        const auto& scripts = (c.gpos ? r.data->gpos : r.data->gsub).scripts;
        ASSERT_EQ(scripts.size(), 1u);
    }
}

// Entities are refused at their declaration: none is expanded, and no outside file is read.
TEST(LayoutTtxReader, EntityDeclarationsStopTheRead)
{
    // The reference sits in an attribute that the reader really uses, so an expanded entity would
    // end up as a glyph name.
    const std::string lookups = "<Lookup index=\"0\"><LookupType value=\"1\"/><LookupFlag value=\"0\"/>"
                                "<SingleSubst index=\"0\"><Substitution in=\"a\" out=\"&e;\"/></SingleSubst></Lookup>";
    // The first nests entities: x is 10 letters, y is 10 times x and e is 10 times y, so one
    // reference would grow to 1000 letters. The second would pull in a file from the system.
    const std::string bombs[] = {
        "<!DOCTYPE ttFont [<!ENTITY x \"bbbbbbbbbb\"><!ENTITY y \"&x;&x;&x;&x;&x;&x;&x;&x;&x;&x;\">"
        "<!ENTITY e \"&y;&y;&y;&y;&y;&y;&y;&y;&y;&y;\">]>",
        "<!DOCTYPE ttFont [<!ENTITY e SYSTEM \"file:///etc/hostname\">]>",
    };
    for (const std::string& dtd : bombs) {
        Reader r({".notdef", "a", "b"});
        // The declaration has to stand between the XML line and the root element, so doc() cannot
        // build this document. The read still returns true; only the warning and the empty table
        // tell what happened.
        ASSERT_TRUE(r.read("<?xml version=\"1.0\"?>\n" + dtd + "\n<ttFont>" + gsubWith(lookups) + "</ttFont>"));
        EXPECT_NE(r.warnings().find("declares entities"), std::string::npos) << r.warnings();
        EXPECT_TRUE(r.data->gsub.empty());
    }
}

// Each block has a Reader of its own, so the cases do not depend on one another.
TEST(LayoutTtxReader, DocumentLevel)
{
    // Without a style nothing happens; a bad stream empties the tables and still succeeds.
    {
        Reader r({".notdef", "a", "b"});
        ASSERT_TRUE(r.read(doc(gsubWith("<Lookup index=\"0\"><LookupType value=\"1\"/><LookupFlag value=\"0\"/>"
                                        "<SingleSubst index=\"0\"><Substitution in=\"a\" out=\"b\"/></SingleSubst></Lookup>"))));
        // Makes sure there is something to lose before the next steps check what is kept and what
        // is emptied.
        ASSERT_FALSE(r.data->gsub.empty());
        r.data->parentStyle = nullptr;
        // The missing style is noticed before the tables are cleared, so the layout read earlier
        // survives.
        EXPECT_FALSE(r.read(""));
        EXPECT_FALSE(r.data->gsub.empty());
        r.data->parentStyle = &r.style;
        // Calls readTTX directly, since read() always makes a good stream of its own. The failed
        // stream counts as an empty document: the old tables go, and the result is still true.
        std::istringstream bad;
        bad.setstate(std::ios::failbit);
        EXPECT_TRUE(r.data->readTTX(bad));
        EXPECT_TRUE(r.data->gsub.empty());
    }
    // A cut document keeps the tables that ended, not the scripts of the unfinished one, and says so.
    {
        Reader r({".notdef", "a", "b"});
        // GPOS comes first in the document, so it is complete when the text is cut inside GSUB.
        const std::string gpos = gposWith("<Lookup index=\"0\"><LookupType value=\"1\"/><LookupFlag value=\"0\"/>"
                                          "<SinglePos index=\"0\" Format=\"1\"><Coverage><Glyph value=\"a\"/></Coverage>"
                                          "<ValueFormat value=\"4\"/><Value XAdvance=\"7\"/></SinglePos></Lookup>");
        std::string full = doc(gpos + gsubWith("<Lookup index=\"0\"><LookupType value=\"1\"/><LookupFlag value=\"0\"/>"
                                               "<SingleSubst index=\"0\"><Substitution in=\"a\" out=\"b\"/></SingleSubst></Lookup>"));
        // The last "</LookupList>" is the one of GSUB. By then its scripts and features have been
        // read in full, yet they must not be kept, because the table itself never ended.
        ASSERT_TRUE(r.read(full.substr(0, full.rfind("</LookupList>"))));
        EXPECT_EQ(r.data->gpos.lookupsTable.lookups.size(), 1u);
        EXPECT_EQ(r.data->gpos.scripts.size(), 1u);
        EXPECT_TRUE(r.data->gsub.scripts.empty());
        EXPECT_NE(r.warnings().find("reading stopped"), std::string::npos);
    }
    // Extension lookups take the type of the subtables in their wrappers; the mark filtering set stays.
    {
        Reader r({".notdef", "a", "b"});
        ASSERT_TRUE(r.read(doc(gsubWith("<Lookup index=\"0\"><LookupType value=\"7\"/><LookupFlag value=\"16\"/>"
                                        "<ExtensionSubst index=\"0\" Format=\"1\"><ExtensionLookupType value=\"1\"/>"
                                        "<SingleSubst><Substitution in=\"a\" out=\"b\"/></SingleSubst></ExtensionSubst>"
                                        "<MarkFilteringSet value=\"3\"/></Lookup>"))));
        const otl::Lookup* l = r.lookup(otl::GSUB);
        ASSERT_NE(l, nullptr);
        // The document says type 7, the GSUB extension; the lookup kept has the type of what was
        // wrapped. Extensions are a matter of storage only.
        EXPECT_EQ(l->lookupType, otl::GSubSingle);
        EXPECT_EQ(l->subtables.size(), 1u);
        // Flag 16 is the bit that says a mark filtering set is in use, so flag and set number have
        // to survive together.
        EXPECT_EQ(l->flag.flags, 16);
        EXPECT_EQ(l->flag.markFilteringSet, 3);
        // The document's DefaultLangSys is kept as a language named DFLT under its script.
        const otl::Language& dflt = r.data->gsub.scripts.at(ot::Tag("latn")).languages.at(ot::Tag("DFLT"));
        ASSERT_EQ(dflt.features.size(), 1u);
        // The feature refers to the lookup by its id, not by the index 0 that the document gives.
        EXPECT_EQ(dflt.features.begin()->second.lookups, std::vector<int32_t>{l->id});
    }
    // Name records: only custom IDs, trimmed, platform capped, the language ID in hexadecimal, no duplicates.
    {
        Reader r({".notdef"});
        // The two records for name 256 differ only in white space and in how the language is
        // written; "409" and "0x409" are both read as hexadecimal. Once cleaned up they are equal
        // and only one stays, while name 2 is no custom name and is skipped.
        const std::string names = "<name><namerecord nameID=\"256\" platformID=\"7\" platEncID=\"1\" langID=\"409\">\n"
                                  "  Swash \n</namerecord><namerecord nameID=\"2\" platformID=\"3\">Regular</namerecord>"
                                  "<namerecord nameID=\"256\" platformID=\"7\" platEncID=\"1\" langID=\"0x409\">Swash"
                                  "</namerecord></name>";
        ASSERT_TRUE(r.read(doc(names)));
        ASSERT_EQ(r.style.names.records.size(), 1u);
        const ot::NameTableRecordData& n = r.style.names.records.begin()->second;
        EXPECT_EQ(n.nameID, 256);
        // Platform 7 in the document is brought down to 4, the highest value kept.
        EXPECT_EQ(n.platformID, 4);
        EXPECT_EQ(n.languageID, 0x409);
        EXPECT_EQ(n.text, "Swash");
    }
}

// Anchors keep their classes: an empty one stays absent, an indexed one lands at its class.
TEST(LayoutTtxReader, MarkAnchorsKeepTheirClasses)
{
    const std::string anchor = "<XCoordinate value=\"10\"/><YCoordinate value=\"20\"/>";
    // The marks use classes 0 and 1, so every base and every ligature component needs two anchor
    // slots, whether or not the document fills both.
    const std::string marks = "<MarkArray><MarkRecord index=\"0\"><Class value=\"0\"/><MarkAnchor Format=\"1\">" + anchor +
                              "</MarkAnchor></MarkRecord><MarkRecord index=\"1\"><Class value=\"1\"/><MarkAnchor Format=\"1\">" +
                              anchor + "</MarkAnchor></MarkRecord></MarkArray>";
    // Covers both ways to lack an anchor: the base marks class 0 with empty="1", while the first
    // ligature component leaves class 0 out and begins at index 1.
    const std::string lookups =
        "<Lookup index=\"0\"><LookupType value=\"4\"/><LookupFlag value=\"0\"/><MarkBasePos index=\"0\" Format=\"1\">"
        "<MarkCoverage><Glyph value=\"acute\"/><Glyph value=\"grave\"/></MarkCoverage><BaseCoverage><Glyph value=\"a\"/>"
        "</BaseCoverage>" + marks + "<BaseArray><BaseRecord index=\"0\"><BaseAnchor index=\"0\" empty=\"1\"/>"
        "<BaseAnchor index=\"1\" Format=\"2\">" + anchor + "<AnchorPoint value=\"4\"/></BaseAnchor></BaseRecord></BaseArray>"
        "</MarkBasePos></Lookup><Lookup index=\"1\"><LookupType value=\"5\"/><LookupFlag value=\"0\"/>"
        "<MarkLigPos index=\"0\" Format=\"1\"><MarkCoverage><Glyph value=\"acute\"/><Glyph value=\"grave\"/></MarkCoverage>"
        "<LigatureCoverage><Glyph value=\"fi\"/></LigatureCoverage>" + marks + "<LigatureArray><LigatureAttach index=\"0\">"
        "<ComponentRecord index=\"0\"><LigatureAnchor index=\"1\" Format=\"3\">" + anchor + "<XDeviceTable>"
        "<StartSize value=\"11\"/><EndSize value=\"13\"/><DeltaFormat value=\"1\"/><DeltaValue value=\"[1, 0, -1]\"/>"
        "</XDeviceTable></LigatureAnchor></ComponentRecord><ComponentRecord index=\"1\"><LigatureAnchor index=\"0\" Format=\"1\">" +
        anchor + "</LigatureAnchor><LigatureAnchor index=\"1\" empty=\"1\"/></ComponentRecord></LigatureAttach></LigatureArray>"
        "</MarkLigPos></Lookup>";
    Reader r({".notdef", "a", "fi", "acute", "grave"});
    ASSERT_TRUE(r.read(doc(gposWith(lookups, 2))));
    EXPECT_EQ(r.warnings(), "");
    const auto* base = dynamic_cast<const otl::LpMarkToBase*>(r.lookup(otl::GPOS, 0)->subtables.front());
    ASSERT_NE(base, nullptr);
    ASSERT_EQ(base->baseRecords.size(), 1u);
    ASSERT_EQ(base->baseRecords[0].size(), 2u);
    // The empty anchor keeps its slot as null; dropping it would move the class 1 anchor to class
    // 0 and attach the wrong marks.
    EXPECT_EQ(base->baseRecords[0][0], nullptr);
    ASSERT_NE(base->baseRecords[0][1], nullptr);
    // Format 2 adds a contour point to the coordinates, and AnchorPoint has to arrive with the
    // anchor.
    EXPECT_EQ(base->baseRecords[0][1]->contourPoint, 4);
    const auto* lig = dynamic_cast<const otl::LpMarkToLigature*>(r.lookup(otl::GPOS, 1)->subtables.front());
    ASSERT_NE(lig, nullptr);
    ASSERT_EQ(lig->ligatureRecords.size(), 1u);
    const otl::LigatureComponents& components = lig->ligatureRecords[0];
    ASSERT_EQ(components.size(), 2u);
    EXPECT_EQ(lig->classCount, 2);
    // The document says nothing about this class; the slot exists only because the other anchor
    // was put at its index instead of being appended.
    EXPECT_EQ(components[0][0], nullptr);
    ASSERT_NE(components[0][1], nullptr);
    ASSERT_NE(components[0][1]->xDevice, nullptr);
    const auto& d = components[0][1]->xDevice->records;
    // One record per size from StartSize to EndSize: 11 to 13 gives three, with the deltas 1, 0
    // and -1 handed out in that order.
    ASSERT_EQ(d.size(), 3u);
    EXPECT_EQ(d[0].size, 11);
    EXPECT_EQ(d[0].delta, 1);
    EXPECT_EQ(d[2].delta, -1);
    ASSERT_NE(components[1][0], nullptr);
    EXPECT_EQ(components[1][1], nullptr);
}

// Contextual rules of every format become rules by coverage, with their lookups resolved to ids.
TEST(LayoutTtxReader, ContextualFormatsBecomeCoverageRules)
{
    // The lookup that the rules call. It is second in the list but not in the feature, as gsubWith
    // is used with its default count of 1.
    const std::string target = "<Lookup index=\"1\"><LookupType value=\"1\"/><LookupFlag value=\"0\"/>"
                               "<SingleSubst><Substitution in=\"b\" out=\"c\"/></SingleSubst></Lookup>";
    // Sequence index 1 is the second input glyph, b, which the called lookup turns into c.
    const std::string record = "<SubstLookupRecord index=\"0\"><SequenceIndex value=\"1\"/><LookupListIndex value=\"1\"/>"
                               "</SubstLookupRecord>";
    // The same rule, a followed by b, in three forms. In formats 1 and 2 the first glyph comes
    // from the coverage or the class set, so Input index 0 is the second glyph; format 3 lists
    // both positions as coverages.
    const std::string formats[] = {
        "<ChainContextSubst index=\"0\" Format=\"1\"><Coverage><Glyph value=\"a\"/></Coverage><ChainSubRuleSet index=\"0\">"
        "<ChainSubRule index=\"0\"><Input index=\"0\" value=\"b\"/>" + record + "</ChainSubRule></ChainSubRuleSet></ChainContextSubst>",
        "<ChainContextSubst index=\"0\" Format=\"2\"><Coverage><Glyph value=\"a\"/></Coverage><BacktrackClassDef/>"
        "<InputClassDef><ClassDef glyph=\"a\" class=\"1\"/><ClassDef glyph=\"b\" class=\"2\"/></InputClassDef><LookAheadClassDef/>"
        "<ChainSubClassSet index=\"0\" empty=\"1\"/><ChainSubClassSet index=\"1\"><ChainSubClassRule index=\"0\">"
        "<Input index=\"0\" value=\"2\"/>" + record + "</ChainSubClassRule></ChainSubClassSet></ChainContextSubst>",
        "<ChainContextSubst index=\"0\" Format=\"3\"><InputCoverage index=\"0\"><Glyph value=\"a\"/></InputCoverage>"
        "<InputCoverage index=\"1\"><Glyph value=\"b\"/></InputCoverage>" + record + "</ChainContextSubst>",
    };
    for (const std::string& f : formats) {
        // The first 60 characters reach past the Format attribute, which is what tells the three
        // apart.
        SCOPED_TRACE(f.substr(0, 60));
        Reader r({".notdef", "a", "b", "c"});
        ASSERT_TRUE(r.read(doc(gsubWith("<Lookup index=\"0\"><LookupType value=\"6\"/><LookupFlag value=\"0\"/>" + f +
                                        "</Lookup>" + target))));
        EXPECT_EQ(r.warnings(), "");
        const otl::Lookup* l = r.lookup(otl::GSUB, 0);
        ASSERT_EQ(l->subtables.size(), 1u);
        const auto* c = dynamic_cast<const otl::LsChainedContext*>(l->subtables.front());
        ASSERT_NE(c, nullptr);
        // In format 2, the set for class 0 is marked empty and must not add a rule of its own.
        ASSERT_EQ(c->rules.elements.size(), 1u);
        const otl::Context* rule = c->rules.elements.front();
        ASSERT_EQ(rule->input.elements.size(), 2u);
        // Class 1 of the format 2 case has to be turned back into its only glyph, a. The ids come
        // from the global name table, so they are looked up there and not taken from the glyph
        // order.
        EXPECT_EQ(rule->input.elements.front()->glyphs(), std::list<unsigned>{otl::_names.id("a")});
        EXPECT_EQ(rule->input.elements.back()->glyphs(), std::list<unsigned>{otl::_names.id("b")});
        ASSERT_EQ(rule->records.size(), 1u);
        EXPECT_EQ(rule->records.front().sequenceIndex, 1);
        // The document gives list position 1; the rule holds the id of the lookup found there, so
        // it stays right if positions change.
        EXPECT_EQ(rule->records.front().lookupIndex, r.lookup(otl::GSUB, 1)->id);
    }
}

// Size parameters travel with their feature; a read through the layout features rebuilds the
// font's binary tables.
TEST(LayoutTtxReader, FeatureParametersAndTheFontsTables)
{
    FontOfNames names({".notdef", "a", "b"});
    ts::Style style;
    // Goes through LayoutFea and not through the Reader helper, because it is this class that puts
    // the compiled tables into the font.
    otl::LayoutFea fea(&names.font, &names.font, &style, &style);
    std::string body = gsubWith("<Lookup index=\"0\"><LookupType value=\"1\"/><LookupFlag value=\"0\"/>"
                                "<SingleSubst><Substitution in=\"a\" out=\"b\"/></SingleSubst></Lookup>");
    // The search text ends in ">", so it passes over FeatureList and FeatureRecord and finds the
    // Feature element itself. The parameters go in front of its lookup indices.
    body.replace(body.find("<Feature>"), 9,
                 "<Feature><FeatureParamsSize><DesignSize value=\"100\"/><SubfamilyID value=\"2\"/>"
                 "<SubfamilyNameID value=\"256\"/><RangeStart value=\"80\"/><RangeEnd value=\"120\"/></FeatureParamsSize>");
    std::istringstream in(doc(body));
    ASSERT_TRUE(fea.readTTX(in));
    const otl::FeatureTable& f =
        fea.binData.gsub.scripts.at(ot::Tag("latn")).languages.at(ot::Tag("DFLT")).features.begin()->second;
    const auto* size = dynamic_cast<const otl::FeatureParams_size*>(f.featureParams);
    ASSERT_NE(size, nullptr);
    EXPECT_EQ(size->designSize, 100);
    EXPECT_EQ(size->subfamilyNameID, 256);
    EXPECT_EQ(size->rangeEnd, 120);
    // No explicit compile was asked for: readTTX alone has to leave a GSUB in the font.
    EXPECT_EQ(names.font.tables.count("GSUB"), 1u);
}

// Inputs the fuzzer once broke the reader with: read, then written as binary and TTX, unharmed.
TEST(LayoutTtxReader, FuzzRegressions)
{
    const std::string dir = std::string(ORVANTA_SOURCE_DIR) + "/tests/fuzz/regressions/layout_ttx";
    // One file name per line; a new input dropped into the directory is picked up without a change
    // here.
    const std::list<std::string> files = lines(run("ls " + dir));
    ASSERT_FALSE(files.empty());
    for (const std::string& f : files) {
        SCOPED_TRACE(f);
        // The glyph names are a small common set; names in an input that are not among them are
        // part of what the reader has to cope with.
        Reader r({".notdef", "a", "b", "c", "f", "i", "fi", "acute", "grave"});
        // Even a broken document must count as read; its problems belong in the warnings, which
        // are not checked here.
        EXPECT_TRUE(r.read(readFile(dir + "/" + f)));
        const otl::GlyphOrder order(r.names->font.glyphs);
        for (otl::TableType type : {otl::GSUB, otl::GPOS}) {
            std::stringstream bytes(std::ios::in | std::ios::out | std::ios::binary);
            ot::Stream s(&bytes);
            // The writer may refuse what such an input left behind, but only by throwing
            // ot::Exception. Any other exception escapes and fails the test.
            try {
                r.data->writeBinaryTable(&s, type, order, true);
            } catch (const ot::Exception&) {
            }
        }
        std::ostringstream out;
        // Called directly and not through ttx(), which would expect success; here it is enough
        // that the writer returns.
        r.data->writeTTX(out, false, true);
    }
}
