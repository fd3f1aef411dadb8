// The kerning of a font: pairs between glyphs and groups, their groups and the flat glyph-to-glyph map.
#pragma once

#include "tessaron/opentype/GlyphGroups.h"

#include <list>
#include <map>
#include <string>

namespace ts {

class Transfer;
struct Pair;

using KerningGroups = GroupList;

// Sides are glyph-name identifiers; a side names a group when the kerning has a group of that identifier.
struct KerningPair {
    unsigned left = 0;
    unsigned right = 0;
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
    std::list<unsigned> side(unsigned id) const;
};

} // namespace ts
