// COLR against FreeType's own reader: the layers of version 0 glyphs are those FreeType finds.
#include "colr_test_util.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_COLOR_H

#include <gtest/gtest.h>

TEST(ColrFreeType, Version0LayersAreThoseFreeTypeFinds)
{
    std::string const path = colrtest::fixtures() + "/colr0.ttf";
    colrtest::LoadedFont f(sfnttest::readFile(path));
    ot::tColr* t = ot::colr_of(f.file.get(), true);
    ASSERT_NE(t, nullptr);
    FT_Library lib;
    ASSERT_EQ(FT_Init_FreeType(&lib), 0);
    FT_Face face;
    ASSERT_EQ(FT_New_Face(lib, path.c_str(), 0, &face), 0);
    for (auto const& g : t->glyphs) {
        FT_LayerIterator it;
        // FreeType takes a null p as the start of a glyph's layers and then moves the iterator on
        // itself, so each base glyph needs a fresh one.
        it.p = nullptr;
        FT_UInt layer = 0, color = 0;
        std::vector<unsigned> theirs;
        while (FT_Get_Color_Glyph_Layer(face, g.first, &layer, &color, &it)) theirs.push_back(layer);
        std::vector<unsigned> ours;
        for (ot::COLRcomponent const& c : g.second.components) ours.push_back(c.glyphID);
        // Order counts as well as content: both lists run from the bottom layer up.
        EXPECT_EQ(ours, theirs) << "glyph " << g.first;
    }
    // The face goes first, because FT_Done_FreeType also destroys faces still open in the library.
    FT_Done_Face(face);
    FT_Done_FreeType(lib);
}
