// Process-wide identifiers for glyph names and group names.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace ts {
class Glyph;
}

namespace otl {

// The name an identifier without a name answers with; valid for the whole run.
extern const std::string g_empty_string;

// One thread at a time: the engine takes no lock and its counter is a plain integer. Every caller
// (layout, kerning, glyph strings, source readers) runs on the thread that edits the font; pool
// tasks never register or look up names.
class GlyphNamesEngine {
public:
    // The places of the names in idToName, found by hashing the name: an open table of two words a
    // name, whose texts stay in idToName. A node per name, with its own copy of the text, cost an
    // allocation and a cache miss more for each of the tens of thousands of names a font reads.
    class NameTable {
    public:
        size_t size() const { return count; }
        bool empty() const { return count == 0; }

    private:
        friend class GlyphNamesEngine;
        struct Cell {
            uint32_t hash = 0;
            uint32_t place = 0; // the name's place in idToName plus one; 0 for an empty cell
        };
        std::vector<Cell> cells;
        size_t count = 0;
    };

    // By identifier in the order given out, which the one growing counter keeps ascending; a deque
    // never moves what it holds, so the reference name() answers with stays valid.
    std::deque<std::pair<unsigned, std::string>> idToName;
    NameTable nameToId;

    GlyphNamesEngine();
    // 0 for the empty name; otherwise the name's identifier, given out on first use and kept for the run.
    unsigned id(const std::string& name);
    // g_empty_string for an identifier without a name.
    const std::string& name(unsigned id) const;
    bool contains(unsigned id) const;
    bool contains(const std::string& name) const { return find(name, hashOf(name)) != 0; }
    // Room for this many names more, so that a reader registering a whole font's names one by one
    // does not rehash every name again each time the table grows.
    void reserve(size_t more);
    // Registers the names of the glyphs not yet known, in list order.
    template <class Glyphs> void update(const Glyphs& glyphs);
    // A fresh identifier that stands for no name.
    static unsigned generateUniqueGlyphID();

private:
    static uint32_t hashOf(const std::string& name);
    // The name's place in idToName plus one, or 0.
    uint32_t find(const std::string& name, uint32_t hash) const;
    // Room for this many names in all before the table is too full to probe quickly.
    void grow(size_t names);
    unsigned add(const std::string& name, uint32_t hash);
};

extern GlyphNamesEngine _names;

unsigned generateGlyphID();

const std::string& glyphNameOf(const ts::Glyph* g);

template <class Glyphs> void GlyphNamesEngine::update(const Glyphs& glyphs)
{
    for (const ts::Glyph* g : glyphs) {
        const std::string& n = glyphNameOf(g);
        if (n.empty())
            continue;
        const uint32_t hash = hashOf(n);
        if (!find(n, hash))
            add(n, hash);
    }
}

} // namespace otl
