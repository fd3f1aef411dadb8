// Text operations of the layout features: blocks set, merged and removed by tag, the code of one
// feature written from the text or from the compiled data, the compiled data turned back into
// text, and the include folders.
#include "tessaron/opentype/LayoutFea.h"

#include "tessaron/opentype/FeaErrorDescription.h"
#include "tessaron/core/GlyphNamesEngine.h"
#include "tessaron/sfnt/Tag.h"
#include "fea_test_support.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

using featest::FontWithGlyphs;

// These cover the glyphs named in the feature texts below, so the texts can be compiled. Tests
// that only edit text use a layout without a font and don't need them.
const std::vector<std::pair<std::string, unsigned>> kGlyphs = {
    {".notdef", 0}, {"a", 'a'}, {"b", 'b'}, {"f", 'f'}, {"i", 'i'}, {"f_i", 0xFB01}, {"a.sc", 0}};

// Each piece ends with a line end, so expected texts can be built by joining them. The line counts
// below rely on their sizes: two lines for the prefix, three for each feature.
const std::string kPrefix = "languagesystem DFLT dflt;\n@AB = [a b];\n";
const std::string kLiga = "feature liga {\n  sub f i by f_i;\n} liga;\n";
const std::string kKern = "feature kern {\n  pos a b -20;\n} kern;\n";
const std::string kSmcp = "feature smcp {\n  sub a by a.sc;\n} smcp;\n";

std::string dump(const otl::LayoutFea& fea, const std::string& tag, bool fromCompiled)
{
    std::stringstream out;
    // Text already in the stream must be replaced, not added to: the tests expect an empty result
    // for an absent tag.
    out << "left over from before";
    fea.dumpFeature(tag, out, fromCompiled);
    return out.str();
}

} // namespace

TEST(LayoutFeaTextOps, SettersChangeBlocksByTag)
{
    const std::string kern2 = "feature kern {\n  pos a b -40;\n} kern;\n";
    const std::string aalt = "feature aalt {\n  feature smcp;\n} aalt;\n";
    struct Case {
        const char* name;
        // A plain function pointer takes only lambdas without captures. They can use the constants
        // at file level but not the local kern2 and aalt, which is why those texts are spelled out
        // again inside them.
        void (*op)(otl::LayoutFea&);
        // Compared with the whole stored text, character by character. In the first case the new
        // block comes without a final line end, yet kern still has to start on a line of its own.
        std::string expected;
    } cases[] = {
        {"a block of a present tag is replaced in place",
         [](otl::LayoutFea& f) { f.setFeatureText("liga", "feature liga {\n  sub f i by a;\n} liga;"); },
         kPrefix + "feature liga {\n  sub f i by a;\n} liga;\n" + kKern},
        {"a new tag goes last", [](otl::LayoutFea& f) { f.setFeatureText("smcp", kSmcp); }, kPrefix + kLiga + kKern + kSmcp},
        {"aalt goes first",
         [](otl::LayoutFea& f) { f.setFeatureText("aalt", "feature aalt {\n  feature smcp;\n} aalt;\n"); },
         kPrefix + aalt + kLiga + kKern},
        {"features replaced, the prefix kept though the new text has its own",
         [](otl::LayoutFea& f) { f.setFeaturesText("languagesystem latn dflt;\n" + kSmcp); }, kPrefix + kSmcp},
        {"merging adds new tags and keeps present ones",
         [](otl::LayoutFea& f) {
             std::istringstream in("feature kern {\n  pos a b -40;\n} kern;\n" + kSmcp);
             in.get(); // the stream is read from its start
             // With the last argument false, the present kern keeps its -20 and the incoming -40
             // is dropped, while smcp is new and goes last.
             f.setFeaText(in, false, false);
         },
         kPrefix + kLiga + kKern + kSmcp},
        {"clearing first replaces everything",
         [](otl::LayoutFea& f) {
             std::istringstream in("feature kern {\n  pos a b -40;\n} kern;\n");
             // With the last argument true, the old prefix and liga go as well, and only the
             // incoming kern remains.
             f.setFeaText(in, false, true);
         },
         kern2},
        {"a feature removed", [](otl::LayoutFea& f) { f.removeFeatureText("liga"); }, kPrefix + kKern},
        {"an absent feature removed changes nothing", [](otl::LayoutFea& f) { f.removeFeatureText("ss01"); },
         kPrefix + kLiga + kKern},
        {"the prefix replaced", [](otl::LayoutFea& f) { EXPECT_EQ(f.setPrefixText("# one\n# two\n# three\n"), 3); },
         "# one\n# two\n# three\n" + kLiga + kKern},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new layout for each case, so no operation sees the result of another.
        otl::LayoutFea fea(nullptr, nullptr);
        fea.setFeaText(kPrefix + kLiga + kKern);
        c.op(fea);
        EXPECT_EQ(fea.storedFeaText(), c.expected);
    }
    // Setting the same tag twice leaves one block, at the first one's place.
    otl::LayoutFea fea(nullptr, nullptr);
    // Here kern stands before liga, so a block that was removed and added again at the end would
    // be noticed.
    fea.setFeaText(kPrefix + kKern + kLiga);
    fea.setFeatureText("kern", kKern);
    fea.setFeatureText("kern", kern2);
    EXPECT_EQ(fea.storedFeaText(), kPrefix + kern2 + kLiga);
}

TEST(LayoutFeaTextOps, SettersOnALayoutWithoutTextStartOne)
{
    otl::LayoutFea fea(nullptr, nullptr);
    // The block is stored as it is, and no prefix is made up for it.
    fea.setFeatureText("liga", kLiga);
    EXPECT_EQ(fea.storedFeaText(), kLiga);
    otl::LayoutFea other(nullptr, nullptr);
    // The return value is the number of lines in the prefix, two for kPrefix.
    EXPECT_EQ(other.setPrefixText(kPrefix), 2);
    EXPECT_EQ(other.storedFeaText(), kPrefix);
}

TEST(LayoutFeaTextOps, FeatureCodeFromTheText)
{
    otl::LayoutFea fea(nullptr, nullptr);
    fea.setFeaText(kPrefix + kLiga + kKern);
    EXPECT_EQ(dump(fea, "kern", false), kKern);
    // An empty tag asks for all features, without the prefix.
    EXPECT_EQ(dump(fea, "", false), kLiga + kKern);
    EXPECT_EQ(dump(fea, "smcp", false), "");
    int first = -1, count = -1;
    fea.getFeatureLinesInFeaFile("kern", first, count);
    // Lines count from zero: two lines of prefix and three of liga come first, so kern starts at
    // 5.
    EXPECT_EQ(first, 2 + 3);
    EXPECT_EQ(count, 3);
    fea.clearFeaText(false);
    fea.getFeatureLinesInFeaFile("kern", first, count);
    // Without text both values are set to zero, and the 5 and 3 from the call before do not
    // survive.
    EXPECT_EQ(first, 0);
    EXPECT_EQ(count, 0);
}

// With only compiled data, a feature's code is the block the full text written from that data
// holds; asked from the compiled data, it is that feature's lookups and block alone.
TEST(LayoutFeaTextOps, FeatureCodeFromTheCompiledData)
{
    FontWithGlyphs f(kGlyphs);
    otl::LayoutFea* fea = f.font.getLayoutFea();
    fea->setFeaText(kPrefix + kLiga + kKern + kSmcp);
    otl::FeaErrorDescription d;
    ASSERT_TRUE(fea->compileFeaText("", &d, false, false)) << d.message;
    // The last argument asks for the compiled data although the text is still there. The other
    // features and the languagesystem line must stay out of the result.
    const std::string fromText = dump(*fea, "liga", true);
    EXPECT_NE(fromText.find("sub f i by f_i;"), std::string::npos) << fromText;
    EXPECT_EQ(fromText.find("pos a b"), std::string::npos) << fromText;
    EXPECT_EQ(fromText.find("sub a by a.sc"), std::string::npos) << fromText;
    EXPECT_EQ(fromText.find("languagesystem"), std::string::npos) << fromText;

    // Only the text goes. The compiled data stays, so the three features are still listed and the
    // calls below are answered from it, even with the last argument false.
    fea->clearFeaText(false);
    ASSERT_FALSE(fea->hasFeaText());
    std::list<std::string> tags;
    ASSERT_EQ(fea->features(tags), 3);
    const std::string liga = dump(*fea, "liga", false);
    // Searching backwards from position 0 can match only at the very start, so this checks that
    // the code begins with the feature block.
    EXPECT_EQ(liga.rfind("feature liga", 0), 0u) << liga;
    EXPECT_NE(liga.find("sub f i by f_i;"), std::string::npos) << liga;
    EXPECT_EQ(liga.find("kern"), std::string::npos) << liga;
    EXPECT_EQ(dump(*fea, "ss01", false), "");
    const std::string all = dump(*fea, "", false);
    for (const char* t : {"feature liga", "feature kern", "feature smcp"})
        EXPECT_NE(all.find(t), std::string::npos) << t;
    std::stringstream prefix;
    fea->dumpFeaPrefix(prefix, true);
    EXPECT_NE(prefix.str().find("languagesystem DFLT dflt;"), std::string::npos) << prefix.str();
    EXPECT_EQ(prefix.str().find("feature liga"), std::string::npos) << prefix.str();
}

// The compiled data written as text replaces the text, and that text compiles to the same
// features; empty data keeps the text.
TEST(LayoutFeaTextOps, CompiledDataBecomesTheText)
{
    FontWithGlyphs f(kGlyphs);
    otl::LayoutFea* fea = f.font.getLayoutFea();
    fea->setFeaText(kLiga);
    // Nothing has been compiled yet, so the call reports false and leaves the text alone.
    EXPECT_FALSE(fea->updateTextStorageFromBinary(nullptr));
    EXPECT_EQ(fea->storedFeaText(), kLiga);

    fea->setFeaText(kPrefix + kLiga + kKern + kSmcp);
    otl::FeaErrorDescription d;
    ASSERT_TRUE(fea->compileFeaText("", &d, false, false)) << d.message;
    // Setting new text does not touch the compiled data. The three features found afterwards can
    // therefore come only from that data, not from this text.
    fea->setFeaText("# stale\n");
    ASSERT_TRUE(fea->updateTextStorageFromBinary(nullptr));
    EXPECT_EQ(fea->storedFeaText().find("# stale"), std::string::npos);
    std::list<std::string> tags;
    fea->features(tags);
    // Sorted because the order of the blocks in the written text is not part of the check.
    tags.sort();
    EXPECT_EQ(tags, (std::list<std::string>{"kern", "liga", "smcp"}));
    // Emptied first, so that the features found below are the work of this second compile and not
    // left from the first.
    fea->binData.clear();
    ASSERT_TRUE(fea->compileFeaText("", &d, false, false)) << d.message << fea->storedFeaText();
    for (const char* t : {"liga", "kern", "smcp"})
        EXPECT_TRUE(fea->binData.hasFeature(ot::Tag(t))) << t;
}

TEST(LayoutFeaTextOps, IncludeFoldersAreListedOnce)
{
    otl::LayoutFea fea(nullptr, nullptr);
    fea.setFeaFolders({"a", "b"});
    fea.setFeaFolders({"b", "c"});
    EXPECT_EQ(fea.feaFolders, (std::list<std::string>{"a", "b", "c"}));
    // A folder already in the list keeps its place, even when asked to go first. For new ones,
    // true means the front and false the end.
    fea.addFeaFolder("c", true);
    EXPECT_EQ(fea.feaFolders, (std::list<std::string>{"a", "b", "c"}));
    fea.addFeaFolder("d", true);
    fea.addFeaFolder("e", false);
    EXPECT_EQ(fea.feaFolders, (std::list<std::string>{"d", "a", "b", "c", "e"}));
    fea.setFeaPath("/fonts/x/features.fea");
    EXPECT_EQ(fea.feaPath, "/fonts/x/features.fea");
}

// The prefix written with classes: generated languagesystems, the layout's classes the prefix
// does not define, then the prefix; the compile sees the same classes.
TEST(LayoutFeaTextOps, PrefixWithTheLayoutsClasses)
{
    FontWithGlyphs f(kGlyphs);
    otl::LayoutFea* fea = f.font.getLayoutFea();
    // The text uses @FI without defining it, and defines @AB, which the layout also has with other
    // glyphs. The definition in the text wins: [a b], not [a].
    fea->setFeaText("@AB = [a b];\n" + kLiga + "feature kern {\n  pos @FI @AB -30;\n} kern;\n");
    fea->addGroup("@FI", {otl::_names.id("f"), otl::_names.id("i")}, 0);
    fea->addGroup("@AB", {otl::_names.id("a")}, 0);
    std::stringstream prefix;
    fea->dumpFeaPrefix(prefix, true);
    EXPECT_EQ(prefix.str(), "#> languagesystem\nlanguagesystem DFLT dflt;\nlanguagesystem latn dflt;\n"
                            "#< languagesystem\n@FI = [f i];\n@AB = [a b];\n");
    // The same stream is used again, so the missing @FI also shows that the earlier content was
    // replaced.
    fea->dumpFeaPrefix(prefix, false);
    EXPECT_EQ(prefix.str().find("@FI"), std::string::npos);
    otl::FeaErrorDescription d;
    ASSERT_TRUE(fea->compileFeaText("", &d, false, false)) << d.message;
    // Five lines come before the text's own first line when it is compiled: the four of the
    // languagesystem part and the one for @FI. The @AB line is the text's own.
    EXPECT_EQ(d.lineOffset, 5);
    EXPECT_TRUE(fea->binData.hasFeature(ot::Tag("kern")));
}
