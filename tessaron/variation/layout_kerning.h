// The kerning of a font: pairs between glyphs and groups, their groups and the flat glyph-to-glyph map.
#pragma once

#include "tessaron/opentype/GlyphGroups.h"

#include <list>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace ts {

class Transfer;
struct Pair;

using KerningGroups = GroupList;

enum KerningSideMode : int32_t { sideByLookup = -1, glyphMode = 0, groupMode = 1 };

// Sides are glyph-name identifiers. A side of sideByLookup names a group when the kerning has a group
// of that identifier; a side made as a glyph or a group stays one even when a group shares its name.
struct KerningPair {
    unsigned left = 0;
    unsigned right = 0;
    double value = 0;
    KerningSideMode leftMode = sideByLookup;
    KerningSideMode rightMode = sideByLookup;
};

// One side of a pair: a glyph by its identifier, or a group by its name.
struct KerningObject {
    KerningSideMode mode = glyphMode;
    unsigned id = 0;

    KerningObject() = default;
    KerningObject(KerningSideMode m, unsigned glyphOrNameId) : mode(m), id(glyphOrNameId) {}
    KerningObject(KerningSideMode m, const std::string& name);
};

struct KerningIDPair {
    unsigned first = 0;
    unsigned second = 0;
    double value = 0;
};

// Held by value in every font and per master.
class Kerning {
public:
    std::list<KerningPair> pairs;
    KerningGroups groups;
    std::map<unsigned, std::map<unsigned, double>> flat; // left glyph to right glyphs

    bool empty() const { return pairs.empty(); }
    GlyphGroup* addGroup(const std::string& name, const std::list<unsigned>& members, KerningGroupMode mode);
    // A group of that name and side takes the glyphs in; of another side, the answer is null.
    GlyphGroup* addGroup(const std::string& name, const std::set<unsigned>& glyphs, KerningGroupMode side);
    // All kerning expanded to glyph pairs, groups and exceptions resolved.
    void getGlyphPairs(std::vector<KerningIDPair>& pairs) const;
    // Sets the pair only when the model holds no pair of exactly these sides; 0 sets nothing.
    void setKerningValueWithoutOverwriting(const KerningObject& left, const KerningObject& right, double value);
    bool renameGroup(unsigned from, unsigned to);
    // With flag false the group's pairs are first replaced by the pairs of its members.
    void deleteGroup(unsigned id, bool flag);
    void deleteAllGroups();
    void getFlatMap();
    bool getKerningPairValue(unsigned left, unsigned right, double& value);
    void scale(double f);
    void setKerningValue(const std::string& left, const std::string& right, const double& value, bool);
    void loadGlyphPairs(const std::list<Pair>& glyphPairs);
    // One pair event per glyph-to-glyph pair of the flattened kerning.
    void send(Transfer& t) const;

private:
    std::list<unsigned> side(unsigned id, KerningSideMode mode = sideByLookup) const;
    bool isGroupSide(unsigned id, KerningSideMode mode) const;
};

} // namespace ts
