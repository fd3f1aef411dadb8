// Glyph names in feature files: keyword escapes, names the syntax does not allow, diagnostics.
#include "tessaron/opentype/FeaGlyphName.h"
#include "tessaron/core/GlyphNamesEngine.h"
#include "tessaron/opentype/LayoutFea.h"

#include <gtest/gtest.h>

#include <sstream>

// An empty result means the name is dropped from the output. "1abc" and "@x" are dropped, while
// "a@b" and ".alt" are reported but still written.
TEST(FeaGlyphName, EscapesReportsAndDrops)
{
    std::ostringstream messages;
    // The stream is a static pointer to a local object, so it has to be set back to null before
    // messages is destroyed.
    otl::LayoutFea::stdoutput = &messages;
    struct Case {
        std::string name;
        const char* text;
        const char* message;
    } cases[] = {
        {"a", "a", ""},
        {"pos", "\\pos", ""},
        {"Pos", "\\Pos", ""},
        {"posx", "posx", ""},
        {"useExtension", "useExtension", ""},
        {"1abc", "", "Wrong fea-syntax glyph name: 1abc\n"},
        {"a@b", "a@b", "Wrong fea-syntax glyph name: a@b\n"},
        {".notdef", ".notdef", ""},
        {".alt", ".alt", "Wrong fea-syntax glyph name: .alt\n"},
        {"", "", "Empty fea-syntax glyph name\n"},
        {"@x", "", "Wrong fea-syntax glyph name: @x\n"},
    };
    for (const Case& c : cases) {
        messages.str("");
        EXPECT_EQ(otl::dumpFeaGlyphName(c.name), c.text) << c.name;
        EXPECT_EQ(messages.str(), c.message) << c.name;
    }
    messages.str("");
    // The name has 256 characters: it is reported, yet returned whole.
    const std::string longName = "a" + std::string(255, 'b');
    EXPECT_EQ(otl::dumpFeaGlyphName(longName), longName);
    EXPECT_NE(messages.str().find("Wrong"), std::string::npos);
    messages.str("");
    // A generated unique id stands for a glyph without a name and is treated like the empty name.
    EXPECT_EQ(otl::dumpFeaGlyphName(otl::GlyphNamesEngine::generateUniqueGlyphID()), "");
    EXPECT_EQ(messages.str(), "Empty fea-syntax glyph name\n");
    otl::LayoutFea::stdoutput = nullptr;
    // Without a stream the same call stays silent and still returns the empty result.
    EXPECT_EQ(otl::dumpFeaGlyphName(std::string()), "");

    EXPECT_TRUE(otl::isFeaKeyword("useExtension"));
    EXPECT_FALSE(otl::isFeaKeyword("useextension"));
    EXPECT_FALSE(otl::isFeaKeyword("Pos"));
    size_t n = 0;
    // The table ends with a null pointer, so adding or removing a keyword changes the expected
    // count below.
    for (const char* const* k = otl::feaSyntaxKeywords; *k; ++k)
        ++n;
    EXPECT_EQ(n, 84u);
}
