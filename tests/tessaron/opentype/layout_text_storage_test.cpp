// The layout owns its feature text as a block storage: copies own theirs, the storage follows the
// layout's font, and a feature written in several blocks keeps them all, in file order, through
// storing, compiling (read back by fontTools) and removal.
#include "tessaron/opentype/LayoutFea.h"

#include "tessaron/opentype/FeaErrorDescription.h"
#include "tessaron/opentype/FeaTextStorage.h"
#include "tessaron/sfnt/Tag.h"
#include "fea_test_support.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

using featest::FontWithGlyphs;

const std::vector<std::pair<std::string, unsigned>> kGlyphs = {
    {".notdef", 0}, {"a", 'a'}, {"b", 'b'}, {"f", 'f'}, {"i", 'i'}, {"f_i", 0xFB01}, {"a.sc", 0}};

const std::string kPrefix = "languagesystem DFLT dflt;\n@AB = [a b];\n";
const std::string kLiga = "feature liga {\n  sub f i by f_i;\n} liga;\n";
const std::string kKern = "feature kern {\n  pos a b -20;\n} kern;\n";
const std::string kLiga2 = "feature liga {\n  sub a by a.sc;\n} liga;\n";

std::string written(const otl::LayoutFea& fea)
{
    std::ostringstream out;
    fea.writeFea(ts::Options::OTExportFeaFile(), out);
    return out.str();
}

TEST(LayoutTextStorage, CopiesOwnTheirStorageBoundToThemselves)
{
    FontWithGlyphs f(kGlyphs);
    otl::LayoutFea a(&f.font, &f.font);
    a.setFeaText(kPrefix + kLiga + kKern);

    otl::LayoutFea b(a);
    otl::LayoutFea c(&f.font, nullptr);
    c = a;
    for (const otl::LayoutFea* copy : {&b, &c}) {
        ASSERT_TRUE(copy->textStorage);
        EXPECT_NE(copy->textStorage.get(), a.textStorage.get());
        EXPECT_EQ(copy->textStorage->classes, copy) << "a copy's storage speaks for the copy's classes";
        EXPECT_EQ(copy->storedFeaText(), kPrefix + kLiga + kKern);
    }
    a.setFeatureText("kern", "feature kern {\n  pos a b -40;\n} kern;\n");
    EXPECT_EQ(b.storedFeaText(), kPrefix + kLiga + kKern) << "editing the source leaves its copies alone";

    // A source without text takes the copy's text away.
    const otl::LayoutFea none(&f.font, nullptr);
    c = none;
    EXPECT_FALSE(c.textStorage);
    EXPECT_FALSE(c.hasFeaText());
    EXPECT_EQ(c.featuresCount(), 0);
}

TEST(LayoutTextStorage, TheStorageFollowsTheLayoutsFont)
{
    FontWithGlyphs latin(kGlyphs);
    FontWithGlyphs greek({{".notdef", 0}, {"alpha", 0x3B1}, {"beta", 0x3B2}});
    otl::LayoutFea fea(&latin.font, &latin.font);
    fea.setFeaText("feature liga {\n  sub alpha beta by alpha;\n} liga;\n");
    EXPECT_EQ(written(fea).find("languagesystem grek dflt;"), std::string::npos) << written(fea);
    // The generated languagesystems come from the glyphs of the font the storage is bound to.
    fea.setFont(&greek.font);
    EXPECT_EQ(fea.textStorage->font, &greek.font);
    EXPECT_NE(written(fea).find("languagesystem grek dflt;"), std::string::npos) << written(fea);
}

TEST(LayoutTextStorage, AFeatureInSeveralBlocksKeepsThemAll)
{
    FontWithGlyphs f(kGlyphs);
    otl::LayoutFea* fea = f.font.getLayoutFea();
    const std::string text = kPrefix + kLiga + kKern + kLiga2;
    fea->setFeaText(text);
    EXPECT_EQ(fea->storedFeaText(), text) << "stored as the file has it, in its order";
    std::list<std::string> tags;
    fea->features(tags);
    EXPECT_EQ(tags, (std::list<std::string>{"liga", "kern"})) << "a feature is listed once";

    otl::FeaErrorDescription d;
    ASSERT_TRUE(fea->compileFeaText("", &d, false, false)) << d.message;
    ASSERT_TRUE(f.font.tables.count("GSUB"));
    // fontTools finds both blocks' rules in the compiled liga feature.
    const std::string xml = featest::dumpTable("GSUB", f.font.tables["GSUB"], f.order());
    EXPECT_NE(xml.find("glyph=\"f_i\""), std::string::npos) << xml;
    EXPECT_NE(xml.find("out=\"a.sc\""), std::string::npos) << xml;

    // Setting the feature's code replaces every block of it; removing it removes them all.
    fea->setFeatureText("liga", kLiga);
    EXPECT_EQ(fea->storedFeaText(), kPrefix + kLiga + kKern);
    fea->setFeaText(text);
    fea->deleteFeature(ot::Tag("liga"));
    EXPECT_EQ(fea->storedFeaText(), kPrefix + kKern);
}

} // namespace
