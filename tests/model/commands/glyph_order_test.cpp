// The glyph order commands: a font-data sort kind, or the font window's cells then its display
// order with .notdef first; undo gives back the exact earlier order.
#include "command_fixture.h"

#include "model/commands/commglyphorder.h"
#include "model/commands/displayorder.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/core/Package.h"

using namespace commtest;

namespace {

QStringList order(const CommandFont& f)
{
    QStringList out;
    for (const ts::Glyph* g : f.tsFont()->glyphs)
        out << QString::fromStdString(g->name);
    return out;
}

class Cells : public FontChartItemModel {
public:
    int cellCount() const override { return int(glyphs.size()); }
    ts::Glyph* getGlyph(int position, unsigned int) const override { return glyphs[size_t(position)]; }
    std::vector<ts::Glyph*> glyphs;
};

} // namespace

TEST(GlyphOrderCommands, SortKindsUndoToTheExactOrder)
{
    for (ts::Font::FontSort kind : {ts::Font::sortName, ts::Font::sortUnicode, ts::Font::sortIndexReverse}) {
        SCOPED_TRACE(int(kind));
        CommandFont g;
        // Out of order first, .notdef at the end.
        g.tsFont()->glyphs.reverse();
        g.tsFont()->rebuildMaps();
        const std::list<ts::Glyph*> start = g.tsFont()->glyphs;
        const QStringList before = order(g);
        // What the font-data library's own sort gives from the same start.
        g.tsFont()->fixOrdering(1000, false, kind, false);
        const QStringList expected = order(g);
        g.tsFont()->glyphs = start;
        g.tsFont()->rebuildMaps();
        commFontSort sort(g.font, kind);
        EXPECT_EQ(order(g), expected) << "sorted at construction";
        EXPECT_NE(expected, before);
        sort.undo();
        EXPECT_EQ(order(g), before);
        sort.redo();
        EXPECT_EQ(order(g), expected);
        sort.undo();
        EXPECT_EQ(g.tsFont()->findName("V"), g.glyph("V").tsGlyph(false)) << "the maps are rebuilt";
        expectUndoRestores(g, sort);
    }
}

TEST(GlyphOrderCommands, WindowOrderIsCompleteWithNotdefFirst)
{
    CommandFont f;
    ts::Font* data = f.tsFont();
    Cells cells;
    // The window shows o twice and V, and .notdef late.
    for (const char* n : {"o", "V", "o", ".notdef"})
        cells.glyphs.push_back(data->findName(n));
    const QStringList before = order(f);
    commFontSort sort(f.font, &cells, 1);
    EXPECT_EQ(order(f), before) << "nothing moves before the first redo";
    sort.redo();
    // Then the display order by name for the glyphs not shown.
    EXPECT_EQ(order(f), (QStringList{".notdef", "o", "V", "A", "Aacute", "T", "period"}));
    sort.undo();
    EXPECT_EQ(order(f), before);
    expectUndoRestores(f, sort);
}

TEST(GlyphOrderCommands, ColumnComparison)
{
    CommandFont f;
    ts::Package* p = f.font.tsPackage();
    auto g = [&](const char* n) { return f.tsFont()->findName(n); };
    g("A")->advanceWidth = 500.05;
    g("V")->advanceWidth = 500.0;
    g("T")->advanceWidth = 499;
    EXPECT_TRUE(commFontSortImpl::_ovGlyphCompareFunc(p, g("A"), g("V"), 7)) << "within 0.1: by name";
    EXPECT_FALSE(commFontSortImpl::_ovGlyphCompareFunc(p, g("V"), g("A"), 7));
    EXPECT_TRUE(commFontSortImpl::_ovGlyphCompareFunc(p, g("T"), g("A"), 7));
    g("o")->mark = 0;
    g("V")->mark = 200;
    g("T")->mark = 5;
    EXPECT_FALSE(commFontSortImpl::_ovGlyphCompareFunc(p, g("o"), g("V"), 14)) << "unmarked after marked";
    EXPECT_TRUE(commFontSortImpl::_ovGlyphCompareFunc(p, g("T"), g("V"), 14));
    EXPECT_FALSE(commFontSortImpl::_ovGlyphCompareFunc(p, nullptr, g("V"), 14));
    EXPECT_TRUE(commFontSortImpl::_ovGlyphCompareFunc(p, g("V"), nullptr, 14));
    // The window's mark column through the package sort.
    Cells none;
    commFontSort byMark(f.font, &none, 14);
    byMark.redo();
    EXPECT_EQ(order(f).mid(0, 3), (QStringList{".notdef", "T", "V"}));
}
