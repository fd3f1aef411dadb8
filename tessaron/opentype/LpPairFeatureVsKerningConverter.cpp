// Class building from glyph pairs, class pairs back to glyph pairs, and the kerning value of a pair.
#include "tessaron/opentype/LpPairFeatureVsKerningConverter.h"

#include "tessaron/opentype/LpPair.h"
#include "tessaron/opentype/VarDeltaInfo.h"
#include "tessaron/support/FileSystem.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <tuple>

namespace otl {

// Converts kerning between glyph pairs and class pairs, and between a plain number and a pair's
// value records. Towards classes it makes two passes: kerningPairs2Classes first splits the second
// glyphs into classes, then splits the first glyphs by how they kern against those classes, and
// makeFormat2 writes both out. The passes share curValues, curRecords and curClasses, which must
// be set before processGlyphGroupToClassesPrepStruct runs. A value map is used up as its classes
// form, and an empty map ends the pass.
bool KerningValue::operator<(const KerningValue& o) const
{
    return std::make_tuple(first.xPlacement, first.yPlacement, first.xAdvance, first.yAdvance, second.xPlacement,
                           second.yPlacement, second.xAdvance, second.yAdvance) <
           std::make_tuple(o.first.xPlacement, o.first.yPlacement, o.first.xAdvance, o.first.yAdvance,
                           o.second.xPlacement, o.second.yPlacement, o.second.xAdvance, o.second.yAdvance);
}

bool compareClasses(const GPosClassPair& a, const GPosClassPair& b)
{
    return a.first < b.first || (a.first == b.first && a.second < b.second);
}

// After a full run the maps are already empty: makeOneClass frees the value maps as it goes, and
// makeFormat2 the records and classes. These loops matter when an exception cut a run short.
LpPairFeatureVsKerningConverter::~LpPairFeatureVsKerningConverter()
{
    for (ValueMap* m : {&firstGlyphValues, &secondClassValues})
        for (auto& e : *m)
            delete e.second;
    for (RecordMap* m : {&firstGlyphRecords, &secondClassRecords})
        for (auto& e : *m)
            delete e.second;
    for (ClassMap* m : {&firstClasses, &secondClasses})
        for (auto& e : *m)
            delete e.second;
}

void LpPairFeatureVsKerningConverter::kerningPairs2Classes(const LpPairFormat1Impl& from, LpPairFormat2Impl& to)
{
    try {
        curValues = &firstGlyphValues;
        curRecords = &firstGlyphRecords;
        curClasses = &secondClasses;
        // The first value given for a pair wins; a later duplicate is dropped.
        std::set<std::pair<unsigned, unsigned>> seen;
        for (const GPosSpecificPair& p : from.pairs) {
            if (!seen.insert({p.first, p.second}).second)
                continue;
            auto*& inner = firstGlyphValues[p.first];
            if (!inner)
                inner = new std::map<KerningValue, std::set<unsigned>>;
            (*inner)[KerningValue(p.left, p.right)].insert(p.second);
        }
        // A-V, A-W, B-V and B-W, all at -50, give A {-50: V W} and B {-50: V W}. V and W have
        // equal rows, so they become second class 1, and A and B both get the record (1, -50).
        processGlyphGroupToClassesPrepStruct();
        curValues = &secondClassValues;
        curRecords = &secondClassRecords;
        curClasses = &firstClasses;
        // Turns the first pass's records around: second class, value, first glyphs. In the example
        // class 1 holds {-50: A B}, so A and B become first class 1 and one pair (1, 1, -50)
        // remains.
        for (const auto& e : firstGlyphRecords)
            for (const ClassRecord& r : *e.second) {
                auto*& inner = secondClassValues[unsigned(r.classIndex)];
                if (!inner)
                    inner = new std::map<KerningValue, std::set<unsigned>>;
                (*inner)[r.value].insert(e.first);
            }
        processGlyphGroupToClassesPrepStruct();
        makeFormat2(to);
    } catch (const std::exception& e) {
        ts::eLog << "Layout exception: " << e.what() << " --- " << 0 << std::endl;
    } catch (...) {
    }
}

// Takes one class per round until no glyphs are left. The two rest sets trade roles because
// makeOneClass clears its output set before filling it.
void LpPairFeatureVsKerningConverter::buildGroup(const std::set<unsigned>& glyphs)
{
    makeOneClass(glyphs, restA);
    std::set<unsigned>* last = &restA;
    std::set<unsigned>* other = &restB;
    while (!last->empty()) {
        const std::set<unsigned> source(*last);
        makeOneClass(source, *other);
        std::swap(last, other);
    }
}

void LpPairFeatureVsKerningConverter::processOneGroupToClasses(const std::set<unsigned>& glyphs)
{
    restA.clear();
    restB.clear();
    buildGroup(glyphs);
}

// Must run while the groups of curValues are still whole, before the pass takes its first class.
void LpPairFeatureVsKerningConverter::buildRows()
{
    rows_.clear();
    for (const auto& e : *curValues)
        for (const auto& g : *e.second)
            for (unsigned x : g.second)
                rows_[x].insert({e.first, g.first});
}

// Takes small groups first. With groups of 3 and 5 glyphs the first round builds nothing and
// raises limit to 3, and the next round takes the group of 3. Glyphs with equal rows lie in the
// same groups, so this order affects the class numbers and not which glyphs belong together.
void LpPairFeatureVsKerningConverter::processGlyphGroupToClassesPrepStruct()
{
    buildRows();
    ValueMap& v = *curValues;
    int32_t limit = 1;
    while (!v.empty()) {
        int32_t next = int32_t(v.begin()->second->begin()->second.size());
        auto it = v.begin();
        while (it != v.end()) {
            bool built = false;
            for (auto g = it->second->begin(); g != it->second->end(); ++g) {
                const int32_t n = int32_t(g->second.size());
                if (n <= limit) {
                    // A copy, because makeOneClass erases classified glyphs from this very set.
                    const std::set<unsigned> glyphs(g->second);
                    processOneGroupToClasses(glyphs);
                    if (v.empty())
                        return;
                    limit = n;
                    next = n;
                    // The old iterators may point at erased entries, so the walk restarts at the
                    // second key; the next outer round returns to the first.
                    it = std::next(v.begin());
                    built = true;
                    break;
                }
                next = std::min(next, n);
            }
            if (!built)
                ++it;
        }
        limit = next;
    }
}

void LpPairFeatureVsKerningConverter::makeOneClass(const std::set<unsigned>& source, std::set<unsigned>& rest)
{
    if (source.empty())
        return;
    ValueMap& v = *curValues;
    size_t number = curClasses->size() + 1;
    if (number > 65535) {
        // Class numbers are 16-bit: the glyphs that do not fit join the last class, which merges
        // rows; say so rather than wrap the number.
        if (!tooManyClassesReported_)
            ts::eLog << "Layout exception: more than 65535 kerning classes, the rest merged into class 65535"
                 << std::endl;
        tooManyClassesReported_ = true;
        number = 65535;
    }
    // Numbers start at 1, since class 0 in OpenType means glyphs assigned to no class.
    const uint16_t n = static_cast<uint16_t>(number);
    std::vector<unsigned>*& cls = (*curClasses)[n];
    if (!cls) {
        cls = new std::vector<unsigned>;
        cls->reserve(source.size());
    }
    // Class 65535 may already hold glyphs from earlier calls; the erasing below must cover just
    // the new ones.
    const size_t classStart = cls->size();
    rest.clear();
    const unsigned f = *source.begin();
    cls->push_back(f);
    const std::set<std::pair<unsigned, KerningValue>> row = rows_[f];
    foundGroups.clear();
    foundGroups.reserve(row.size());
    for (const auto& r : row)
        foundGroups.push_back({r.first, r.second});
    // A glyph joins f's class when it lies in exactly f's groups: in one that f is not in, or
    // missing from one that f is in, it goes to the rest.
    for (auto x = std::next(source.begin()); x != source.end(); ++x) {
        auto it = rows_.find(*x);
        if (it != rows_.end() && it->second == row)
            cls->push_back(*x);
        else
            rest.insert(*x);
    }
    // The groups in the row still exist because f is in them until now, so the finds need no end
    // check. An emptied group is erased before its key is tested, so that a key without groups
    // leaves the map and the pass can end.
    for (const FoundGroupsRec& r : foundGroups) {
        std::vector<ClassRecord>*& records = (*curRecords)[r.glyph];
        if (!records) {
            records = new std::vector<ClassRecord>;
            records->reserve(foundGroups.size());
        }
        records->push_back({int32_t(n), r.value});
        auto entry = v.find(r.glyph);
        auto group = entry->second->find(r.value);
        for (size_t i = classStart; i < cls->size(); ++i)
            group->second.erase((*cls)[i]);
        if (group->second.empty())
            entry->second->erase(group);
        if (entry->second->empty()) {
            delete entry->second;
            v.erase(entry);
        }
    }
    for (size_t i = classStart; i < cls->size(); ++i)
        rows_.erase((*cls)[i]);
}

// The records are keyed by second class and carry the first, so the two change places in the pair.
// They come out as (1,1), (2,1), (1,2), which the sort turns into (1,1), (1,2), (2,1).
void LpPairFeatureVsKerningConverter::makeFormat2(LpPairFormat2Impl& to)
{
    for (auto& c : firstClasses) {
        for (unsigned g : *c.second)
            to.classesLeft.addGlyphToClass(g, c.first);
        delete c.second;
    }
    firstClasses.clear();
    for (auto& c : secondClasses) {
        for (unsigned g : *c.second)
            to.classesRight.addGlyphToClass(g, c.first);
        delete c.second;
    }
    secondClasses.clear();
    for (auto& e : secondClassRecords) {
        for (const ClassRecord& r : *e.second)
            to.pairs.emplace_back(uint16_t(r.classIndex), uint16_t(e.first), r.value.first, r.value.second);
        delete e.second;
    }
    secondClassRecords.clear();
    for (auto& e : firstGlyphRecords)
        delete e.second;
    firstGlyphRecords.clear();
    std::sort(to.pairs.begin(), to.pairs.end(), compareClasses);
}

// Writes the product of both classes: {A, B} against {V} gives (A, V) and (B, V), or (V, A) and
// (V, B) when rightToLeft. The value records keep their places either way.
void LpPairFeatureVsKerningConverter::classes2KerningPairs(const LpPairFormat2Impl& from, LpPairFormat1Impl& to,
                                                           bool rightToLeft)
{
    for (const GPosClassPair& p : from.pairs) {
        if (p.left.empty() && p.right.empty())
            continue;
        const std::list<unsigned>& a = from.classesLeft.getClassGlyphs(p.first);
        const std::list<unsigned>& b = from.classesRight.getClassGlyphs(p.second);
        for (unsigned g1 : a)
            for (unsigned g2 : b) {
                if (rightToLeft)
                    to.pairs.emplace_back(g2, g1, p.left, p.right);
                else
                    to.pairs.emplace_back(g1, g2, p.left, p.right);
            }
    }
}

GPosValue makeKerningValue(const double& value)
{
    GPosValue v;
    double t = std::trunc(value);
    // The negated test also catches NaN, which becomes 0. Clamping must precede the cast, since
    // casting an out-of-range double to int16_t is undefined: 40000.5 gives 32767, while -12.7
    // gives -12.
    if (!(t >= -32768.0 && t <= 32767.0)) {
        const double clamped = std::isnan(t) ? 0.0 : std::max(-32768.0, std::min(32767.0, t));
        ts::eLog << "Layout exception: kerning value " << value << " outside 16 bits, written as " << clamped
             << std::endl;
        t = clamped;
    }
    v.xAdvance = static_cast<int16_t>(t);
    return v;
}

// The first record decides if it has an advance or variations, otherwise the second one's advance
// is used. An advance of 0 with a delta of -20 gives -20.
double makeKerningPosition(const GPosValue& left, const GPosValue& right, const VarDeltaInfo* deltas)
{
    if (left.empty() && right.empty())
        return 0;
    // A pair whose default advance is 0 may still kern in other masters through its variation.
    if (!left.empty() && (left.xAdvance != 0 || left.hasVariations())) {
        double v = left.xAdvance;
        if (deltas && left.hasVariations())
            v += deltas->delta(left.xAdvanceDevice->outerIndex, left.xAdvanceDevice->innerIndex);
        return v;
    }
    return right.empty() ? 0 : right.xAdvance;
}

} // namespace otl
