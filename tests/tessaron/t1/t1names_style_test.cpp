// Type 1 and Mac style names: family, style, flags and metrics from font dictionaries, metric files
// and FOND records, under each family grouping.
#include "tessaron/core/Font.h"
#include "tessaron/io/Parser.h"
#include "tessaron/core/Style.h"
#include "tessaron/t1/T1Names.h"
#include "tessaron/mac/FondData.h"
#include "tessaron/t1/AFMData.h"
#include "tessaron/t1/T1Data.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using G = ts::Options::T1Import::FamilyGrouping;

// parser.options points at the options member of the same object, so keep a Request where it was
// built: a copied pointer would still lead to the first object.
struct Request {
    ts::Options options;
    io::Parser parser;
    explicit Request(G g, bool macNaming = false) {
        options.t1import.familyGrouping = g;
        options.t1import.readMacSpecificNaming = macNaming;
        parser.options = &options;
        // EmptyNamesFallBackToFondAndMacNaming expects the bare SampleSuitcase as the Mac name, so
        // folder and extension have to be cut off there.
        parser.setFileName("/tmp/SampleSuitcase.bin");
    }
};

// The style is given up through remove(), not delete. A copy of this holder would call remove() a
// second time on the same style, so the tests keep one per scope and pass the raw pointer s.s to
// the functions.
struct StylePtr {
    ts::Style* s = new ts::Style();
    ~StylePtr() { s->remove(); }
    ts::Style* operator->() const { return s; }
};

// All four arguments are plain strings, so a swapped pair still compiles: the order is full name,
// family, weight, PostScript name.
t1::T1Data dict(const char* full, const char* family, const char* weight, const char* ps) {
    t1::T1Data d;
    d.fullName = full;
    d.familyName = family;
    d.weight = weight;
    d.fontName = ps;
    return d;
}

} // namespace

// Font dictionaries as Type 1 fonts carry them, each read without metrics or FOND.
TEST(T1NamesWindows, FamilyAndStyleByGrouping) {
    // presetTsn is input, the style name already present before the call. The fields from tfn on
    // are expected results.
    struct Row {
        G g;
        const char* full;
        const char* family;
        const char* weight;
        const char* ps;
        const char* presetTsn;
        const char* tfn;
        const char* tsn;
        const char* slope;
        bool bold;
        bool italic;
        double weightClass;
    };
    // The last five rows show where the groupings part. With Keep preset, Apple replaces it by
    // Regular while Smart leaves it. PostScript splits the font name at its first hyphen, so
    // Sample-Bold-Italic gives Sample and Bold-Italic, and SampleRoman without a hyphen becomes
    // the family as a whole, with style Regular. Under Windows the word Italic in the full name
    // reaches neither the style name nor the slope nor the flag.
    const Row rows[] = {
        {G::Smart, "Nimbus Sans Bold Oblique", "Nimbus Sans", "Bold", "NimbusSans-BoldOblique", "", "Nimbus Sans",
         "Bold Oblique", "Oblique", true, true, 700},
        {G::Apple, "Nimbus Sans Bold Oblique", "Nimbus Sans", "Bold", "NimbusSans-BoldOblique", "", "Nimbus Sans",
         "Bold Oblique", "Oblique", true, true, 700},
        // Classic leaves the reader's style name in its naming step.
        {G::Classic, "Nimbus Sans Bold Oblique", "Nimbus Sans", "Bold", "NimbusSans-BoldOblique", "Bold Oblique",
         "Nimbus Sans", "Bold Oblique", "Oblique", true, true, 700},
        {G::Smart, "Sample-Bold", "Sample", "Bold", "Sample-Bold", "", "Sample", "Bold", "Plain", true, false, 700},
        {G::Apple, "Sample", "Sample", "Medium", "Sample", "Keep", "Sample", "Regular", "Plain", false, false, 400},
        {G::Smart, "Sample", "Sample", "Medium", "Sample", "Keep", "Sample", "Keep", "Plain", false, false, 400},
        {G::PostScript, "Sample Bold Italic", "Sample", "Bold", "Sample-Bold-Italic", "", "Sample", "Bold-Italic",
         "Italic", true, true, 700},
        {G::PostScript, "Sample", "Sample", "Roman", "SampleRoman", "", "SampleRoman", "Regular", "Plain", false,
         false, 400},
        {G::Windows, "Nimbus Roman Italic", "Nimbus Roman", "Regular", "NimbusRoman-Italic", "", "Nimbus Roman",
         "Regular", "Plain", false, false, 400},
    };
    for (const Row& r : rows) {
        // The same PostScript name appears under several groupings, so the grouping number is
        // needed to tell which row failed.
        SCOPED_TRACE(std::string(r.ps) + " grouping " + std::to_string(int(r.g)));
        Request req(r.g);
        StylePtr s;
        s->names.tsn = r.presetTsn;
        EXPECT_TRUE(io::ProcessT1NamesWindows(req.parser, s.s, dict(r.full, r.family, r.weight, r.ps), nullptr));
        EXPECT_EQ(s->names.tfn, r.tfn);
        EXPECT_EQ(s->names.tsn, r.tsn);
        EXPECT_EQ(s->names.psn, r.ps);
        EXPECT_EQ(s->names.slope, r.slope);
        EXPECT_EQ(s->flags.bold, r.bold);
        EXPECT_EQ(s->flags.italic, r.italic);
        EXPECT_DOUBLE_EQ(s->metrics.weight, r.weightClass);
        // The weight name follows the number, not the dictionary's word: Medium and Roman both end
        // at 400 and so both get the name for 400.
        EXPECT_EQ(s->names.weight, ts::Font::weightName(unsigned(r.weightClass)));
        EXPECT_EQ(s->names.mrn, s->names.ffn);
    }
}

// Single makes the full name the family in all three family fields and Regular the style in both
// style fields.
TEST(T1NamesWindows, SingleKeepsOneFamilyAndNoFlags) {
    Request req(G::Single);
    StylePtr s;
    // Both flags are set here so that the checks below can show that Single ignores the metrics:
    // the style must still end neither bold nor italic.
    t1::AFMData afm;
    afm.italic = true;
    afm.bold = true;
    afm.menuName = "Menu";
    io::ProcessT1NamesWindows(req.parser, s.s, dict("Sample Book", "Sample", "Book", "Sample-Book"), &afm);
    EXPECT_EQ(s->names.ffn, "Sample Book");
    EXPECT_EQ(s->names.tfn, "Sample Book");
    EXPECT_EQ(s->names.sgn, "Sample Book");
    EXPECT_EQ(s->names.tsn, "Regular");
    EXPECT_EQ(s->names.sln, "Regular");
    EXPECT_FALSE(s->flags.bold);
    EXPECT_FALSE(s->flags.italic);
}

TEST(T1NamesWindows, MetricsGiveFlagsNamesAndValues) {
    Request req(G::Smart);
    StylePtr s;
    t1::AFMData afm;
    afm.fullName = "Sample Italic";
    afm.familyName = "Sample";
    afm.menuName = "Sample";
    afm.italic = true;
    // The panose text is expected back character for character in names.dict, not as parsed
    // numbers.
    afm.panose = "2 0 5 3 0 0 0 2 0 4";
    afm.ascender = 718;
    afm.descender = -207;
    // A dictionary without full or family name: the AFM's names decide.
    io::ProcessT1NamesWindows(req.parser, s.s, dict("", "", "Regular", "Sample-Italic"), &afm);
    EXPECT_EQ(s->names.ffn, "Sample Italic");
    EXPECT_EQ(s->names.tfn, "Sample");
    EXPECT_EQ(s->names.tsn, "Italic");
    EXPECT_EQ(s->names.slope, "Italic");
    EXPECT_TRUE(s->flags.italic);
    EXPECT_FALSE(s->flags.bold);
    EXPECT_EQ(s->names.dict.at("panose"), afm.panose);
    // AFM values go into the metrics unscaled, unlike the FOND's fractions, which are multiplied
    // by the em size.
    EXPECT_DOUBLE_EQ(s->metrics.ascender, 718);
    EXPECT_DOUBLE_EQ(s->metrics.descender, -207);
    EXPECT_EQ(s->names.msn, "Sample");
}

// A weight of 400 counts as not yet decided, so the word Bold may raise it to 700. A preset of 300
// is information from the reader and must survive, although the names say Bold.
TEST(T1NamesWeight, MetricsWeightOtherThan400IsKept) {
    for (double preset : {300.0, 400.0}) {
        Request req(G::Classic);
        StylePtr s;
        s->metrics.weight = preset;
        s->names.tsn = "Bold";
        io::ProcessT1NamesWindows(req.parser, s.s, dict("Sample Bold", "Sample", "Bold", "Sample-Bold"), nullptr);
        const double expected = preset == 400.0 ? 700.0 : preset;
        EXPECT_DOUBLE_EQ(s->metrics.weight, expected);
        // The name has to agree with the number that was kept: for the 300 preset it is the name
        // for 300, even though the dictionary's weight is Bold.
        EXPECT_EQ(s->names.weight, ts::Font::weightName(unsigned(expected)));
        EXPECT_EQ(s->names.tsn, "Bold");
    }
}

TEST(T1NamesWidth, WidthWordAtStartOfFamilyIsNotSeen) {
    struct Row {
        const char* full;
        const char* family;
        double width;
        const char* name;
    };
    // Condensed at the very start gives the normal width 5, while the same word after Sample gives
    // 3. The short form Cond is also recognised, even when it is part of the family name, and the
    // stored width name is still the long Condensed.
    const Row rows[] = {
        {"Condensed Sans", "Condensed Sans", 5, "Normal"},
        {"Sample Condensed", "Sample", 3, "Condensed"},
        {"Sample Cond", "Sample Cond", 3, "Condensed"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.full);
        Request req(G::Smart);
        StylePtr s;
        // The PostScript name X carries no width word, so the result rests on the full and family
        // names.
        io::ProcessT1NamesWindows(req.parser, s.s, dict(r.full, r.family, "Regular", "X"), nullptr);
        EXPECT_DOUBLE_EQ(s->metrics.width, r.width);
        EXPECT_EQ(s->names.width, r.name);
    }
}

namespace {

// The style bits and the style name are separate arguments, so a test can let them disagree.
// family becomes fondName and mapFamily becomes familyName, and the tests tell the two apart by
// their results.
mac::FondData fondRecord(bool bold, bool italic, const char* family, const char* mapFamily, const char* mapStyle) {
    mac::FondData f;
    f.style.bold = bold;
    f.style.italic = italic;
    f.fondName = family;
    f.familyName = mapFamily;
    f.styleName = mapStyle;
    // FOND metrics are fractions of the em: 0.8 turns into 800 at 1000 units and into 1638.4 at
    // 2048.
    f.ascent = 0.8;
    f.descent = -0.2;
    f.leading = 0.05;
    return f;
}

} // namespace

TEST(T1NamesMac, FondNamesFlagsAndRatios) {
    struct Row {
        G g;
        const char* full;
        const char* family;
        const char* ffn;
        const char* tfn;
        const char* tsn;
        bool bold; // the style name and slope, not the FOND's bits, decide the final flags
    };
    // Classic takes both family names from the FOND, whereas Smart and Apple prefer the
    // dictionary. Only when the dictionary has no family, as in the third row, does Smart fall
    // back to Mapped. Apple keeps the dictionary's Sample but has the FOND's style name Bold
    // Italic. PostScript splits Sample-BoldItalic at the hyphen and uses neither the FOND's family
    // nor its style name.
    const Row rows[] = {
        {G::Smart, "Sample", "Sample", "Sample", "Sample", "Regular", false},  // italic from the FOND's slope
        {G::Smart, "Sample Bold Italic", "Sample", "Sample Bold Italic", "Sample", "Bold Italic", true},
        {G::Smart, "Other Name", "", "Other Name", "Mapped", "Bold Italic", true},
        {G::Classic, "Sample Bold Italic", "Sample", "FondFamily", "Mapped", "Bold Italic", true},
        {G::Apple, "Other Name", "Sample", "Other Name", "Sample", "Bold Italic", true},
        {G::PostScript, "Sample Bold Italic", "Sample", "Sample-BoldItalic", "Sample", "BoldItalic", true},
    };
    // One record with both bits set serves all the rows, so differences between them come from the
    // grouping and the dictionary names.
    const mac::FondData fond = fondRecord(true, true, "FondFamily", "Mapped", "Bold Italic");
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.full) + " grouping " + std::to_string(int(r.g)));
        Request req(r.g);
        StylePtr s;
        // The dictionary weight is Bold in each row too, yet the first row must end without the
        // bold flag because its style name is Regular.
        EXPECT_TRUE(io::ProcessT1NamesMac(req.parser, s.s, dict(r.full, r.family, "Bold", "Sample-BoldItalic"),
                                          &fond, nullptr));
        EXPECT_EQ(s->names.ffn, r.ffn);
        EXPECT_EQ(s->names.tfn, r.tfn);
        EXPECT_EQ(s->names.tsn, r.tsn);
        // The group name is the FOND's own name under each grouping tested, even where tfn comes
        // from elsewhere.
        EXPECT_EQ(s->names.sgn, "FondFamily");
        EXPECT_EQ(s->flags.bold, r.bold);
        EXPECT_TRUE(s->flags.italic);
        EXPECT_DOUBLE_EQ(s->metrics.ascender, 800);
        EXPECT_DOUBLE_EQ(s->metrics.descender, -200);
        EXPECT_DOUBLE_EQ(s->metrics.lineGap, 50);
        EXPECT_EQ(s->names.mrn, s->names.ffn);
    }
}

// With no full or family name in the dictionary, the full name is put together from the FOND's
// name and the word Roman.
TEST(T1NamesMac, EmptyNamesFallBackToFondAndMacNaming) {
    Request req(G::Smart, true);
    StylePtr s;
    const mac::FondData fond = fondRecord(false, false, "FondFamily", "Mapped", "Roman");
    io::ProcessT1NamesMac(req.parser, s.s, dict("", "", "Roman", "Sample-Roman"), &fond, nullptr);
    EXPECT_EQ(s->names.ffn, "FondFamily Roman");
    // Here mrn is the family alone, not a copy of ffn as in the tests without Mac naming.
    EXPECT_EQ(s->names.mrn, "FondFamily");
    EXPECT_EQ(s->names.msn, "SampleSuitcase");
    EXPECT_EQ(s->names.slope, "Roman"); // the slope word of the style name
}

// A null FOND is allowed in this function and leads to the same names as the Windows one. Two
// requests and two styles keep the results of one call from becoming the input of the other.
TEST(T1NamesMac, WithoutFondIsTheWindowsNaming) {
    const t1::T1Data d = dict("Sample Bold", "Sample", "Bold", "Sample-Bold");
    Request a(G::Apple), b(G::Apple);
    StylePtr sa, sb;
    io::ProcessT1NamesMac(a.parser, sa.s, d, nullptr, nullptr);
    io::ProcessT1NamesWindows(b.parser, sb.s, d, nullptr);
    EXPECT_EQ(sa->names.tsn, sb->names.tsn);
    EXPECT_EQ(sa->names.sgn, sb->names.sgn);
    EXPECT_EQ(sa->names.ffn, sb->names.ffn);
}

// The style already has names when the FOND arrives, and the grouping decides which are replaced.
// Smart takes the group from the FOND and the style link from tsn. Classic keeps both old values
// but changes the full name to FondFamily. Single sets the group to the family name Sample. The
// FOND's bold bit is set throughout, but the flag follows the final sln, so just the Smart row
// ends bold.
TEST(T1NamesMacStyle, FondAppliedToAStyleReadBefore) {
    struct Row {
        G g;
        const char* sgn;
        const char* sln;
        const char* ffn;
        bool bold;
    };
    const Row rows[] = {
        {G::Smart, "FondFamily", "Bold", "Sample Bold", true},
        {G::Classic, "OldGroup", "Regular", "FondFamily", false},
        {G::Single, "Sample", "Regular", "Sample Bold", false},
    };
    const mac::FondData fond = fondRecord(true, false, "FondFamily", "Mapped", "Bold");
    for (const Row& r : rows) {
        SCOPED_TRACE(int(r.g));
        Request req(r.g);
        StylePtr s;
        s->names.tfn = "Sample";
        s->names.tsn = "Bold";
        s->names.sgn = "OldGroup";
        s->names.sln = "Regular";
        s->names.ffn = "Sample Bold";
        // The em size must be in place before the call, since the FOND's fractions are scaled by
        // it. A value other than 1000 shows that the size is really read from the style.
        s->metrics.upm = 2048;
        EXPECT_TRUE(io::ProcessMacStyle(req.parser, s.s, &fond));
        EXPECT_EQ(s->names.sgn, r.sgn);
        EXPECT_EQ(s->names.sln, r.sln);
        EXPECT_EQ(s->names.ffn, r.ffn);
        EXPECT_EQ(s->flags.bold, r.bold);
        EXPECT_TRUE(s->source.hasFond);
        EXPECT_DOUBLE_EQ(s->metrics.ascender, 2048 * 0.8);
        EXPECT_EQ(s->names.slope, "Plain");
    }
}

// The FOND is checked before the style: with both null the code is 1003, and 1006 appears when a
// FOND is given but the style is null.
TEST(T1NamesMacStyle, MissingFondOrStyleThrows) {
    Request req(G::Smart);
    StylePtr s;
    const mac::FondData fond;
    // The cast is needed because a braced list in a range loop must have elements of one type, and
    // a bare nullptr has its own.
    for (ts::Style* style : {s.s, static_cast<ts::Style*>(nullptr)}) {
        try {
            io::ProcessMacStyle(req.parser, style, nullptr);
            // ADD_FAILURE records the failure and lets the loop go on to the second style, where
            // FAIL would leave the test.
            ADD_FAILURE() << "no exception";
        } catch (const io::Exception& e) {
            EXPECT_EQ(e.code, 1003);
        }
    }
    try {
        io::ProcessMacStyle(req.parser, nullptr, &fond);
        ADD_FAILURE() << "no exception";
    } catch (const io::Exception& e) {
        EXPECT_EQ(e.code, 1006);
    }
}

// The default ascent and descent span exactly one em, 0.75 + 0.25, so a record without metrics
// still gives usable heights.
TEST(T1NamesRecords, FondDefaultsAndKerningScale) {
    mac::FondData f;
    EXPECT_DOUBLE_EQ(f.ascent, 0.75);
    EXPECT_DOUBLE_EQ(f.descent, -0.25);
    EXPECT_DOUBLE_EQ(f.leading, 0);
    EXPECT_EQ(f.resourceId, 0);
    EXPECT_FALSE(f.style.bold || f.style.italic);

    t1::AFMData afm;
    afm.pairs.emplace_back("A", "V", -80.0);
    // The factor is applied to the stored pairs in place: -80 * 2.048 = -163.84.
    afm.scaleKerning(2.048);
    EXPECT_DOUBLE_EQ(afm.pairs.front().value, -163.84);
}
