// The layout's feature text made from compiled data on first ask, and the layout written as a
// feature file from its text or, without text, from its compiled data.
#include "tessaron/opentype/LayoutFea.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/opentype/FeaErrorDescription.h"
#include "tessaron/opentype/FeaTextStorage.h"
#include "tessaron/sfnt/Tag.h"
#include "font_of_names.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>

namespace {

struct TextFont : layouttest::FontOfNames {
    TextFont() : FontOfNames({".notdef", "a", "b", "f", "i", "f_i", "a.sc", "b.sc"}) {}
};

const char* const kText = "languagesystem DFLT dflt;\nlanguagesystem latn dflt;\n"
                          "feature liga { sub f i by f_i; } liga;\n"
                          "feature smcp { sub [a b] by [a.sc b.sc]; } smcp;\n"
                          "feature kern { pos a b -20; pos [a b] f 10; } kern;\n";

// Compiled data only, as a font loaded from binary tables has it.
void loadCompiledOnly(otl::LayoutFea& layout)
{
    std::stringstream in(kText);
    std::list<std::string> missing;
    ASSERT_TRUE(layout.binData.readFea(in, "none", {}, missing, nullptr));
    ASSERT_FALSE(layout.hasFeaText());
}

TEST(LayoutFeaText, TextIsMadeFromCompiledDataOnceAndCompilesBack)
{
    TextFont f;
    otl::LayoutFea* layout = f.font.getLayoutFea();
    loadCompiledOnly(*layout);
    std::list<std::string> compiled;
    layout->features(compiled);

    otl::FeaTextStorage* storage = layout->getFeaTextStorage();
    ASSERT_TRUE(storage && layout->hasFeaText());
    const std::string text = layout->storedFeaText();
    EXPECT_NE(text.find("feature liga"), std::string::npos) << text;
    EXPECT_EQ(text.find("table GDEF"), std::string::npos) << text;
    std::list<std::string> fromText;
    layout->features(fromText);
    compiled.sort();
    fromText.sort();
    EXPECT_EQ(fromText, compiled);
    // The made text is cut into its blocks: each feature is one block of the storage.
    ASSERT_NE(storage->findTextBlock("liga"), nullptr) << text;
    EXPECT_EQ(storage->featuresCount(), compiled.size());

    // A second ask keeps the text, even when the compiled data changed meanwhile.
    layout->binData.gsub.deleteFeature(ot::Tag("liga"));
    EXPECT_EQ(layout->getFeaTextStorage(), storage);
    EXPECT_NE(layout->storedFeaText().find("feature liga"), std::string::npos);

    otl::FeaErrorDescription d;
    std::list<std::string> missing;
    ASSERT_TRUE(layout->compileFeaText("", &d, missing, false, false)) << d.message << "\n" << text;
    EXPECT_TRUE(missing.empty());
    for (const char* tag : {"liga", "smcp", "kern"})
        EXPECT_TRUE(layout->binData.hasFeature(ot::Tag(tag))) << tag;
}

TEST(LayoutFeaText, WrittenFromTextWhenThereIsTextElseFromCompiledData)
{
    TextFont f;
    otl::LayoutFea* layout = f.font.getLayoutFea();
    loadCompiledOnly(*layout);
    ts::Options::OTExportFeaFile options;
    std::ostringstream fromCompiled;
    ASSERT_TRUE(layout->writeFea(options, fromCompiled));
    EXPECT_NE(fromCompiled.str().find("feature smcp"), std::string::npos);
    EXPECT_FALSE(layout->hasFeaText());

    layout->setFeaText("feature liga { sub f i by f_i; } liga;\n");
    std::ostringstream fromText;
    ASSERT_TRUE(layout->writeFea(options, fromText));
    EXPECT_NE(fromText.str().find("languagesystem DFLT dflt;"), std::string::npos) << fromText.str();
    EXPECT_NE(fromText.str().find("feature liga"), std::string::npos);
    EXPECT_EQ(fromText.str().find("feature smcp"), std::string::npos) << fromText.str();
    EXPECT_EQ(layout->storedFeaText(), "feature liga { sub f i by f_i; } liga;\n");
}

TEST(LayoutFeaText, WrittenTextDefinesTheClassesTakenOutOfIt)
{
    TextFont f;
    otl::LayoutFea* layout = f.font.getLayoutFea();
    // Loading the text moves its class definitions into the layout's classes.
    std::istringstream in("languagesystem DFLT dflt;\n@low = [a b];\n"
                          "feature smcp { sub @low by [a.sc b.sc]; } smcp;\n");
    layout->setFeaText(in, true, true);
    ASSERT_EQ(layout->storedFeaText().find("@low ="), std::string::npos) << layout->storedFeaText();
    ts::Options::OTExportFeaFile options;
    std::ostringstream file;
    ASSERT_TRUE(layout->writeFea(options, file));
    EXPECT_LT(file.str().find("@low = [a b];"), file.str().find("feature smcp")) << file.str();

    // The file compiles on its own.
    TextFont g;
    otl::LayoutFea* other = g.font.getLayoutFea();
    std::stringstream again(file.str());
    std::list<std::string> missing;
    EXPECT_TRUE(other->binData.readFea(again, "none", {}, missing, nullptr)) << file.str();
    EXPECT_TRUE(other->binData.hasFeature(ot::Tag("smcp")));
}

TEST(LayoutFeaText, LayoutWithoutFeaturesWritesAnEmptyFeatureFile)
{
    TextFont f;
    ts::Options::OTExportFeaFile options;
    // Never asked for its features: the file of empty compiled data, and still no layout features.
    std::ostringstream never;
    EXPECT_TRUE(f.font.layout.writeFea(options, never));
    EXPECT_EQ(f.font.layout.getLayoutFeaConst(), nullptr);
    EXPECT_FALSE(f.font.layout.hasFeature(ot::Tag("liga")));
    EXPECT_FALSE(f.font.layout.hasTable(otl::GSUB));
    EXPECT_EQ(never.str().find("\nfeature "), std::string::npos) << never.str();
    EXPECT_NE(never.str().find("languagesystem"), std::string::npos) << never.str();

    otl::LayoutFea* layout = f.font.getLayoutFea();
    std::ostringstream out;
    EXPECT_TRUE(layout->writeFea(options, out));
    EXPECT_EQ(out.str().find("\nfeature "), std::string::npos) << out.str();
}

} // namespace
