/*
 * Works out a complete glyph order when the command is built, then redo and undo install the saved
 * lists whole. A sort kind is carried out on the font's own list, which is copied before and
 * after. The font window's order is composed from the model's cells, then the display order, then
 * the glyphs still missing, with .notdef moved to the front. The lists hold plain glyph pointers,
 * so they fit only a font that still has the same glyphs as at construction.
 */
#include "model/commands/commglyphorder.h"

#include "model/commands/displayorder.h"
#include "model/object/ovnotices.h"

#include "tessaron/core/Glyph.h"
#include "tessaron/core/Package.h"

#include <QDateTime>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <set>
#include <vector>

namespace {

ts::Package* packageOf(const ovPackage& font) { return font.getTsPackage(); }

bool byName(ts::Glyph* a, ts::Glyph* b) { return std::strcmp(a->name.c_str(), b->name.c_str()) < 0; }

bool noValue(const QVariant& v) { return !v.isValid() || v.isNull(); }

} // namespace

bool commFontSortImpl::_ovGlyphCompareFunc(ts::Package* package, ts::Glyph* a, ts::Glyph* b, int column)
{
    // A null glyph goes last; two nulls give false both ways, as a sort comparison must for equal
    // items.
    if (!a)
        return false;
    if (!b)
        return true;
    const QVariant va = glyphColumnValue(package, a, column);
    const QVariant vb = glyphColumnValue(package, b, column);
    // Glyphs without a value go last.
    if (noValue(va))
        return false;
    if (noValue(vb))
        return true;
    switch (column) {
    case 7:
    case 9:
    case 10:
    case 11:
    case 12: {
        const double x = va.toDouble(), y = vb.toDouble();
        if (std::fabs(x - y) >= 0.1)
            return x < y;
        break;
    }
    case 14:
    case 27:
    case 29: {
        const int x = va.toInt(), y = vb.toInt();
        // Unset values (0) go after every set one.
        if (x == 0 && y != 0)
            return false;
        // With values 5 and 0 the glyph with 5 goes first; two zeros fall through to the name.
        if (x != 0 && y == 0)
            return true;
        if (x != y)
            return x < y;
        break;
    }
    case 31: {
        const qint64 x = va.toDateTime().toMSecsSinceEpoch(), y = vb.toDateTime().toMSecsSinceEpoch();
        // Later dates go first, the reverse of the numeric columns: 5000 ms goes before 3000 ms.
        if (std::llabs(x - y) >= 1000)
            return x > y;
        break;
    }
    // Other columns are not compared by value: glyphs that have one are ordered by name.
    default:
        break;
    }
    return byName(a, b);
}

void commFontSortImpl::FontWindow_sortPackage(ts::Package* package, int column)
{
    if (!package || !package->font)
        return;
    if (column == 0 || column == 18)
        package->font->sortGlyphs(ts::Font::sortIndex);
    else if (column == 1)
        package->font->sortGlyphs(ts::Font::sortName);
    else if (column == 2)
        package->font->sortGlyphs(ts::Font::sortUnicode);
    else
        package->sortGlyphs(column, &commFontSortImpl::_ovGlyphCompareFunc);
}

commFontSortImpl::commFontSortImpl(const ovPackage& f, ts::Font::FontSort kind) : font(f), sort(kind)
{
    ts::Package* p = packageOf(font);
    if (!p || !p->font)
        return;
    // Copied first because fixOrdering changes the live list; the font is therefore already in the
    // new order before the first redo.
    before = p->font->glyphs;
    p->font->fixOrdering(font.upm(), false, kind, false);
    after = p->font->glyphs;
}

commFontSortImpl::commFontSortImpl(const ovPackage& f, FontChartItemModel* model, int column) : font(f), sort(column)
{
    ts::Package* p = packageOf(font);
    if (!p || !p->font)
        return;
    ts::Font* data = p->font;
    before = data->glyphs;
    if (data->sortOrder.size() != data->glyphs.size())
        FontWindow_sortPackage(p, column);
    std::vector<ts::Glyph*> byIndex;
    for (ts::Glyph* g : data->glyphs) {
        // The display order holds positions in the glyph list, and a std::list has no access by
        // position, so the vector serves for the lookup below.
        g->index = int(byIndex.size());
        byIndex.push_back(g);
    }
    std::set<ts::Glyph*> taken;
    // The first mention of a glyph fixes its place and later ones are ignored. With glyphs A, B,
    // C, a window showing just C and display order 0, 1, 2, the result is C, A, B.
    const auto take = [&](ts::Glyph* g) {
        if (g && taken.insert(g).second)
            after.push_back(g);
    };
    // Cells can give null or a glyph that is not in this font's list; neither may get into the
    // saved order.
    std::set<ts::Glyph*> own(data->glyphs.begin(), data->glyphs.end());
    if (model)
        for (int i = 0; i < model->cellCount(); ++i) {
            ts::Glyph* g = model->getGlyph(i, p->id);
            if (own.count(g))
                take(g);
        }
    for (int i : data->sortOrder)
        if (i >= 0 && size_t(i) < byIndex.size())
            take(byIndex[size_t(i)]);
    // A display order that missed glyphs still leaves none out.
    for (ts::Glyph* g : data->glyphs)
        take(g);
    if (ts::Glyph* notdef = data->findName(".notdef")) {
        after.remove(notdef);
        after.push_front(notdef);
    }
}

void commFontSortImpl::apply(const std::list<ts::Glyph*>& order)
{
    ts::Package* p = packageOf(font);
    if (!p || !p->font)
        return;
    // The whole list is replaced, so the maps must be rebuilt from it before listeners are told
    // and look glyphs up.
    p->font->glyphs = order;
    p->font->rebuildMaps();
    if (ovNotices* h = ovNotices::instance())
        h->noticePackageContentUpdated(p->id, 0);
}

void commFontSortImpl::redo() { apply(after); }
void commFontSortImpl::undo() { apply(before); }

commFontSort::commFontSort(const ovPackage& font, ts::Font::FontSort kind) : ovCommand(new commFontSortImpl(font, kind)) {}

commFontSort::commFontSort(const ovPackage& font, FontChartItemModel* model, int column)
    : ovCommand(new commFontSortImpl(font, model, column))
{
}
