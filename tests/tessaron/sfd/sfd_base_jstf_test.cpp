// The baseline (BASE) and justification (JSTF) sections of an SFD header.
#include "sfd_test_support.h"

#include <gtest/gtest.h>

#include <iterator>

using fontforge_sfd::SfdParserImpl;
using fontforge_sfd::SplineFont;

namespace {

struct Read {
    SfdParserImpl reader;
    SplineFont font;

    explicit Read(const std::string& header)
    {
        // The header goes between the font name and an empty glyph list. It has to end in a
        // newline, or BeginChars would run into its last line.
        reader.setInput("SplineFontDB: 3.2\nFontName: B\n" + header + "BeginChars: 0 0\nEndChars\nEndSplineFont\n");
        reader.SFDRead(font);
    }
};

// Packs four characters with the first in the top byte: "hang" is 0x68616e67. Shorter names need
// their padding space, as in "ENG ", because four characters are always read.
uint32_t tag(const char* t) { return uint32_t(t[0]) << 24 | uint32_t(t[1]) << 16 | uint32_t(t[2]) << 8 | uint32_t(t[3]); }

} // namespace

TEST(SfdBase, AxesScriptsLanguagesAndFeatureExtents)
{
    // A BaseScript line belongs to the axis read last: 'latn' and 'cyrl' go to the horizontal one,
    // 'kana' to the vertical one.
    Read r("BaseHoriz: 3 'hang' 'ideo' 'romn'\n"
           "BaseScript: 'latn' 2  1405 -288 0 { 'ENG ' -250 900 } { 'DEU ' -200 880 { 'liga' -10 20 } }\n"
           "BaseScript: 'cyrl' 0  1400 -290 0 { -100 700 }\n"
           "BaseVert: 1 'romn'\n"
           "BaseScript: 'kana' 0  120\n"
           "FullName: After\n");
    ASSERT_TRUE(r.font.horiz_base);
    const fontforge_sfd::Base& h = *r.font.horiz_base;
    ASSERT_EQ(h.baseline_count, 3);
    EXPECT_EQ(h.baseline_tags, (std::vector<uint32_t>{tag("hang"), tag("ideo"), tag("romn")}));
    // The size checks are ASSERTs because front() and back() on an empty container are undefined.
    ASSERT_EQ(h.scripts.size(), 2u);
    const auto& latn = h.scripts.front();
    EXPECT_EQ(latn.script, tag("latn"));
    // An index into the axis's baseline tags: 2 is 'romn'.
    EXPECT_EQ(latn.default_baseline, 2);
    // One position for each baseline tag, in the axis's order: 'hang' 1405, 'ideo' -288, 'romn' 0.
    EXPECT_EQ(latn.baseline_positions, (std::vector<int16_t>{1405, -288, 0}));
    ASSERT_EQ(latn.langs.size(), 2u);
    EXPECT_EQ(latn.langs.front().lang, tag("ENG "));
    EXPECT_EQ(latn.langs.front().min_coord, -250);
    EXPECT_EQ(latn.langs.front().max_coord, 900);
    const auto& deu = latn.langs.back();
    // A group nested in a language's braces becomes one of its features. The feature's own tag is
    // kept in the field called lang.
    ASSERT_EQ(deu.features.size(), 1u);
    EXPECT_EQ(deu.features.front().lang, tag("liga"));
    EXPECT_EQ(deu.features.front().max_coord, 20);
    // An extent without a tag keeps 0 and still reads its numbers.
    const auto& cyrl = h.scripts.back();
    ASSERT_EQ(cyrl.langs.size(), 1u);
    EXPECT_EQ(cyrl.langs.front().lang, 0u);
    EXPECT_EQ(cyrl.langs.front().min_coord, -100);
    EXPECT_EQ(cyrl.langs.front().max_coord, 700);
    ASSERT_TRUE(r.font.vert_base);
    ASSERT_EQ(r.font.vert_base->scripts.size(), 1u);
    EXPECT_EQ(r.font.vert_base->scripts.front().baseline_positions, (std::vector<int16_t>{120}));
    // The keywords after the sections are read as before.
    EXPECT_EQ(r.font.full_name, "After");
}

TEST(SfdBase, AScriptBeforeAnyAxisReadsNothing)
{
    // With no axis to hold it, the script is dropped without creating one, and the next keyword
    // must still be read.
    Read r("BaseScript: 'latn' 0 10\nFullName: Kept\n");
    EXPECT_FALSE(r.font.horiz_base);
    EXPECT_FALSE(r.font.vert_base);
    EXPECT_EQ(r.font.full_name, "Kept");
}

TEST(SfdJustify, ScriptsLanguagesPrioritiesAndLookupLists)
{
    // Each line attaches to the one opened before it: a language to the last Justify, a lookup
    // list to the language's current priority. The number after a JstfLang tag is its count of
    // priorities.
    Read r("Justify: 'arab'\n"
           "JstfExtender: kashida uni0640\n"
           "JstfLang: 'dflt' 0\n"
           "JstfPrio:\n"
           "JstfEnableShrink: \"shrink one\" \"two\"\n"
           "JstfMaxExtend: \"wide\"\n"
           "JstfPrio:\n"
           "JstfDisableExtend: \"narrow\"\n"
           "Justify: 'latn'\n"
           "JstfLang: 'ENG ' 2\n"
           "JstfEnableExtend: \"e\"\n"
           "EndJustify\n"
           "FullName: After\n");
    ASSERT_EQ(r.font.justify.size(), 2u);
    const auto& arab = r.font.justify.front();
    EXPECT_EQ(arab.script, tag("arab"));
    // The glyph names stay one string, as written, and are not split.
    EXPECT_EQ(arab.extenders, "kashida uni0640");
    ASSERT_EQ(arab.langs.size(), 1u);
    const auto& dflt = arab.langs.front();
    // A count of 0 holds no list until "JstfPrio:" grows it; each further one adds a priority.
    ASSERT_EQ(dflt.prio_count, 2);
    ASSERT_EQ(dflt.prios.size(), 2u);
    // The keyword picks the index in lists: EnableShrink is 0, EnableExtend 3, DisableExtend 4 and
    // MaxExtend 5. Quoted names may contain spaces.
    EXPECT_EQ(dflt.prios[0].lists[0], (std::vector<std::string>{"shrink one", "two"}));
    EXPECT_EQ(dflt.prios[0].lists[5], (std::vector<std::string>{"wide"}));
    EXPECT_EQ(dflt.prios[1].lists[4], (std::vector<std::string>{"narrow"}));
    const auto& latn = r.font.justify.back();
    ASSERT_EQ(latn.langs.size(), 1u);
    // Lists given before any "JstfPrio:" go into priority 0.
    EXPECT_EQ(latn.langs.front().prio_count, 2);
    EXPECT_EQ(latn.langs.front().prios[0].lists[3], (std::vector<std::string>{"e"}));
    EXPECT_EQ(r.font.full_name, "After");
}
