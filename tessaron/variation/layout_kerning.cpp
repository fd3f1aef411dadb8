// Kerning pairs between glyphs and groups: precedence lookups, setting with zero exceptions, marks,
// the flat glyph-to-glyph map and the exceptions index.
#include "tessaron/variation/layout_kerning.h"

#include "tessaron/core/KerningValues.h"
#include "tessaron/core/GlyphNamesEngine.h"

#include <QtConcurrent/QtConcurrentMap>

#include <algorithm>
#include <cmath>

namespace ts {

// Rounds to a whole number with halves away from zero, so opposite values stay opposite: 2.5 gives
// 3 and -2.5 gives -3. Anything nearer to zero than 0.5 becomes 0, which setKerningValue treats as
// a removal or a zero exception.
double prepareKerningValue(double v)
{
    return v > 0 ? std::floor(v + 0.5) : std::ceil(v - 0.5);
}

// ---- sides

KerningObject::KerningObject(KerningObjectMode m, const std::string& n) : mode(m), id(otl::_names.id(n)) {}

std::string KerningObject::name() const
{
    return otl::_names.name(id);
}

void KerningObject::setName(const std::string& n)
{
    id = otl::_names.id(n);
}

// Replaces the contents of out. A group side without groups to look in gives an empty set rather
// than an error, and `contains` and `glyphsCount` follow the same rule with false and 0.
void KerningObject::getGlyphs(otl::GlyphIDsSet& out, const KerningGroups* groups) const
{
    out.clear();
    if (mode == glyphMode) {
        out.insert(id);
    } else if (groups) {
        const std::set<unsigned>& s = groups->getGlyphSet(id);
        out.insert(s.begin(), s.end());
    }
}

bool KerningObject::contains(unsigned glyph, const KerningGroups* groups) const
{
    if (mode == glyphMode)
        return glyph == id;
    return groups && groups->getGlyphSet(id).count(glyph) != 0;
}

unsigned KerningObject::glyphsCount(const KerningGroups* groups) const
{
    if (mode == glyphMode)
        return 1;
    return groups ? unsigned(groups->getGlyphSet(id).size()) : 0;
}

// ---- record

void Kerning::clear()
{
    // flatCache is derived from the pairs and groups, so it has to go with them.
    pairs.clear();
    marks.clear();
    groups.clear();
    flatCache.clear();
    exceptions.clear();
}

// Glyphs and groups share one space of name IDs. An ID that names a group is always taken as the
// group, even if a glyph has the same name.
KerningObject Kerning::sideOf(unsigned id) const
{
    return KerningObject(groups.contains(id) ? groupMode : glyphMode, id);
}

// Scans the pairs in their stored order and returns the first that covers both sides, so the order
// of `pairs` decides precedence. An asked glyph also matches a group containing it, while an asked
// group matches only itself. A stored zero counts as found: the result is true with value 0.
bool Kerning::getKerningValue(const KerningObject& left, const KerningObject& right, double& value) const
{
    value = 0;
    auto sideMatches = [this](const KerningObject& stored, const KerningObject& asked) {
        if (stored == asked)
            return true;
        return stored.mode == groupMode && asked.mode == glyphMode && groups.getGlyphSet(stored.id).count(asked.id);
    };
    for (const auto& p : pairs)
        if (sideMatches(p.first.left, left) && sideMatches(p.first.right, right)) {
            value = p.second;
            return true;
        }
    return false;
}

bool Kerning::getKerningValue(unsigned left, unsigned right, double& value) const
{
    value = 0;
    if (!left || !right)
        return false;
    // Plain IDs are first resolved to a glyph or a group, so the result can come from a group pair
    // covering them.
    return getKerningValue(sideOf(left), sideOf(right), value);
}

bool Kerning::getKerningValue(const std::string& left, const std::string& right, double& value) const
{
    return getKerningValue(otl::_names.id(left), otl::_names.id(right), value);
}

// Looks up exactly this pair, with no fallback to groups. The return value tells a stored zero
// from a missing pair, as both set value to 0.
bool Kerning::findKerningValue(const KerningObjectPair& pair, double& value) const
{
    auto it = pairs.find(pair);
    value = it == pairs.end() ? 0 : it->second;
    return it != pairs.end();
}

bool Kerning::findKerningValue(const KerningObject& left, const KerningObject& right, double& value) const
{
    return findKerningValue(KerningObjectPair(left, right), value);
}

bool Kerning::contains(const KerningObject& left, const KerningObject& right) const
{
    return contains(KerningObjectPair(left, right));
}

bool Kerning::contains(unsigned left, unsigned right) const
{
    if (!left || !right)
        return false;
    return contains(sideOf(left), sideOf(right));
}

// A group is inside another only if they are the same group; having all its glyphs in the other is
// not enough.
bool Kerning::objInObj(const KerningObject& outer, const KerningObject& inner) const
{
    if (outer == inner)
        return true;
    if (outer.mode == glyphMode || inner.mode == groupMode)
        return false;
    return groups.getGlyphSet(outer.id).count(inner.id) != 0;
}

// For a glyph side the set is built inside the side object itself. The reference lasts only as
// long as that object, and another call on the same side rebuilds the set, so one side must not be
// used from two threads at once.
const std::set<unsigned>& Kerning::getGlyphs(const KerningObject& side) const
{
    if (side.mode == groupMode)
        return groups.getGlyphSet(side.id);
    side.glyphSet.clear();
    side.glyphSet.insert(side.id);
    return side.glyphSet;
}

// 0 stands for no mark, which is why setMark erases the entry when given 0.
unsigned Kerning::getMark(const KerningObjectPair& pair) const
{
    auto it = marks.find(pair);
    return it == marks.end() ? 0 : it->second;
}

void Kerning::getGlyphPairs(std::vector<KerningIDPair>& out) const
{
    out.clear();
    // An upper bound, since glyph pairs covered by several stored pairs are counted more than
    // once.
    out.reserve(pairsMaxCount());
    std::map<std::pair<unsigned, unsigned>, double> work;
    // Backwards, so that the first covering pair in pair order writes last.
    for (auto p = pairs.rbegin(); p != pairs.rend(); ++p) {
        const std::set<unsigned> lefts = getGlyphs(p->first.left);
        const std::set<unsigned>& rights = getGlyphs(p->first.right);
        // Later writes replace earlier ones. If A V at -10 comes ahead of a group pair covering it
        // at -50, -50 is written first and -10 stays. The map also leaves the output sorted by
        // left, then right glyph.
        for (unsigned l : lefts)
            for (unsigned r : rights)
                work[{l, r}] = p->second;
    }
    for (const auto& w : work)
        out.push_back({w.first.first, w.first.second, w.second});
}

void Kerning::makeNamedPairs(const std::vector<KerningIDPair>& in, std::list<Pair>& out)
{
    out.clear();
    for (const KerningIDPair& p : in)
        out.emplace_back(otl::_names.name(p.left), otl::_names.name(p.right), p.value);
}

void Kerning::getGlyphPairs(std::list<Pair>& out) const
{
    std::vector<KerningIDPair> v;
    getGlyphPairs(v);
    makeNamedPairs(v, out);
}

// True when each side of general equals the given side or is a group containing that glyph. A pair
// therefore covers itself, and setKerningValue has to leave out its own key.
bool Kerning::covers(const KerningObjectPair& general, const KerningObject& left, const KerningObject& right) const
{
    auto sideCovers = [this](const KerningObject& s, const KerningObject& p) {
        return s == p || (s.mode == groupMode && p.mode == glyphMode && groups.getGlyphSet(s.id).count(p.id));
    };
    return sideCovers(general.left, left) && sideCovers(general.right, right);
}

// Rounds first, so 0.3 is handled as 0. A nonzero value is stored, while a zero is kept only as an
// exception to another pair that covers the same sides.
void Kerning::setKerningValue(const KerningObject& left, const KerningObject& right, const double& value,
                              bool removeZero)
{
    // Any change to the pairs makes the flat map stale; getKerningPairValue builds it again when
    // next asked.
    flatCache.clear();
    const double r = prepareKerningValue(value);
    const KerningObjectPair key(left, right);
    if (r != 0) {
        pairs[key] = r;
        return;
    }
    // A zero between two groups is never stored, whatever removeZero says.
    if (removeZero || (left.mode == groupMode && right.mode == groupMode)) {
        pairs.erase(key);
        return;
    }
    // With -40 stored for a group pair, setting 0 for two of its glyphs stores an explicit 0 so
    // that the exception is not lost. Without a covering pair the zero would say nothing, so the
    // entry is erased.
    bool covered = false;
    for (const auto& p : pairs)
        if (!(p.first == key) && covers(p.first, left, right)) {
            covered = true;
            break;
        }
    if (covered)
        pairs[key] = 0;
    else
        pairs.erase(key);
}

void Kerning::setKerningValue(unsigned left, unsigned right, const double& value, bool removeZero)
{
    flatCache.clear();
    if (!left || !right)
        return;
    setKerningValue(sideOf(left), sideOf(right), value, removeZero);
}

void Kerning::setKerningValue(const std::string& left, const std::string& right, const double& value, bool removeZero)
{
    setKerningValue(otl::_names.id(left), otl::_names.id(right), value, removeZero);
}

// The value goes in with removeZero set, so one that rounds to 0 adds no entry.
void Kerning::setKerningValueWithoutOverwriting(const KerningObject& left, const KerningObject& right,
                                                const double& value)
{
    if (contains(left, right))
        return;
    setKerningValue(left, right, value, true);
}

// Stores the rounded value directly. A zero is kept as it is, without the search for a covering
// pair that setKerningValue makes.
void Kerning::appendKerningValue(const KerningObject& left, const KerningObject& right, const double& value)
{
    pairs[KerningObjectPair(left, right)] = prepareKerningValue(value);
}

// Deleting is setting 0 with removeZero, which erases just this exact pair. Pairs of groups
// containing these glyphs remain and can still supply a value, and the pair's mark is not touched.
void Kerning::deleteKerningValue(const KerningObject& left, const KerningObject& right)
{
    setKerningValue(left, right, 0, true);
}

void Kerning::deleteKerningValue(unsigned left, unsigned right)
{
    setKerningValue(left, right, 0, true);
}

void Kerning::deleteKerningValue(const std::string& left, const std::string& right)
{
    setKerningValue(left, right, 0, true);
}

void Kerning::setMark(const KerningObjectPair& pair, unsigned mark)
{
    if (mark == 0)
        marks.erase(pair);
    else
        marks[pair] = mark;
}

// Both sides are taken as glyphs, even where a group has the same name. Zeros survive only if a
// covering pair is already stored, so group pairs have to be in place first. Existing pairs are
// not cleared.
void Kerning::loadGlyphPairs(const std::list<Pair>& glyphPairs)
{
    for (const Pair& p : glyphPairs)
        setKerningValue(KerningObject(glyphMode, p.first), KerningObject(glyphMode, p.second), p.value, false);
}

// ---- flat map

void appendRight(FlatRow& row, unsigned glyph, const double& value)
{
    // Doubles a full row, to at least 16 records, so that repeated appends stay cheap. Rows that
    // getFlatMap has reserved do not reach this.
    if (!row.empty() && row.size() == row.capacity())
        row.reserve(std::max<size_t>(16, row.size() * 2));
    // Values are narrowed to float, which holds whole numbers exactly up to 16777216.
    row.push_back({glyph, float(value)});
}

void setFlatValues(FlatRow& row, const std::set<unsigned>& glyphs, const double& value)
{
    for (unsigned g : glyphs)
        appendRight(row, g, value);
}

// Creates the row even when glyphs is empty, so a map can hold empty rows; getFlatValue checks for
// them.
void setFlatPairs(FlatKerningMap& map, unsigned left, const std::set<unsigned>& glyphs, const double& value)
{
    setFlatValues(map[left], glyphs, value);
}

// A negative delta also works, since unsigned addition wraps: 5 plus unsigned(-2) is 3.
void _increment_count(std::map<unsigned, unsigned>& counts, unsigned key, int delta)
{
    auto it = counts.find(key);
    if (it == counts.end())
        counts.emplace(key, unsigned(delta));
    else
        it->second += unsigned(delta);
}

// Sorts a row by glyph and keeps the last record appended for each. The stable sort preserves
// append order among equal glyphs, so V at -50 followed by V at -10 leaves -10. getFlatValue needs
// rows in this form for its binary search.
void test(FlatRow& row)
{
    std::stable_sort(row.begin(), row.end());
    FlatRow out;
    out.reserve(row.size());
    for (const FlatRightRecord& r : row) {
        if (!out.empty() && out.back().glyph == r.glyph)
            out.back() = r;
        else
            out.push_back(r);
    }
    out.shrink_to_fit();
    row.swap(out);
}

void Kerning::setFlatPair(FlatKerningMap& map, unsigned left, unsigned right, const double& value)
{
    appendRight(map[left], right, value);
}

// Expands pairs into one sorted row per left glyph, in three passes: count the records, fill the
// rows, then sort and remove duplicates. Pairs are appended in reverse order, so the first
// covering pair comes last and wins in `test`, the same precedence that getKerningValue follows.
bool Kerning::getFlatMap(const KerningIDPairs& source, FlatKerningMap& out) const
{
    out.clear();
    std::map<unsigned, unsigned> counts;
    for (auto p = source.rbegin(); p != source.rend(); ++p) {
        const KerningObject& l = p->first.left;
        // Counts include glyphs that several pairs cover, so each row gets room for every append
        // before duplicates are removed.
        const int n = int(p->first.right.glyphsCount(&groups));
        if (l.mode == glyphMode)
            _increment_count(counts, l.id, n);
        else
            for (unsigned g : groups.getGlyphSet(l.id))
                _increment_count(counts, g, n);
    }
    for (const auto& c : counts)
        out[c.first].reserve(c.second);
    // The direction matters here: going forwards would let general pairs later in the order
    // replace the ones ahead of them.
    for (auto p = source.rbegin(); p != source.rend(); ++p) {
        const KerningObject& l = p->first.left;
        const KerningObject& r = p->first.right;
        const double v = p->second;
        if (l.mode == groupMode) {
            for (unsigned g : groups.getGlyphSet(l.id)) {
                if (r.mode == groupMode)
                    setFlatPairs(out, g, groups.getGlyphSet(r.id), v);
                else
                    setFlatPair(out, g, r.id, v);
            }
        } else if (r.mode == groupMode) {
            setFlatPairs(out, l.id, groups.getGlyphSet(r.id), v);
        } else {
            setFlatPair(out, l.id, r.id, v);
        }
    }
    // Rows share nothing, so each pool task owns one row and no lock is needed.
    std::vector<FlatRow> rows;
    // The rows are moved to a vector for the pool and back again afterwards. The map's keys do not
    // change in between, so both walks visit them in the same order and i lines up.
    rows.reserve(out.size());
    for (auto& row : out)
        rows.push_back(std::move(row.second));
    // Returns only when every row is done, so moving the rows back cannot overlap with the tasks.
    QtConcurrent::blockingMap(rows, [](FlatRow& row) { test(row); });
    size_t i = 0;
    for (auto& row : out)
        row.second = std::move(rows[i++]);
    return !out.empty();
}

bool Kerning::getFlatMap(FlatKerningMap& out) const
{
    return getFlatMap(pairs, out);
}

// Only for maps finished by getFlatMap, since the binary search needs sorted rows. When nothing is
// found, value is left as it was.
bool Kerning::getFlatValue(const FlatKerningMap& map, unsigned left, unsigned right, double& value)
{
    auto row = map.find(left);
    if (row == map.end() || row->second.empty())
        return false;
    FlatRightRecord key;
    key.glyph = right;
    auto it = std::lower_bound(row->second.begin(), row->second.end(), key);
    if (it == row->second.end() || it->glyph != right)
        return false;
    value = double(it->value);
    return true;
}

bool Kerning::getKerningPairValue(unsigned left, unsigned right, double& value)
{
    value = 0;
    // An empty cache means it is not built yet. The first lookup pays for the whole expansion and
    // later ones search a single row, until setKerningValue clears the cache.
    if (flatCache.empty()) {
        if (pairs.empty() || !getFlatMap(pairs, flatCache))
            return false;
    }
    return getFlatValue(flatCache, left, right, value);
}

// Counts distinct glyph pairs, so overlapping group and glyph pairs count once.
unsigned Kerning::flatPairsCount() const
{
    std::set<std::pair<unsigned, unsigned>> covered;
    for (const auto& p : pairs) {
        const std::set<unsigned> lefts = getGlyphs(p.first.left);
        const std::set<unsigned>& rights = getGlyphs(p.first.right);
        for (unsigned l : lefts)
            for (unsigned r : rights)
                covered.emplace(l, r);
    }
    return unsigned(covered.size());
}

// Adds up left count times right count without removing overlaps. A pair of groups with 3 and 2
// glyphs plus an exception inside it gives 7, where flatPairsCount gives 6.
unsigned Kerning::pairsMaxCount() const
{
    unsigned n = 0;
    for (const auto& p : pairs)
        n += p.first.left.glyphsCount(&groups) * p.first.right.glyphsCount(&groups);
    return n;
}

// Both limits are included, and low above high gives 0.
unsigned Kerning::pairsValueCount(const KerningIDPairs& in, int low, int high) const
{
    unsigned n = 0;
    for (const auto& p : in)
        if (double(low) <= p.second && p.second <= double(high))
            ++n;
    return n;
}

unsigned Kerning::pairsValueCount(int low, int high) const
{
    return pairsValueCount(pairs, low, high);
}

// ---- exceptions

void KerningExceptionsBrowser::rebuild(const Kerning* kerning)
{
    // Starts afresh each time. Values are copied from the kerning, so later changes to its pairs
    // show up only after another rebuild.
    clear();
    if (!kerning)
        return;
    const KerningIDPairs& stored = kerning->pairs;
    // Adds an entry only if the candidate is itself a stored pair, so general pairs without
    // exceptions get no entry. Kind 1 narrows the left side to a glyph, 2 the right side and 3
    // both.
    auto record = [&](const KerningObjectPair& general, const KerningObjectPair& exception, int kind) {
        auto it = stored.find(exception);
        if (it == stored.end())
            return;
        ExceptionData& d = (*this)[general][exception];
        d.value = it->second;
        d.kind = kind;
    };
    for (auto p = stored.rbegin(); p != stored.rend(); ++p) {
        const KerningObject& L = p->first.left;
        const KerningObject& R = p->first.right;
        // Tries each glyph of the left group against the right side as stored, and when that is a
        // group too, against each of its glyphs. For groups of 3 and 2 glyphs this makes 3
        // candidates of kind 1 and 6 of kind 3.
        if (L.mode == groupMode)
            for (unsigned g : kerning->groups.getGlyphSet(L.id)) {
                const KerningObject glyph(glyphMode, g);
                record(p->first, KerningObjectPair(glyph, R), 1);
                if (R.mode == groupMode)
                    for (unsigned h : kerning->groups.getGlyphSet(R.id))
                        record(p->first, KerningObjectPair(glyph, KerningObject(glyphMode, h)), 3);
            }
        // Runs for glyph and group left sides alike, keeping the left side as stored and replacing
        // the right group by each of its glyphs.
        if (R.mode == groupMode)
            for (unsigned h : kerning->groups.getGlyphSet(R.id))
                record(p->first, KerningObjectPair(L, KerningObject(glyphMode, h)), 2);
    }
}

// Null when the pair has no recorded exceptions. The pointer refers into this map, so `rebuild`
// makes it invalid.
const KerningExceptions* KerningExceptionsBrowser::getExceptions(const KerningObjectPair& pair) const
{
    auto it = find(pair);
    return it == end() ? nullptr : &it->second;
}

// Changes only the copies held here, without rounding; the kerning's own pairs keep their values.
void KerningExceptionsBrowser::scale(double factor)
{
    for (auto& entry : *this)
        for (auto& e : entry.second)
            e.second.value *= factor;
}

// Here glyph is on the left, while group and otherGlyph describe the right side. True if the glyph
// has its own pair with that group or with that glyph. A side already in glyphMode has no group to
// be an exception to, so the answer is false.
bool got_exception_left(Kerning* kerning, const unsigned& glyph, KerningObjectMode mode, unsigned group,
                        const unsigned& otherGlyph)
{
    if (mode == glyphMode || !kerning)
        return false;
    return kerning->contains(KerningObject(glyphMode, glyph), KerningObject(groupMode, group)) ||
           kerning->contains(KerningObject(glyphMode, glyph), KerningObject(glyphMode, otherGlyph));
}

// The mirror case: glyph is on the right, and group and otherGlyph belong to the left side.
bool got_exception_right(Kerning* kerning, const unsigned& glyph, KerningObjectMode mode, unsigned group,
                         const unsigned& otherGlyph)
{
    if (mode == glyphMode || !kerning)
        return false;
    return kerning->contains(KerningObject(groupMode, group), KerningObject(glyphMode, glyph)) ||
           kerning->contains(KerningObject(glyphMode, otherGlyph), KerningObject(glyphMode, glyph));
}

} // namespace ts
