// Compiled layout data with the binary table reader and writer: hand-made tables for the odd corners
// of the format, damaged tables, list order, pruning on write and the operations on compiled data.
#include "tessaron/opentype/FeaBinData.h"
#include "tessaron/opentype/FeatureParams.h"
#include "tessaron/opentype/LayoutBinParser.h"
#include "tessaron/opentype/LayoutBinWriter.h"
#include "tessaron/sfnt/Exception.h"
#include "tessaron/support/FileSystem.h"

#include "layout_test_support.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace layouttest;

namespace {

// Words of a table under construction; tags go in as two words.
struct Words {
    std::vector<uint16_t> w;
    // Returns the table itself, so a whole record can be written as one chain in the order of its
    // fields.
    Words& operator<<(uint16_t v)
    {
        w.push_back(v);
        return *this;
    }
    // Packs four characters high byte first: "liga" gives 0x6C69 and 0x6761. Exactly four are
    // read, so shorter tags have to be padded with spaces, as in "DEU ".
    Words& tag(const char* t)
    {
        w.push_back(uint16_t((uint8_t(t[0]) << 8) | uint8_t(t[1])));
        w.push_back(uint16_t((uint8_t(t[2]) << 8) | uint8_t(t[3])));
        return *this;
    }
    std::string bytes() const { return bytesOf(w); }
};

// Built once and shared, so glyph index n means the same glyph when a table is built, written and
// read back in these tests.
const otl::GlyphOrder& order20()
{
    static const otl::GlyphOrder o = numberedOrder("bin", 20);
    return o;
}

// Parses a table and returns the parser's warnings. Damage inside the lists is expected to show up
// as warnings while go() still returns true; only a false result fails the test here.
std::vector<std::string> load(otl::FeaturesData& data, const std::string& bytes, otl::TableType type = otl::GSUB)
{
    std::stringstream in(bytes, std::ios::in | std::ios::binary);
    ot::Stream s(&in);
    otl::ot_bin_layout::LayoutBinParser p;
    EXPECT_TRUE(p.go(&data, &s, type, order20()));
    return p.warnings;
}

std::string write(const otl::FeaturesData& data)
{
    std::stringstream out(std::ios::in | std::ios::out | std::ios::binary);
    ot::Stream s(&out);
    otl::ot_bin_layout::LayoutBinWriter w;
    EXPECT_TRUE(w.go(&data, &s, order20()));
    return out.str();
}

// Uses at(), so a missing script or language throws and fails the test, where operator[] on a map
// would add an empty entry and hide it.
const otl::Language& lang(const otl::FeaturesData& d, const char* script, const char* language)
{
    return d.scripts.at(ot::Tag(script)).languages.at(ot::Tag(language));
}

// One GSUB single substitution lookup (bin1 -> bin2) at the given place.
otl::Lookup* singleLookup(otl::FeaturesData& d, int32_t id, unsigned from = 1, unsigned to = 2)
{
    // The number asked for is used only while it is free; the LookupNumbers test shows what
    // happens to one that is taken.
    otl::Lookup* l = d.lookupsTable.createLookup(id);
    l->tableType = otl::GSUB;
    l->lookupType = otl::GSubSingle;
    // The subtable is given the address of this table's namedCoverages member, which ties it to
    // the table. The copy test further down checks that this link is set anew in a copy.
    auto* st = new otl::LsSingle(&d.lookupsTable.namedCoverages);
    st->coverage.set({order20().glyphIDByIndex(uint16_t(from))});
    st->substitutes.set({order20().glyphIDByIndex(uint16_t(to))});
    l->addSubtable(st);
    return l;
}

void addFeature(otl::FeaturesData& d, const char* script, const char* language, const char* feature,
                std::vector<int32_t> lookups)
{
    // Can be called repeatedly for one script: further languages are added to those already there.
    // Calling it again for the same feature of a language replaces that feature's lookup list.
    otl::Language& l = d.scripts.createNew(ot::Tag(script)).languages[ot::Tag(language)];
    // operator[] creates the entry under its key but leaves the tag inside it unset, so the tag is
    // stored a second time; the same goes for the feature below.
    l.tag = ot::Tag(language);
    otl::FeatureTable& f = l.features[ot::Tag(feature)];
    f.tag = ot::Tag(feature);
    f.lookups = std::move(lookups);
}

} // namespace

TEST(LayoutBin, LookupTypeCodes)
{
    using namespace otl::ot_bin_layout;
    // Type 9 is the extension in GPOS, while GSUB ends at type 8, so the same code has to give no
    // type there.
    EXPECT_EQ(makeLookupType(9, otl::GPOS), otl::GPosExtension);
    EXPECT_EQ(makeLookupType(9, otl::GSUB), otl::NoLookupType);
    EXPECT_EQ(makeLookupType(8, otl::GSUB), otl::GSubReverseChainedContext);
    EXPECT_EQ(makeLookupType(0, otl::GPOS), otl::NoLookupType);
    EXPECT_EQ(makeLookupType(1, otl::GDEF), otl::NoLookupType);
    EXPECT_EQ(makeLookupTypeCode(otl::GSubLigature, otl::GSUB), 4);
    // A lookup type that belongs to the other table gives 0, which is no valid type code in either
    // table.
    EXPECT_EQ(makeLookupTypeCode(otl::GSubLigature, otl::GPOS), 0);
    // Both tables share one numbering in LookupType: 9 still belongs to GPOS, 10 to neither, 11 to
    // GSUB, and 19 lies past the end.
    EXPECT_EQ(otl::getTableType(otl::LookupType(9)), otl::GPOS);
    EXPECT_EQ(otl::getTableType(otl::LookupType(10)), otl::NoTable);
    EXPECT_EQ(otl::getTableType(otl::LookupType(11)), otl::GSUB);
    EXPECT_EQ(otl::getTableType(otl::LookupType(19)), otl::NoTable);
}

TEST(LayoutBin, EmptyDataGivesTheSixteenByteTable)
{
    otl::FeaturesData d;
    // Version 1.0, then the offsets 10, 12 and 14, then a zero count for each of the three lists:
    // eight words, 16 bytes.
    EXPECT_EQ(words(write(d)), (std::vector<uint16_t>{1, 0, 10, 12, 14, 0, 0, 0}));
}

TEST(LayoutBin, BlankTagsDefaultLanguagesAndRequiredFeatures)
{
    Words t;
    // The offsets are counted by hand, so adding or removing a word shifts everything behind it.
    // The header takes bytes 0 to 9; the script list follows at 10, the feature list at 46 and the
    // lookup list at 72.
    t << 1 << 0 << 10 << 46 << 72;
    t << 1; // script list at 10
    t.tag("    ") << 8;
    t << 10 << 1; // script at 18: default langsys at 28, one record
    // The offset counts from the start of the script: 18 + 18 = 36, right behind the eight bytes
    // of the default language at 28.
    t.tag("dflt") << 18;
    t << 0 << 0xFFFF << 1 << 0; // default langsys: feature 0
    t << 0 << 1 << 2 << 1 << 7; // the "dflt" record: required feature 1, features 1 and 7 (past the list)
    t << 2;                     // feature list at 46
    t.tag("    ") << 14;
    t.tag("liga") << 20;
    t << 0 << 1 << 0; // feature 0 -> lookup 0
    t << 0 << 1 << 1; // feature 1 -> lookup 1
    t << 2 << 6 << 12;     // lookup list at 72
    t << 1 << 0 << 0;      // two empty single substitutions
    t << 1 << 0 << 0;
    otl::FeaturesData d;
    // Feature index 7 is past the two-entry list and is dropped without a warning.
    EXPECT_TRUE(load(d, t.bytes()).empty());
    ASSERT_EQ(d.scripts.size(), 1u);
    ASSERT_EQ(d.scripts.begin()->first, ot::Tag("DFLT"));
    const otl::Language& l = lang(d, "DFLT", "dflt");
    EXPECT_EQ(l.requiredFeature, ot::Tag("liga"));
    ASSERT_EQ(l.features.size(), 2u);
    // The default language and the "dflt" record end up in one language. The blank tag of feature
    // 0 is read as REQD, and lookup index 0 becomes lookup number 1, since numbers count from 1
    // after reading.
    EXPECT_EQ(l.features.at(ot::Tag("REQD")).lookups, (std::vector<int32_t>{1}));
    EXPECT_EQ(l.features.at(ot::Tag("liga")).lookups, (std::vector<int32_t>{2}));
    EXPECT_EQ(d.lookupsTable.lookups.size(), 2u);
}

TEST(LayoutBin, FeatureListOffsetZeroReadsNothing)
{
    otl::FeaturesData d;
    Words t;
    // The script list at 10 is empty and the lookup list at 12 holds one well-formed lookup.
    // Without a feature list even that lookup is not taken over.
    t << 1 << 0 << 10 << 0 << 12 << 0 << 1 << 4 << 1 << 0 << 0;
    load(d, t.bytes());
    EXPECT_TRUE(d.empty());
}

TEST(LayoutBin, DamagedListsKeepWhatWasReadAndSaySo)
{
    // Lookup 1 of three is damaged; lookup 2 is never reached.
    otl::FeaturesData good;
    singleLookup(good, 1);
    singleLookup(good, 2, 3, 4);
    singleLookup(good, 3, 5, 6);
    addFeature(good, "latn", "dflt", "liga", {1, 2, 3});
    std::string bytes = write(good);
    // The header keeps the lookup list offset in bytes 8 and 9, high byte first. The casts to
    // uint8_t are needed because a char may be signed and would spread its sign bit over the high
    // byte.
    const uint16_t lookupList = uint16_t((uint8_t(bytes[8]) << 8) | uint8_t(bytes[9]));
    // The list starts with its count, so the entry for lookup 0 is at +2 and the one for lookup 1
    // at +4. Both offsets count from the start of the list.
    const uint16_t second = uint16_t(lookupList + ((uint8_t(bytes[lookupList + 4]) << 8) | uint8_t(bytes[lookupList + 5])));

    struct Case {
        const char* name;
        std::vector<uint16_t> patch; // the second lookup's first words
        otl::LookupType secondType;
    } cases[] = {{"unknown type", {9}, otl::NoLookupType}, {"extension format 2", {7, 0, 1, 8}, otl::GSubExtension}};
    for (const Case& c : cases) {
        std::string damaged = bytes;
        const std::string p = bytesOf(c.patch);
        // The patch replaces as many bytes as it writes, so the table keeps its length and the
        // offsets of everything else stay valid.
        damaged.replace(second, p.size(), p);
        if (c.patch.size() == 4) { // the extension subtable: format 2 instead of 1
            // The patched lookup has one subtable at offset 8, directly behind its own four words.
            const uint16_t sub = uint16_t(second + 8);
            const std::string e = bytesOf({2, 1, 0, 0});
            damaged.replace(sub, e.size(), e);
        }
        otl::FeaturesData d;
        const std::vector<std::string> warnings = load(d, damaged);
        ASSERT_FALSE(warnings.empty()) << c.name;
        // The message counts from 0, so "lookup 1" is the second one, which has the number 2 in
        // the data.
        EXPECT_NE(warnings.front().find("lookup 1 of 3"), std::string::npos) << warnings.front();
        // The lookup that was not reached is still present, only empty. The numbers in the
        // feature's list therefore keep pointing at existing lookups.
        ASSERT_EQ(d.lookupsTable.lookups.size(), 3u) << c.name;
        EXPECT_EQ(d.lookupsTable.get(1)->subtables.size(), 1u);
        EXPECT_EQ(d.lookupsTable.get(2)->lookupType, c.secondType) << c.name;
        EXPECT_TRUE(d.lookupsTable.get(3)->subtables.empty());
        // Features and scripts are still read.
        EXPECT_EQ(lang(d, "latn", "dflt").features.at(ot::Tag("liga")).lookups, (std::vector<int32_t>{1, 2, 3}));
    }
}

TEST(LayoutBin, ExtensionOffsetsPastTheTableAreRefused)
{
    otl::FeaturesData good;
    singleLookup(good, 1);
    addFeature(good, "latn", "dflt", "liga", {1});
    const std::string plain = write(good);
    // Wrap the one subtable behind an extension subtable appended to the table.
    const uint16_t lookupList = uint16_t((uint8_t(plain[8]) << 8) | uint8_t(plain[9]));
    // With one lookup the list is two words long, its count and one offset, and the lookup follows
    // at +4.
    const uint16_t lookup = uint16_t(lookupList + 4);
    const uint16_t subOffset = uint16_t((uint8_t(plain[lookup + 6]) << 8) | uint8_t(plain[lookup + 7]));
    // 0 stands for the intact case, which uses the real offset 8. 100000 lies past the end, and
    // 0xFFFFFFF0 added in 32 bits would wrap to 16 bytes before the extension, back inside the
    // table.
    for (uint32_t far : {0u, 0xFFFFFFF0u, 100000u}) {
        std::string t = plain;
        const uint32_t ext = uint32_t(t.size());
        t.replace(lookup, 2, bytesOf({7}));
        t.replace(lookup + 6, 2, bytesOf({uint16_t(ext - lookup)}));
        // An extension subtable is eight bytes long: format, real type and a 32-bit offset counted
        // from its own start. Offset 8 therefore leads to the copy appended behind it.
        const uint32_t target = far ? far : 8;
        // The offset goes in as two words, high one first: 100000 becomes 1 and 34464.
        t += bytesOf({1, 1, uint16_t(target >> 16), uint16_t(target)});
        t += plain.substr(lookup + subOffset); // the subtable with its coverage, behind the extension
        otl::FeaturesData d;
        const std::vector<std::string> warnings = load(d, t);
        if (!far) {
            EXPECT_TRUE(warnings.empty());
            ASSERT_EQ(d.lookupsTable.get(1)->subtables.size(), 1u);
            // After reading, the lookup has the type of the wrapped subtable; the extension leaves
            // no trace in the data.
            EXPECT_EQ(d.lookupsTable.get(1)->lookupType, otl::GSubSingle);
        } else {
            EXPECT_FALSE(warnings.empty()) << far;
            EXPECT_TRUE(d.lookupsTable.get(1)->subtables.empty()) << far;
        }
    }
}

TEST(LayoutBin, UnsupportedSubtableKindsAreNamedNotDroppedSilently)
{
    Words t;
    t << 1 << 0 << 10 << 12 << 14 << 0 << 0 << 1 << 4 << 99 << 0 << 1 << 8 << 1 << 0;
    otl::FeaturesData d;
    std::vector<std::string> w = load(d, t.bytes(), otl::GPOS);
    // Type 99 ends the list; no subtable kind is silently lost beyond that.
    ASSERT_FALSE(w.empty());
    EXPECT_EQ(d.lookupsTable.get(1)->lookupType, otl::NoLookupType);
}

TEST(LayoutBin, WriterOrdersRecordsAndSharesNothingBetweenLanguages)
{
    otl::FeaturesData d;
    singleLookup(d, 5);
    singleLookup(d, 2, 3, 4);
    addFeature(d, "latn", "dflt", "kern", {5});
    addFeature(d, "latn", "DEU ", "kern", {5, 2});
    addFeature(d, "latn", "DFLT", "liga", {2});
    addFeature(d, "cyrl", "dflt", "kern", {2});
    d.scripts.at(ot::Tag("latn")).languages.at(ot::Tag("DEU ")).requiredFeature = ot::Tag("kern");
    d.scripts.at(ot::Tag("latn")).languages.at(ot::Tag("dflt")).requiredFeature = ot::Tag("liga");
    // The writer is driven by hand up to the ordering step, without go(), so that its records can
    // be looked at before anything is written.
    otl::ot_bin_layout::LayoutBinWriter w;
    w.data = &d;
    w.makeOrderIndices();
    // Three kern entries and one liga entry give four records in tag order. Equal features of
    // different languages are not joined, even where they use the same lookups.
    ASSERT_EQ(w.featureRecords.size(), 4u);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(w.featureRecords[i].tag, ot::Tag("kern"));
    EXPECT_EQ(w.featureRecords[3].tag, ot::Tag("liga"));
    // Indices follow the lookup numbers and not the order of creation: 5 was made first but comes
    // after 2.
    EXPECT_EQ(w.lookupIndices, (otl::LookupNumberMap{{2, 0}, {5, 1}}));

    // Read back: DFLT is the default language, "dflt" is written nowhere, required features that are
    // not features of the language give 0xFFFF.
    otl::FeaturesData back;
    load(back, write(d));
    const otl::Script& latn = back.scripts.at(ot::Tag("latn"));
    ASSERT_EQ(latn.languages.size(), 2u);
    const otl::Language& def = latn.languages.at(ot::Tag("dflt"));
    EXPECT_EQ(def.features.size(), 1u);
    // Number 2 was written as index 0 and is read back as 1, so numbers do not survive a round
    // trip, only their order does.
    EXPECT_EQ(def.features.at(ot::Tag("liga")).lookups, (std::vector<int32_t>{1}));
    EXPECT_EQ(def.requiredFeature, ot::Tag());
    const otl::Language& deu = latn.languages.at(ot::Tag("DEU "));
    EXPECT_EQ(deu.requiredFeature, ot::Tag("kern"));
    // The feature listed 5 before 2. They come back as 2 and 1, so the order inside a feature is
    // kept and not sorted.
    EXPECT_EQ(deu.features.at(ot::Tag("kern")).lookups, (std::vector<int32_t>{2, 1}));

    // A parameters table goes with every FeatureRecord of its feature.
    otl::FeaturesData p;
    singleLookup(p, 1);
    for (const char* language : {"dflt", "DEU "}) {
        addFeature(p, "latn", language, "ss01", {1});
        // Each language gets a parameters object of its own, since each has its own feature entry
        // to hand it to.
        auto* ss = new otl::FeatureParams_ss01_ss20;
        ss->uiNameID = 256;
        p.scripts.at(ot::Tag("latn")).languages.at(ot::Tag(language)).features.at(ot::Tag("ss01")).setParams(ss);
    }
    otl::FeaturesData pb;
    load(pb, write(p));
    for (const char* language : {"dflt", "DEU "}) {
        const otl::FeatureParams* got = lang(pb, "latn", language).features.at(ot::Tag("ss01")).featureParams;
        ASSERT_NE(got, nullptr) << language;
        EXPECT_EQ(static_cast<const otl::FeatureParams_ss01_ss20*>(got)->uiNameID, 256);
    }
}

TEST(LayoutBin, MissingLookupNumberFailsTheWrite)
{
    otl::FeaturesData d;
    singleLookup(d, 1);
    // Lookup 4 is named by the feature but does not exist, so no index can be written for it. The
    // write gives up before the first byte goes out.
    addFeature(d, "latn", "dflt", "liga", {1, 4});
    std::stringstream out(std::ios::in | std::ios::out | std::ios::binary);
    ot::Stream s(&out);
    otl::ot_bin_layout::LayoutBinWriter w;
    EXPECT_FALSE(w.go(&d, &s, order20()));
    EXPECT_TRUE(out.str().empty());
    std::istringstream in;
    // The cast selects a stream that can only be read. The same data gave false above, so the
    // throw shows that a missing output is noticed before the missing lookup.
    ot::Stream noOut(static_cast<std::istream*>(&in));
    EXPECT_THROW(w.go(&d, &noOut, order20()), ot::Exception);
}

TEST(LayoutBin, OffsetsUpTo65534Fit)
{
    std::stringstream out(std::ios::in | std::ios::out | std::ios::binary);
    ot::Stream s(&out);
    s.write(std::string(65534, '\0').data(), 65534);
    EXPECT_NO_THROW(otl::ot_bin_layout::dumpCurrentTagOffset(&s, ot::Tag("kern"), 0, 0));
    // The tag is followed by 65534 as 0xFFFE, written at position 0. The explicit length is needed
    // because the bytes are compared as raw data.
    EXPECT_EQ(out.str().substr(0, 6), std::string("kern\xFF\xFE", 6));
    // One more byte makes the offset 65535, which is refused although 16 bits could hold it. This
    // also relies on the call above having put the position back to the end.
    s.write("x", 1);
    EXPECT_THROW(otl::dumpCurrentOffset(&s, 0, 0), otl::ot_bin_layout::SubtableOffsetException);
}

TEST(FeaturesData, LookupNumbers)
{
    otl::LookupsTable t;
    // A negative number asks for a free one. A number already taken gets the highest so far plus
    // one, so the second 5 becomes 8, behind 7. Zero is accepted as an ordinary number.
    EXPECT_EQ(t.createLookup(-1)->id, 1);
    EXPECT_EQ(t.createLookup(7)->id, 7);
    EXPECT_EQ(t.createLookup(5)->id, 5);
    EXPECT_EQ(t.createLookup(5)->id, 8);
    EXPECT_EQ(t.createLookup(0)->id, 0);
    otl::Lookup other(8, nullptr);
    // Unlike createLookup, addLookup does not pick another number: 8 was given out above, so the
    // lookup is refused.
    EXPECT_FALSE(t.addLookup(other));
    otl::Lookup fresh(20, nullptr);
    EXPECT_TRUE(t.addLookup(fresh));
    EXPECT_EQ(t.lookups.size(), 6u);
}

TEST(FeaturesData, ChangeLookupIdAndRequiredFeature)
{
    otl::FeaturesData d;
    addFeature(d, "latn", "dflt", "liga", {4, 7, 4});
    d.changeLookupID(4, {9, 10});
    // The old number is kept and the new ones come right behind it. The two entries of 4 shrink to
    // one, at the later place: {4, 7, 4} becomes {7, 4, 9, 10}.
    EXPECT_EQ(lang(d, "latn", "dflt").features.at(ot::Tag("liga")).lookups, (std::vector<int32_t>{7, 4, 9, 10}));
    d.scripts.at(ot::Tag("latn")).languages.at(ot::Tag("dflt")).requiredFeature = ot::Tag("liga");
    // The language was added as "dflt" and is found as "DFLT" as well. An unknown script, as
    // below, gives an empty tag and no exception.
    EXPECT_EQ(d.requiredFeature(ot::Tag("latn"), ot::Tag("DFLT")), ot::Tag("liga"));
    EXPECT_EQ(d.requiredFeature(ot::Tag("grek"), ot::Tag("dflt")), ot::Tag());
    EXPECT_EQ(d.getUsingContext(7).size(), 1u);
}

TEST(FeaturesData, UsedLookupsAndDeletion)
{
    otl::FeaturesData d;
    singleLookup(d, 1);
    singleLookup(d, 2);
    singleLookup(d, 3);
    addFeature(d, "latn", "dflt", "liga", {1, 9});
    addFeature(d, "latn", "DEU ", "kern", {2});
    std::set<int32_t> used, unused;
    d.getUsedLookups(used);
    // Usage is gathered from the features' lists alone, so 9 is reported although no such lookup
    // exists. The unused ones come from the lookup table: 3 is there, but no feature names it.
    EXPECT_EQ(used, (std::set<int32_t>{1, 2, 9}));
    d.getUnusedLookups(unused);
    EXPECT_EQ(unused, (std::set<int32_t>{3}));

    EXPECT_FALSE(d.deleteFeature(ot::Tag("smcp")));
    // A tag that is not found changes nothing; even lookup 3, which no feature uses, is still
    // there.
    EXPECT_EQ(d.lookupsTable.lookups.size(), 3u);
    EXPECT_TRUE(d.deleteFeature(ot::Tag("kern")));
    // Removing kern frees lookup 2, and lookup 3 was unused before. Both go, and only the one liga
    // uses is left.
    EXPECT_EQ(d.lookupsTable.lookups.size(), 1u);

    // An all-zero key with a lookup set empties features, then languages, then scripts.
    otl::FeaturesData e;
    addFeature(e, "latn", "dflt", "liga", {1});
    addFeature(e, "cyrl", "dflt", "liga", {1, 2});
    e.deleteContentData(otl::TagsUniqueId());
    // Without a lookup set the call leaves both scripts in place.
    EXPECT_EQ(e.scripts.size(), 2u);
    const std::set<int32_t> one{1};
    e.deleteContentData(otl::TagsUniqueId(), &one);
    // Lookup 1 was all that latn had, so its feature, language and script go one after the other.
    // cyrl still has lookup 2 and stays.
    ASSERT_EQ(e.scripts.size(), 1u);
    EXPECT_EQ(lang(e, "cyrl", "dflt").features.at(ot::Tag("liga")).lookups, (std::vector<int32_t>{2}));
    e.deleteUnusedScripts({});
    EXPECT_TRUE(e.scripts.empty());
}

TEST(FeaBinData, WritingPrunesACopyAndLeavesTheDataAlone)
{
    otl::FeaBinData data(nullptr, nullptr);
    // Lookup 2 uses only a glyph the order lacks; lookup 3 no feature uses.
    singleLookup(data.gsub, 1);
    // Built by hand because singleLookup can only take glyphs from order20().
    otl::Lookup* absent = data.gsub.lookupsTable.createLookup(2);
    absent->tableType = otl::GSUB;
    absent->lookupType = otl::GSubSingle;
    auto* st = new otl::LsSingle(&data.gsub.lookupsTable.namedCoverages);
    st->coverage.set({otl::_names.id("not.in.font")});
    st->substitutes.set({otl::_names.id("not.in.font.either")});
    absent->addSubtable(st);
    singleLookup(data.gsub, 3);
    addFeature(data.gsub, "latn", "dflt", "liga", {1});
    addFeature(data.gsub, "latn", "dflt", "smcp", {2});

    std::stringstream out(std::ios::in | std::ios::out | std::ios::binary);
    ot::Stream s(&out);
    ASSERT_TRUE(data.writeBinaryTable(&s, otl::GSUB, order20(), false));
    // The caller's data still has all three lookups, while the written table read back below holds
    // only the first.
    EXPECT_EQ(data.gsub.lookupsTable.lookups.size(), 3u);
    otl::FeaBinData back(nullptr, nullptr);
    std::stringstream in(out.str(), std::ios::in | std::ios::binary);
    ot::Stream r(&in);
    ASSERT_TRUE(back.loadBinaryTable(&r, otl::GSUB, order20()));
    EXPECT_EQ(back.gsub.lookupsTable.lookups.size(), 1u);
    // smcp lost its only lookup to the pruning and is gone as well, so no feature without lookups
    // is written.
    EXPECT_EQ(lang(back.gsub, "latn", "dflt").features.size(), 1u);

    // Nothing left to write: false unless forced.
    otl::FeaBinData only(nullptr, nullptr);
    std::stringstream o2(std::ios::in | std::ios::out | std::ios::binary);
    ot::Stream s2(&o2);
    EXPECT_FALSE(only.writeBinaryTable(&s2, otl::GSUB, order20(), false));
    EXPECT_TRUE(o2.str().empty());
    EXPECT_TRUE(only.writeBinaryTable(&s2, otl::GSUB, order20(), true));
    // The forced write of empty data gives the same 16 bytes as the empty table tested above.
    EXPECT_EQ(o2.str().size(), 16u);
    // Forcing helps only with missing content; a table type the writer does not know is still
    // refused.
    EXPECT_FALSE(only.writeBinaryTable(&s2, otl::TableType(7), order20(), true));
}

TEST(FeaBinData, LoadingOverFeaturesReplacesAndCopiesAreIndependent)
{
    otl::FeaBinData data(nullptr, nullptr);
    singleLookup(data.gsub, 1);
    addFeature(data.gsub, "latn", "dflt", "liga", {1});
    std::stringstream out(std::ios::in | std::ios::out | std::ios::binary);
    ot::Stream s(&out);
    ASSERT_TRUE(data.writeBinaryTable(&s, otl::GSUB, order20(), false));
    const std::string bytes = out.str();
    // Loads twice over data that already has the feature. If loading added to it, there would be
    // three lookups afterwards and a longer list in liga.
    for (int i = 0; i < 2; ++i) {
        std::stringstream in(bytes, std::ios::in | std::ios::binary);
        ot::Stream r(&in);
        ASSERT_TRUE(data.loadBinaryTable(&r, otl::GSUB, order20()));
    }
    EXPECT_EQ(data.gsub.lookupsTable.lookups.size(), 1u);
    EXPECT_EQ(lang(data.gsub, "latn", "dflt").features.at(ot::Tag("liga")).lookups, (std::vector<int32_t>{1}));
    EXPECT_TRUE(data.hasTable(otl::GSUB));
    EXPECT_FALSE(data.hasTable(otl::GPOS));

    otl::FeaBinData copy(nullptr, nullptr);
    copy = data;
    // Assigning an object to itself must not clear it before it is copied; the checks after
    // data.clear() would then find nothing.
    copy = copy;
    data.clear();
    EXPECT_TRUE(data.empty());
    ASSERT_EQ(copy.gsub.lookupsTable.lookups.size(), 1u);
    const otl::Lookup* l = copy.gsub.lookupsTable.get(1);
    // The pointers form a chain: subtable coverages and lookups point into their lookup table, and
    // the table points into its FeaBinData. A member-by-member copy would still point into data,
    // so each link is checked against copy.
    EXPECT_EQ(l->namedCoverages, &copy.gsub.lookupsTable.namedCoverages);
    EXPECT_EQ(copy.gsub.lookupsTable.namedCoverages, &copy.namedCoverages);
    EXPECT_EQ(static_cast<const otl::LsSingle*>(l->subtables.front())->coverage.namedCoverages,
              &copy.gsub.lookupsTable.namedCoverages);
}

TEST(LayoutBin, RegressionFeatureTaggedZeroIsRemovedLikeAnyOther)
{
    // A fuzzed GPOS whose FeatureList names a feature with four zero bytes; removing lookups from
    // every feature recursed on that tag without end.
    const std::string bytes = readFile(std::string(ORVANTA_TEST_DATA_DIR) + "/opentype/regressions/table_feature_tag_zero.bin");
    // The first byte is read on its own and the rest as the table, so at least two bytes are
    // needed. Its lowest bit chooses GPOS or GSUB.
    ASSERT_GT(bytes.size(), 1u);
    otl::FeaBinData data(nullptr, nullptr);
    std::stringstream in(bytes.substr(1), std::ios::in | std::ios::binary);
    ot::Stream s(&in);
    ASSERT_TRUE(data.loadBinaryTable(&s, (bytes[0] & 1) ? otl::GPOS : otl::GSUB, order20()));
    std::stringstream out(std::ios::in | std::ios::out | std::ios::binary);
    ot::Stream w(&out);
    // The result is not checked; what counts is that pruning and writing come to an end on this
    // input.
    data.writeBinaryTable(&w, (bytes[0] & 1) ? otl::GPOS : otl::GSUB, order20(), true);

    otl::Language l{ot::Tag("dflt")};
    otl::FeatureTable zero;
    zero.lookups = {1, 2};
    l.features.emplace(ot::Tag(), zero);
    const std::set<int32_t> one{1};
    EXPECT_TRUE(l.deleteContentData(ot::Tag(), &one));
    // Only lookup 1 is taken out. The feature stays because lookup 2 is left in it; with an empty
    // list it would have been removed.
    ASSERT_EQ(l.features.size(), 1u);
    EXPECT_EQ(l.features.begin()->second.lookups, (std::vector<int32_t>{2}));
}
