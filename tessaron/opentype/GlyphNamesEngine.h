// Process-wide identifiers for glyph names and group names.
#pragma once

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
    // By identifier in the order given out, which the one growing counter keeps ascending; a deque
    // never moves what it holds, so the reference name() answers with stays valid.
    std::deque<std::pair<unsigned, std::string>> idToName;
    std::unordered_map<std::string, unsigned> nameToId;

    GlyphNamesEngine();
    // 0 for the empty name; otherwise the name's identifier, given out on first use and kept for the run.
    unsigned id(const std::string& name);
    // g_empty_string for an identifier without a name.
    const std::string& name(unsigned id) const;
    bool contains(unsigned id) const;
    bool contains(const std::string& name) const { return nameToId.count(name) != 0; }
    // Room for this many names more, so that a reader registering a whole font's names one by one
    // does not rehash every name again each time the table grows.
    void reserve(size_t more);
    // Registers the names of the glyphs not yet known, in list order.
    template <class Glyphs> void update(const Glyphs& glyphs);
    // A fresh identifier that stands for no name.
    static unsigned generateUniqueGlyphID();

private:
    unsigned add(const std::string& name);
};

extern GlyphNamesEngine _names;

unsigned generateGlyphID();

const std::string& glyphNameOf(const ts::Glyph* g);

template <class Glyphs> void GlyphNamesEngine::update(const Glyphs& glyphs)
{
    for (const ts::Glyph* g : glyphs) {
        const std::string& n = glyphNameOf(g);
        if (n.empty() || nameToId.count(n))
            continue;
        add(n);
    }
}

} // namespace otl
