// Glyph names on import: uniqueness, cleaning, generated names, over the tiny font with new post names.
#include "sfnt_test_util.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/core/Nametable.h"
#include "tessaron/core/Package.h"
#include "tessaron/core/Style.h"
#include "tessaron/sfnt/BinaryTable.h"
#include "tessaron/sfnt/FontFile.h"
#include "tessaron/sfnt/Parser.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>

using namespace sfnttest;

namespace {

// The tiny font (.notdef, space, A, acute, Aacute, B) with a version 2.0 post table naming its
// six glyphs by the given strings; an empty string points the glyph at .notdef.
std::string tinyWithNames(std::vector<std::string> const& names)
{
    std::string post;
    be32(post, 0x00020000);
    for (int i = 0; i < 7; ++i) be32(post, 0);
    be16(post, uint16_t(names.size()));
    std::string strings;
    unsigned next = 258;
    for (auto const& n : names) {
        if (n.empty()) {
            be16(post, 0);
            continue;
        }
        be16(post, uint16_t(next++));
        strings.push_back(char(n.size()));
        strings += n;
    }
    post += strings;
    std::ifstream is(std::string(ORVANTA_TEST_DATA_DIR) + "/sfnt/tiny.ttf", std::ios::binary);
    ot::FontFile f(&is);
    f.loadTableDirectory();
    auto* t = new ot::tBinary(ot::Tag("post"), post);
    t->file = &f;
    f.addTable(t);
    std::stringstream io;
    f.setOutStream(&io);
    f.writeTableDirectory(false);
    return io.str();
}

std::vector<std::string> namesAfterReading(std::string const& data, ot::Parser::Settings const& s = {})
{
    // The generated names come from the glyph-name table shipped with the program.
    static bool loaded = [] {
        std::ifstream nam(std::string(ORVANTA_DATA_DIR) + "/standard.nam");
        return ts::Nametable::T.empty() ? ts::Nametable::T.load(nam) : true;
    }();
    EXPECT_TRUE(loaded);
    ts::Style* st = new ts::Style;
    ts::Font* f = new ts::Font;
    ts::Package p(st, f);
    st->remove();
    f->remove();
    std::istringstream is(data);
    ot::Parser parser(p, &is, 0, 0);
    EXPECT_TRUE(parser.go(s));
    std::vector<std::string> out;
    for (ts::Glyph* g : p.font->glyphs) out.push_back(g->name);
    return out;
}

} // namespace

TEST(GlyphNames, DuplicatesBecomeUniqueAndBadCharactersGo)
{
    auto names = namesAfterReading(tinyWithNames({".notdef", "a", "a", "a", "1st/g-", "-x"}));
    std::vector<std::string> expected{".notdef", "a", "a.1", "a.2", "_1stg-", "x"};
    EXPECT_EQ(names, expected);
}

TEST(GlyphNames, MissingAndCidNamesAreGeneratedFromUnicode)
{
    // Glyph 4 (U+00C1) points at .notdef, glyph 5 (U+0042) has a CID name.
    auto names = namesAfterReading(tinyWithNames({".notdef", "space", "A", "acute", "", "cid01234"}));
    std::vector<std::string> expected{".notdef", "space", "A", "acute", "Aacute", "B"};
    EXPECT_EQ(names, expected);
    ot::Parser::Settings keep;
    keep.renameCID = false;
    names = namesAfterReading(tinyWithNames({".notdef", "space", "A", "acute", "", "cid01234"}), keep);
    EXPECT_EQ(names.back(), "cid01234");
}

TEST(GlyphNames, AGeneratedNameTakenByAnotherGlyphIsMadeUnique)
{
    // Glyph 5 (U+0042) has no name, and "B" is already the name of glyph 1.
    auto names = namesAfterReading(tinyWithNames({".notdef", "B", "A", "acute", "Aacute", ""}));
    EXPECT_EQ(names[1], "B");
    EXPECT_EQ(names[5], "B.1");
}
