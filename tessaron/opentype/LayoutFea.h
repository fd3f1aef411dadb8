// The feature-code store of a font: feature text, binary layout tables and feature classes.
#pragma once

#include "tessaron/opentype/GlyphGroups.h"

#include <list>
#include <ostream>
#include <map>
#include <string>

namespace ts {
class Font;
class Kerning;
class Style;
class Transfer;
} // namespace ts

namespace otl {

struct VarDeltaInfo;
using FeaClasses = ts::GroupList;

class LayoutFea {
public:
    // Diagnostics of the feature code (glyph names the syntax does not allow); null drops them.
    // One thread at a time, like the glyph-name engine.
    static std::ostream* stdoutput;

    ts::Font* parentFont = nullptr;
    ts::Style* parentStyle = nullptr;
    std::string feaText;
    std::map<std::string, std::string> binaryTables; // by tag
    FeaClasses classes;

    LayoutFea(ts::Font* font, ts::Style* style) : parentFont(font), parentStyle(style) {}
    LayoutFea(const LayoutFea&) = default;
    // Copies the content; the parents stay.
    LayoutFea& operator=(const LayoutFea& other);

    bool empty() const { return feaText.empty() && binaryTables.empty() && classes.empty(); }
    bool hasFeaText() const { return !feaText.empty(); }
    bool hasBinaryTables() const { return !binaryTables.empty(); }
    bool hasFeature(const std::string& tag) const;

    void rebuildParentFontOpenTypeBinaryTables();
    bool makeKernFeatureFromKerning(const ts::Kerning& kerning, bool);
    bool loadKerningFromKernFeature(ts::Kerning& kerning, VarDeltaInfo*) const;

    ts::GlyphGroup* addGroup(const std::string& name, const std::list<unsigned>& members, int type);
    bool renameGroup(unsigned from, unsigned to);
    void deleteGroup(unsigned id, bool);
    void deleteAllGroups() { classes.clear(); }

    // The feature text as one feature event.
    void send(ts::Transfer& t) const;

private:
    // Start and end (past "} kern;") of the feature block of the tag, or npos.
    bool findFeature(const std::string& tag, size_t& begin, size_t& end) const;
};

} // namespace otl
