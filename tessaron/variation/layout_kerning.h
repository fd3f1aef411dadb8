// The kerning of a master: pairs between glyphs and groups with the more specific pair winning,
// marks, the flat glyph-to-glyph map, the exceptions index and the kern feature text.
#pragma once

#include "tessaron/core/TextDirection.h"
#include "tessaron/opentype/GlyphIDsSet.h"
#include "tessaron/variation/KerningGroups.h"

#include <cstdint>
#include <list>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace otl {
class GlyphOrder;
}

namespace ts {
class FeaClasses;
}

namespace ts {

class Font;
class Glyph;
class Transfer;
struct Pair;

enum KerningObjectMode : int32_t { glyphMode = 0, groupMode = 1 };

// One side of a pair: a glyph by its name id, or a group by its name id.
struct KerningObject {
    using KerningObjectMode = ts::KerningObjectMode;

    KerningObjectMode mode = glyphMode;
    unsigned id = 0;
    // Scratch: refilled with the glyph itself where a glyph side is needed as a set. No part in
    // equality or order.
    mutable otl::GlyphIDsSet glyphSet;

    KerningObject() = default;
    KerningObject(KerningObjectMode m, unsigned glyphOrGroupId) : mode(m), id(glyphOrGroupId) {}
    KerningObject(KerningObjectMode m, const std::string& name);

    std::string name() const;
    void setName(const std::string& name);
    void setID(unsigned i) { id = i; }
    void setMode(KerningObjectMode m) { mode = m; }
    bool isGroup() const { return mode == groupMode; }

    void getGlyphs(otl::GlyphIDsSet& out, const KerningGroups* groups) const;
    bool contains(unsigned glyph, const KerningGroups* groups) const;
    unsigned glyphsCount(const KerningGroups* groups) const;

    bool operator==(const KerningObject& o) const { return mode == o.mode && id == o.id; }
    bool operator!=(const KerningObject& o) const { return !(*this == o); }
    // Glyph sides before group sides, then by id.
    bool operator<(const KerningObject& o) const { return mode != o.mode ? mode < o.mode : id < o.id; }
    bool operator>(const KerningObject& o) const { return o < *this; }
};

// The key order of every pair map: both modes first (so all glyph-glyph pairs come before any pair
// with a group), then the left id, then the right id. This order is the kerning's precedence.
struct KerningObjectPair {
    KerningObject left;
    KerningObject right;

    KerningObjectPair() = default;
    KerningObjectPair(const KerningObject& l, const KerningObject& r) : left(l), right(r) {}

    bool operator==(const KerningObjectPair& o) const { return left == o.left && right == o.right; }
    bool operator<(const KerningObjectPair& o) const
    {
        if (left.mode != o.left.mode)
            return left.mode < o.left.mode;
        if (right.mode != o.right.mode)
            return right.mode < o.right.mode;
        if (left.id != o.left.id)
            return left.id < o.left.id;
        return right.id < o.right.id;
    }
    bool operator>(const KerningObjectPair& o) const { return o < *this; }
};

using KerningIDPairs = std::map<KerningObjectPair, double>;

struct KerningIDPair {
    unsigned left = 0;
    unsigned right = 0;
    double value = 0;
};

struct FlatRightRecord {
    unsigned glyph = 0;
    float value = 0;
    bool operator<(const FlatRightRecord& o) const { return glyph < o.glyph; }
};

using FlatRow = std::vector<FlatRightRecord>;
using FlatKerningMap = std::map<unsigned, FlatRow>;

void appendRight(FlatRow& row, unsigned glyph, const double& value);
void setFlatValues(FlatRow& row, const std::set<unsigned>& glyphs, const double& value);
void setFlatPairs(FlatKerningMap& map, unsigned left, const std::set<unsigned>& glyphs, const double& value);
void _increment_count(std::map<unsigned, unsigned>& counts, unsigned key, int delta);
// Sorts a row by glyph (stable) and keeps the last record of each run of one glyph.
void test(FlatRow& row);

struct ExceptionData {
    double value = 0;
    // 1: a member of the left group has its own pair; 2: a member of the right group; 3: both.
    int32_t kind = 0;
};

using KerningExceptions = std::map<KerningObjectPair, ExceptionData>;

class Kerning;
struct KerningSplit;

// From each general pair to the more specific stored pairs that override it. Derived data: it
// keeps what the last rebuild found.
class KerningExceptionsBrowser : public std::map<KerningObjectPair, KerningExceptions> {
public:
    void rebuild(const Kerning* kerning);
    // Null when the pair has no exception.
    const KerningExceptions* getExceptions(const KerningObjectPair& pair) const;
    void scale(double factor);
};

bool got_exception_left(Kerning* kerning, const unsigned& glyph, KerningObjectMode mode, unsigned group,
                        const unsigned& otherGlyph);
bool got_exception_right(Kerning* kerning, const unsigned& glyph, KerningObjectMode mode, unsigned group,
                         const unsigned& otherGlyph);

// Values enter the kerning rounded half away from zero.
double prepareKerningValue(double value);

// Held by value in every font and per master. Not safe for concurrent use.
class Kerning {
public:
    KerningIDPairs pairs;
    std::map<KerningObjectPair, unsigned> marks; // non-zero marks only
    KerningGroups groups;
    // Built on demand by getKerningPairValue; callers that change pairs or groups directly empty it
    // with clearFlatMap.
    FlatKerningMap flatCache;
    KerningExceptionsBrowser exceptions;

    bool empty() const { return pairs.empty(); }
    void clear();

    // Lookups: the value that applies by precedence, or exactly the stored pair.
    bool getKerningValue(const KerningObject& left, const KerningObject& right, double& value) const;
    bool getKerningValue(unsigned left, unsigned right, double& value) const;
    bool getKerningValue(const std::string& left, const std::string& right, double& value) const;
    bool findKerningValue(const KerningObjectPair& pair, double& value) const;
    bool findKerningValue(const KerningObject& left, const KerningObject& right, double& value) const;
    bool contains(const KerningObjectPair& pair) const { return pairs.count(pair) != 0; }
    bool contains(const KerningObject& left, const KerningObject& right) const;
    bool contains(unsigned left, unsigned right) const;
    bool objInObj(const KerningObject& outer, const KerningObject& inner) const;
    const std::set<unsigned>& getGlyphs(const KerningObject& side) const;
    unsigned getMark(const KerningObjectPair& pair) const;
    void getGlyphPairs(std::vector<KerningIDPair>& out) const;
    void getGlyphPairs(std::list<Pair>& out) const;
    static void makeNamedPairs(const std::vector<KerningIDPair>& in, std::list<Pair>& out);

    // Changes. Setting 0 stores a zero only where it overrides a more general pair.
    void setKerningValue(const KerningObject& left, const KerningObject& right, const double& value, bool removeZero);
    void setKerningValue(unsigned left, unsigned right, const double& value, bool removeZero);
    void setKerningValue(const std::string& left, const std::string& right, const double& value, bool removeZero);
    void setKerningValueWithoutOverwriting(const KerningObject& left, const KerningObject& right, const double& value);
    // For readers filling a fresh record: stores whatever the value, leaves the flat cache.
    void appendKerningValue(const KerningObject& left, const KerningObject& right, const double& value);
    void deleteKerningValue(const KerningObject& left, const KerningObject& right);
    void deleteKerningValue(unsigned left, unsigned right);
    void deleteKerningValue(const std::string& left, const std::string& right);
    void setMark(const KerningObjectPair& pair, unsigned mark);
    void loadGlyphPairs(const std::list<Pair>& glyphPairs);

    // The flat glyph-to-glyph map; rows are sorted on the Qt thread pool while the caller waits.
    bool getFlatMap(const KerningIDPairs& pairs, FlatKerningMap& out) const;
    bool getFlatMap(FlatKerningMap& out) const;
    bool getKerningPairValue(unsigned left, unsigned right, double& value);
    static void setFlatPair(FlatKerningMap& map, unsigned left, unsigned right, const double& value);
    static bool getFlatValue(const FlatKerningMap& map, unsigned left, unsigned right, double& value);
    static void clearFlatMap(FlatKerningMap& map) { map.clear(); }
    unsigned flatPairsCount() const;
    unsigned pairsMaxCount() const;
    unsigned pairsValueCount(int low, int high) const;
    unsigned pairsValueCount(const KerningIDPairs& pairs, int low, int high) const;

    void rebuildExceptionsData() { exceptions.rebuild(this); }

    // Maintenance.
    bool renameGlyph(unsigned from, unsigned to);
    bool renameGlyph(const std::string& from, const std::string& to);
    bool renameGlyph(const std::map<unsigned, unsigned>& map);
    bool renameGroup(unsigned from, unsigned to);
    bool renameGroup(const std::string& from, const std::string& to);
    // Unless deleteDependentKerningPairs, the group's pairs live on as pairs of its members.
    void deleteGroup(unsigned id, bool deleteDependentKerningPairs);
    void deleteGroup(const std::string& name, bool deleteDependentKerningPairs);
    void deleteAllGroups();
    // With keep, `order` lists the glyphs that stay; without it, the glyphs that go.
    void subsetKerning(const otl::GlyphOrder& order, bool keep, bool subsetGroups);
    void deleteAbsentGlyphs(const std::list<Glyph*>& glyphs, bool subsetGroups);

    KerningGlyphGroup* addGroup(const std::string& name, const std::list<unsigned>& ids, KerningGroupMode mode);
    KerningGlyphGroup* addGroup(const std::string& name, const std::set<unsigned>& glyphs, KerningGroupMode mode);
    void setGlyphGroups(const std::list<KerningGlyphGroup>& list);
    void killKeyGlyphs();
    // The side a group name shows by the conventions of UFO, MetricsMachine and FontLab.
    static void analyzeGroupName(const std::string& name, KerningGroupMode& mode, std::string& base);
    static KerningGroupMode flip_group_mode(KerningGroupMode mode, bool flip);

    bool hasGroupKerning() const;
    void getGlyphsUsedInKerning(std::set<unsigned>& out) const;
    void getGroupsUsedInKerning(std::set<unsigned>& out) const;
    void getGroupsNonUsedInKerning(std::set<unsigned>& out) const;
    void getWrongFeaGlyphNames(std::list<std::string>& out) const;
    void getWrongFeaGroupNames(std::list<std::string>& out) const;
    // Both caches are the caller's and live across calls.
    TextDirection get_direction(std::map<unsigned, TextDirection>& groupDirections,
                                std::map<unsigned, TextDirection>& glyphDirections, const KerningObject& side,
                                Font* font) const;
    bool hasRTL(Font* font) const;
    // False, filling nothing, without a right-to-left side. With neutralToBoth, pairs of two sides
    // without direction go into both parts.
    bool split(KerningSplit& parts, bool neutralToBoth, Font* font) const;
    // One pair event per glyph pair of the expanded kerning.
    void send(Transfer& t) const;
    // Without rounding; the flat cache keeps its values.
    void scale(double factor);

    // The kern feature: one class per non-empty group, one rule per pair in pair order, so each
    // exception stands before the pairs it overrides. With addNewClasses, the classes named anew
    // join `classes` as kern feature classes. Always true.
    bool dumpKernFeature(std::ostream& out, FeaClasses& classes, bool withHeader, bool addNewClasses) const;
    // The UFO 3 name of every group, by the side it serves ("public.kern1." left, "public.kern2." right).
    void makeGroupUfo3NamesMap(std::map<std::string, std::string>& leftNames,
                               std::map<std::string, std::string>& rightNames) const;

private:
    bool covers(const KerningObjectPair& general, const KerningObject& left, const KerningObject& right) const;
    KerningObject sideOf(unsigned id) const;
};

} // namespace ts
