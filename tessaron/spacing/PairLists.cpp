// Pair lists of glyph names and metrics-class references (":name"): reading them from text,
// classifying a glyph pair against them, and compacting kerning onto class pairs.
#include "tessaron/spacing/PairLists.h"

#include "tessaron/raster/Raster.h"
#include "tessaron/core/Nametable.h"
#include "tessaron/core/GlyphNamesEngine.h"
#include "tessaron/variation/layout_kerning.h"

#include <cstring>
#include <string>
#include <vector>

namespace ts {

using ClassList = std::list<MetricsClass>;

// Text, kerning tables and metrics classes meet here through glyph names. Parsing yields name
// pairs with value 0. Compaction walks the flat glyph kerning, moves values shared by class
// members into the pair list, and leaves the rest as glyph kerning. Lookup and counting then read
// both stores together, with a glyph's own non-zero value taking precedence over the pair list. A
// value of 0 means "no kerning" throughout, so an explicit zero cannot be told from a missing
// pair.
bool findClassName(const ClassList& classes, const char* name)
{
    if (!name)
        return false;
    for (const MetricsClass& c : classes)
        if (c.name == name)
            return true;
    return false;
}

namespace {

// Strips one colon only: ":A" and "A" both give "A", while "::A" gives ":A".
std::string withoutColon(const std::string& name)
{
    return !name.empty() && name[0] == ':' ? name.substr(1) : name;
}

// List order decides when several classes match: the first wins, and end() means none.
template <class Pred> ClassList::const_iterator firstClass(const ClassList& classes, Pred pred)
{
    for (auto it = classes.begin(); it != classes.end(); ++it)
        if (pred(*it))
            return it;
    return classes.end();
}

double kerningOf(const Kerning& kerning, unsigned left, unsigned right)
{
    double v = 0;
    if (!kerning.getKerningValue(left, right, v))
        return 0;
    return v;
}

} // namespace

// Classes without the left flag are passed over even when the name matches, so a left and a right
// class may share one name.
ClassList::const_iterator findLeftClassName(const ClassList& classes, const std::string& name)
{
    const std::string n = withoutColon(name);
    return firstClass(classes, [&](const MetricsClass& c) { return c.left && c.name == n; });
}

ClassList::const_iterator findRightClassName(const ClassList& classes, const std::string& name)
{
    const std::string n = withoutColon(name);
    return firstClass(classes, [&](const MetricsClass& c) { return c.right && c.name == n; });
}

// A glyph listed in several left classes belongs to the first of them for kerning purposes.
ClassList::const_iterator findLeftClass(const ClassList& classes, unsigned glyph)
{
    return firstClass(classes, [&](const MetricsClass& c) { return c.left && c.glyphs.count(glyph); });
}

ClassList::const_iterator findRightClass(const ClassList& classes, unsigned glyph)
{
    return firstClass(classes, [&](const MetricsClass& c) { return c.right && c.glyphs.count(glyph); });
}

double getPairsValue(const std::list<Pair>& pairs, const std::string& left, const std::string& right)
{
    for (const Pair& p : pairs)
        if (p.first == left && p.second == right)
            return p.value;
    return 0;
}

// Reads whitespace-separated tokens until the stream fails. Earlier contents of the list are
// dropped even when the stream is null or already failed.
unsigned Raster::parsePairList(std::istream* in, std::list<Pair>& pairs)
{
    pairs.clear();
    if (!in || in->fail())
        return 0;
    std::string token;
    while (*in >> token) {
        if (token == "KPX") {
            // KPX takes the next two tokens as glyph names unchecked; if the text ends before both
            // are read, no pair is added.
            std::string left, right;
            if (*in >> left && *in >> right)
                pairs.emplace_back(left, right, 0);
            continue;
        }
        std::vector<uint32_t> codes;
        // Other tokens count only when they decode to exactly two code points, which are then
        // turned into glyph names.
        if (Nametable::ufo32(token, codes) == 2 && codes.size() == 2)
            pairs.emplace_back(Nametable::T.name(codes[0]), Nametable::T.name(codes[1]), 0);
    }
    return unsigned(pairs.size());
}

// Sets kind to 0 for no kerning, 1 for a value held by the glyph pair alone, 2 for one the pair
// list supplies or confirms, and 3 for a glyph value that differs from the pair list.
double Raster::getKerningValue(const Kerning& kerning, const ClassList& classes, const std::list<Pair>& pairs,
                               const std::string& left, const std::string& right, int& kind)
{
    kind = 0;
    const unsigned l = otl::_names.id(left), r = otl::_names.id(right);
    const double k = kerningOf(kerning, l, r);
    const auto lc = findLeftClass(classes, l), rc = findRightClass(classes, r);
    // With neither glyph in a class the pair list is not consulted.
    if (classes.empty() || (lc == classes.end() && rc == classes.end())) {
        if (k != 0)
            kind = 1;
        return k;
    }
    // A side without a class keeps its glyph name, so class-to-glyph pairs are found too.
    const std::string ln = lc != classes.end() ? ":" + lc->name : left;
    const std::string rn = rc != classes.end() ? ":" + rc->name : right;
    const double p = getPairsValue(pairs, ln, rn);
    if (k == 0) {
        if (p == 0)
            return 0;
        kind = 2;
        return p;
    }
    // With k = -40, a pair value of -40 gives 2, 0 gives 1 and -30 gives 3; the glyph value is
    // returned in each case.
    kind = p == k ? 2 : p == 0 ? 1 : 3;
    return k;
}

void Raster::compactKerning(Kerning& kerning, const ClassList& classes, std::list<Pair>& pairs)
{
    std::vector<KerningIDPair> all;
    kerning.getGlyphPairs(all);
    pairs.clear();
    // The remaining glyph kerning is gathered apart because the loop still reads the flat values
    // from the original.
    Kerning K;
    auto glyphSide = [](unsigned id) { return KerningObject(glyphMode, id); };
    for (const KerningIDPair& e : all) {
        if (e.value == 0)
            continue;
        const auto L = findLeftClass(classes, e.left), R = findRightClass(classes, e.right);
        // n and i count the class members sharing this value on the left and right. The glyph
        // itself is one of them, so a count of 1 means nobody else shares it.
        int n = 0, i = 0;
        if (L != classes.end())
            for (unsigned m : L->glyphs) {
                const double w = kerningOf(kerning, m, e.right);
                if (w == e.value)
                    ++n;
                else if (w != 0)
                    K.setKerningValue(glyphSide(m), glyphSide(e.right), w, false);
            }
        if (R != classes.end())
            for (unsigned m : R->glyphs) {
                const double w = kerningOf(kerning, e.left, m);
                if (w == e.value)
                    ++i;
                else if (w != 0)
                    K.setKerningValue(glyphSide(e.left), glyphSide(m), w, false);
            }
        if (n <= 1 && i <= 1) {
            K.setKerningValue(glyphSide(e.left), glyphSide(e.right), e.value, false);
            continue;
        }
        // Only a side with at least two equal members becomes a class reference. If two left
        // members both have -50 against a right glyph without a class, n is 2 and i is 0, giving
        // class to glyph at -50.
        const std::string ln = n > 1 ? ":" + L->name : otl::_names.name(e.left);
        const std::string rn = i > 1 ? ":" + R->name : otl::_names.name(e.right);
        // The other members of a class lead to the same two names again; this check keeps the pair
        // from being listed twice.
        if (getPairsValue(pairs, ln, rn) == 0)
            pairs.emplace_back(ln, rn, e.value);
    }
    kerning.clear();
    kerning.pairs = std::move(K.pairs);
    kerning.marks = std::move(K.marks);
    kerning.flatCache = std::move(K.flatCache);
    kerning.exceptions = std::move(K.exceptions);
}

unsigned Raster::countFlatKerning(const Kerning& kerning, const ClassList& classes, const std::list<Pair>& pairs)
{
    // Starts from the stored glyph pairs and adds the combinations that only the pair list covers.
    unsigned count = unsigned(kerning.pairs.size());
    auto ids = [&](const std::string& name, bool left) {
        std::vector<unsigned> out;
        if (!name.empty() && name[0] == ':') {
            // The side matters: a reference in first position is looked up among left classes
            // only. Unknown classes and names with id 0 expand to nothing.
            const auto c = left ? findLeftClassName(classes, name) : findRightClassName(classes, name);
            if (c != classes.end())
                out.assign(c->glyphs.begin(), c->glyphs.end());
        } else if (const unsigned id = otl::_names.id(name)) {
            out.push_back(id);
        }
        return out;
    };
    for (const Pair& p : pairs) {
        if (p.value == 0)
            continue;
        for (unsigned l : ids(p.first, true))
            for (unsigned r : ids(p.second, false))
                if (kerningOf(kerning, l, r) == 0)
                    ++count;
    }
    return count;
}

} // namespace ts
