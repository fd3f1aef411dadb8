// Display order of a font's glyphs and the standard order of the glyph list (.notdef, NULL, CR, space first).
#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/core/Nametable.h"
#include "tessaron/core/Package.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace ts {

// Computes glyph order in two ways. The two sortGlyphs methods leave the glyph list alone and fill
// a pair of index arrays: sortOrder maps a display place to a glyph index, and sortPosition is its
// inverse. fixOrdering instead relinks the list itself, creates missing standard glyphs on request
// and renumbers the result. The index comparators receive just two integers, so they reach the
// font, package, callback and parameter through the globals below. Those must be set before a sort
// starts, and one sort must finish before the next begins.
const char* const et_FontSort[5] = {"none", "name", "unicode", "index", "indexreverse"};

const char* fontSortName(Font::FontSort sort)
{
    // The unsigned cast turns a negative value into a huge one, so a single comparison rejects
    // both ends of the range.
    return unsigned(sort) <= 4 ? et_FontSort[sort] : "";
}

Font* font_to_sort = nullptr;
Package* package_to_sort = nullptr;
bool (*glyph_compare_func)(Package*, Glyph*, Glyph*, int) = nullptr;
int glyph_compare_parameter = 0;

namespace {

const char* kNullNames[] = {"NULL", ".null", "NUL", "uni0000"};
const char* kCrNames[] = {"CR", "uni000D", "nonmarkingreturn", "carriagereturn", "controlCR", "RETURN"};
const char* kSpaceNames[] = {"space", "uni0020", "uni00A0", "uni00a0"};
const char* kSymbolSpaceNames[] = {"space", "uniF020", "uniF0A0", "unif020", "unif0a0"};

// Byte-wise with unsigned bytes; a prefix sorts first.
bool bytesLess(const std::string& a, const std::string& b)
{
    const size_t n = std::min(a.size(), b.size());
    // With no common bytes memcmp is skipped and length decides. For "a" and "ab" the first byte
    // ties, then 1 < 2 puts "a" first.
    const int c = n ? std::memcmp(a.data(), b.data(), n) : 0;
    return c != 0 ? c < 0 : a.size() < b.size();
}

// Position of the first '.' or '_'; none when absent or at the very start.
size_t separatorOf(const std::string& name)
{
    const size_t s = name.find_first_of("._");
    // "f_i" gives 1. A leading separator hides later ones: ".null.alt" finds 0 and therefore
    // counts as having no suffix.
    return s == 0 ? std::string::npos : s;
}

Glyph* atPosition(int i)
{
    return font_to_sort ? font_to_sort->findIndex(i) : nullptr;
}

Font::GlyphList::iterator positionIterator(Font::GlyphList& list, size_t p)
{
    // A position past the end becomes end(), which suits insertion. Code that dereferences the
    // result must first check that p is below the list size.
    return p >= list.size() ? list.end() : std::next(list.begin(), long(p));
}

} // namespace

bool compare_name(const Glyph* a, const Glyph* b)
{
    // Null glyphs go last, and two nulls compare false both ways, which the strict weak ordering
    // of std::sort requires.
    if (!a)
        return false;
    if (!b)
        return true;
    // Unnamed glyphs come after the named ones but before nulls.
    if (a->name.empty())
        return false;
    if (b->name.empty())
        return true;
    return bytesLess(a->name, b->name);
}

bool compare_unicode(const Glyph* a, const Glyph* b)
{
    if (!a)
        return false;
    if (!b)
        return true;
    // Encoded glyphs precede unencoded ones and are ranked by their first value alone.
    if (!a->unicodes.empty())
        return b->unicodes.empty() || a->unicodes.front() < b->unicodes.front();
    if (!b->unicodes.empty())
        return false;
    const size_t sa = separatorOf(a->name), sb = separatorOf(b->name);
    // Without own values, the glyph is ranked by the value looked up for its base name, so "A.alt"
    // is looked up as "A".
    const unsigned ua = Nametable::T.unc(sa == std::string::npos ? a->name : a->name.substr(0, sa));
    const unsigned ub = Nametable::T.unc(sb == std::string::npos ? b->name : b->name.substr(0, sb));
    if (ua != ub)
        return ua < ub;
    // On equal base values the plain name comes first, then suffixes decide: "a", "a.alt", "a.sc".
    if (sa == std::string::npos)
        return sb != std::string::npos || bytesLess(a->name, b->name);
    if (sb == std::string::npos)
        return false;
    return bytesLess(a->name.substr(sa + 1), b->name.substr(sb + 1));
}

bool compare_name_index(int i, int j)
{
    return compare_name(atPosition(i), atPosition(j));
}

bool compare_unicode_index(int i, int j)
{
    return compare_unicode(atPosition(i), atPosition(j));
}

bool compare_glyph_func(int i, int j)
{
    return glyph_compare_func(package_to_sort, atPosition(i), atPosition(j), glyph_compare_parameter);
}

bool isOneOf(const std::string& name, const char** names, int count)
{
    if (!names || name.empty() || count <= 0)
        return false;
    // Matching is exact and case-sensitive, which is why the tables list both "uni00A0" and
    // "uni00a0".
    for (int i = 0; i < count; ++i)
        if (names[i] && name == names[i])
            return true;
    return false;
}

void Font::sortGlyphs(FontSort sort)
{
    // Both arrays are cleared before the early return, so an empty font does not keep stale
    // indices.
    sortOrder.clear();
    sortPosition.clear();
    if (glyphs.empty())
        return;
    font_to_sort = this;
    const int n = int(glyphs.size());
    sortOrder.resize(size_t(n));
    // For three glyphs this starts as 0, 1, 2, or as 2, 1, 0 for sortIndexReverse. Orders other
    // than name and Unicode are finished at this point.
    for (int k = 0; k < n; ++k)
        sortOrder[size_t(k)] = sort == sortIndexReverse ? n - 1 - k : k;
    // std::sort is not stable, so glyphs that compare equal may end up in either order.
    if (sort == sortName)
        std::sort(sortOrder.begin(), sortOrder.end(), compare_name_index);
    else if (sort == sortUnicode)
        std::sort(sortOrder.begin(), sortOrder.end(), compare_unicode_index);
    sortPosition.resize(size_t(n));
    // Inverts the permutation: sortOrder {2, 0, 1} gives sortPosition {1, 2, 0}.
    for (int k = 0; k < n; ++k)
        sortPosition[size_t(sortOrder[size_t(k)])] = k;
}

void Package::sortGlyphs(int parameter, bool (*compare)(Package*, Glyph*, Glyph*, int))
{
    // Without a comparator or a font, the previous order and the globals stay as they were.
    if (!compare || !font)
        return;
    // compare_glyph_func reads these globals without checking the callback, so they must be set
    // before std::sort. The callback itself must be a strict weak ordering.
    glyph_compare_func = compare;
    glyph_compare_parameter = parameter;
    package_to_sort = this;
    font_to_sort = font;
    font->sortOrder.clear();
    font->sortPosition.clear();
    const int n = int(font->glyphs.size());
    if (n == 0)
        return;
    font->sortOrder.resize(size_t(n));
    for (int k = 0; k < n; ++k)
        font->sortOrder[size_t(k)] = k;
    std::sort(font->sortOrder.begin(), font->sortOrder.end(), compare_glyph_func);
    font->sortPosition.resize(size_t(n));
    for (int k = 0; k < n; ++k)
        font->sortPosition[size_t(font->sortOrder[size_t(k)])] = k;
}

bool Font::fixOrdering(double upm, bool createMissing, FontSort sort, bool symbolFont)
{
    if (glyphs.empty())
        return false;
    rebuildMaps();
    if (glyphs.size() > 65534)
        return true;

    // Splicing relinks the node without copying it, so iterators and glyph pointers stay valid. A
    // glyph taken from further back lands exactly at p.
    auto moveTo = [&](Glyph* g, size_t p) {
        auto from = findGlyph(g);
        auto to = positionIterator(glyphs, p);
        if (from != to)
            glyphs.splice(to, glyphs, from);
    };
    auto create = [&](const char* glyphName, double width, size_t p) {
        Glyph* g = new Glyph(glyphName);
        if (width > 0)
            g->setAdvanceWidth(width, std::string());
        glyphs.insert(positionIterator(glyphs, p), g);
        // The name is registered at once because the maps are not rebuilt until the end.
        glyphsByName[g->name] = g;
        return g;
    };
    auto nameAt = [&](size_t p) -> std::string {
        Glyph* g = *positionIterator(glyphs, p);
        return g ? g->name : std::string();
    };

    bool changed = false;
    if (!glyphs.front() || glyphs.front()->name != ".notdef") {
        changed = true;
        // An existing .notdef is moved to the front; otherwise one is made with half the em as its
        // width, 500 for an upm of 1000.
        auto it = glyphsByName.find(".notdef");
        if (it != glyphsByName.end() && it->second)
            moveTo(it->second, 0);
        else
            create(".notdef", 0.5 * upm, 0);
    }

    // p is the next slot to fill. A glyph that is neither found nor created does not advance it,
    // so without NULL the CR goes to slot 1.
    size_t p = 1;
    // A list holding just .notdef skips this step and the next two, even with createMissing. From
    // 65531 glyphs, adding NULL, CR and space reaches 65534, the limit tested above.
    if (glyphs.size() >= 2 && glyphs.size() <= 65531) {
        if (isOneOf(nameAt(1), kNullNames, 4)) {
            p = 2;
        } else {
            Glyph* g = nullptr;
            auto found = findOneOf(kNullNames, 4);
            if (found != glyphs.end()) {
                g = *found;
                moveTo(g, 1);
            } else if (createMissing) {
                g = create("NULL", 0, 1);
            }
            if (g) {
                // NULL loses its former values, and killUnicode(0) must run before 0 is assigned.
                // In a symbol font the glyph stays without a value.
                g->unicodes.clear();
                killUnicode(0);
                if (!symbolFont)
                    g->addUnicode(0);
                changed = true;
                p = 2;
            }
        }
    }

    if (glyphs.size() > p) {
        if (isOneOf(nameAt(p), kCrNames, 6)) {
            ++p;
        } else {
            auto found = findOneOf(kCrNames, 6);
            if (found != glyphs.end()) {
                // A CR that is found is moved with its values untouched; just a newly made one
                // gets value 13 and a quarter-em width.
                moveTo(*found, p);
                changed = true;
                ++p;
            } else if (createMissing) {
                Glyph* g = new Glyph("CR");
                g->setAdvanceWidth(0.25 * upm, std::string());
                killUnicode(13);
                if (!symbolFont)
                    g->setUnicode(13);
                glyphs.insert(positionIterator(glyphs, p), g);
                glyphsByName[g->name] = g;
                changed = true;
                ++p;
            }
        }
    }

    if (glyphs.size() > p) {
        const char** names = symbolFont ? kSymbolSpaceNames : kSpaceNames;
        const int count = symbolFont ? 5 : 4;
        const unsigned spaceValue = symbolFont ? 0xF020 : 0x20;
        if (isOneOf(nameAt(p), names, count)) {
            ++p;
        } else {
            Glyph* g = nullptr;
            auto found = findOneOf(names, count);
            if (found != glyphs.end()) {
                g = *found;
            } else {
                // When no name matches, a glyph mapped to the space value is accepted under its
                // own name. The findGlyph test makes sure it is in the list, as moveTo needs a
                // valid node.
                auto u = glyphsByUnicode.find(spaceValue);
                if (u != glyphsByUnicode.end() && u->second && findGlyph(u->second) != glyphs.end())
                    g = u->second;
            }
            if (g) {
                moveTo(g, p);
            } else if (createMissing) {
                g = create("space", 0.25 * upm, p);
                g->setUnicode(spaceValue);
            }
            if (g) {
                changed = true;
                ++p;
            }
        }
    }

    // At least two glyphs must follow the fixed front, otherwise there is nothing to sort. With
    // all four standard glyphs p is 4, so sorting starts at 6 glyphs.
    if (sort != sortNone && glyphs.size() > p + 1) {
        // The front is parked in a separate list so that the sort cannot touch it. Unlike
        // std::sort, list::sort keeps equal glyphs in their former order.
        GlyphList front;
        front.splice(front.end(), glyphs, glyphs.begin(), positionIterator(glyphs, p));
        if (sort == sortName)
            glyphs.sort(compare_name);
        else if (sort == sortUnicode)
            glyphs.sort(compare_unicode);
        glyphs.splice(glyphs.begin(), front);
        changed = true;
    }

    // Null entries use up a number too, so each index equals the glyph's place in the list.
    int position = 0;
    for (Glyph* g : glyphs) {
        if (g)
            g->index = position;
        ++position;
    }
    rebuildMaps();
    return changed;
}

} // namespace ts
