// The mark and mkmk feature generator: glyph anchors written as mark-to-base, mark-to-ligature and
// mark-to-mark feature code. An anchor named "_x" attaches its glyph as a mark of class x; an
// anchor named x receives the marks of class x.
#pragma once

#include "tessaron/opentype/MakeFeatureData.h"

#include <cstdint>
#include <list>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace ts {
class Font;
}

namespace mkf {

struct SAnchorCoord {
    int32_t x = 0;
    int32_t y = 0;
};

struct SAnchorsRec {
    // A ligature holds one position per component under each key.
    std::map<std::string, std::vector<SAnchorCoord>> baseAnchors;
    // Keys keep their leading "_".
    std::map<std::string, std::vector<SAnchorCoord>> markAnchors;
    bool isRTL = false;
    bool isBase = false;
    bool isMark = false;
    bool isMarkBase = false;
    bool isLigature = false;
};

using AnchorsRecList = std::vector<std::pair<uint32_t, SAnchorsRec>>;
using AnchorsLookupList = std::vector<AnchorsRecList>;
using MarkClassMap = std::map<std::string, std::set<uint32_t>>;

class markData : public MakeFeatureData {
public:
    const ts::Options::ZEMBmakeKernFeature* options;

    explicit markData(const ts::Options::ZEMBmakeKernFeature* options = nullptr);

    // True when the mark text holds a lookup; then mkmkOut holds the mkmk feature or nothing. On
    // false both are empty. Warnings go to the error stream.
    bool makeMarkMkmkFeature(const ts::Font* font, std::ostringstream& markOut, std::ostringstream& mkmkOut);

    // Splits the records so that no mark glyph belongs to two classes of one lookup.
    void separateLookups(const MarkClassMap& markClasses, const AnchorsRecList& records, AnchorsLookupList& lookups);
    void printLookups(std::ostream& out, const std::string& baseName, bool rightToLeft,
                      const AnchorsLookupList& lookups, std::list<std::string>& names) const;
    bool printLookup(std::ostream& out, const std::string& name, bool rightToLeft, const AnchorsRecList& records) const;
    void printRules(std::ostream& out, const std::pair<uint32_t, SAnchorsRec>& record) const;
    void printPosBase(std::ostream& out, const std::pair<uint32_t, SAnchorsRec>& record) const;
    void printPosLigature(std::ostream& out, const std::pair<uint32_t, SAnchorsRec>& record) const;
    void printPosMark(std::ostream& out, const std::pair<uint32_t, SAnchorsRec>& record) const;
};

} // namespace mkf
