// Lookups of a glyph view: first match in the order of the underlying container.
#include "tessaron/core/GlyphsR.h"

#include "tessaron/core/Glyph.h"
#include "tessaron/core/TessaronData.h"
#include "tessaron/geometry/Layer.h"

#include <algorithm>

namespace ts {

// Searches whichever container the view points to. A lookup by name goes straight to the name map
// if there is one; searches over a vector or list run through each(), which stops as soon as its
// callback returns true. A name map has no positions, so index lookups fail on such a view. The
// dependence methods resolve component names through find(). The view only borrows its container,
// which has to outlive it.
GlyphsR& GlyphsR::operator=(const GlyphsR& other)
{
    // unicodeMap is not copied: a view deletes its own, and a shared pointer would be deleted
    // twice.
    names = other.names;
    vector = other.vector;
    list = other.list;
    return *this;
}

GlyphsR::~GlyphsR()
{
    delete unicodeMap;
}

// Calls f(position, glyph) for every entry of the vector or list until f returns true.
template <class F> void GlyphsR::each(F f) const
{
    int n = 0;
    if (vector) {
        // Null entries are passed on and counted, so positions match the container; callbacks that
        // look into a glyph have to test the pointer first.
        for (Glyph* g : *vector)
            if (f(n++, g))
                return;
    } else if (list) {
        for (Glyph* g : *list)
            if (f(n++, g))
                return;
    }
}

Glyph* GlyphsR::find(const std::string& name) const
{
    if (name.empty())
        return nullptr;
    if (names) {
        auto it = names->find(name);
        return it == names->end() ? nullptr : it->second;
    }
    Glyph* found = nullptr;
    each([&](int, Glyph* g) {
        if (g && g->name == name)
            found = g;
        return found != nullptr;
    });
    return found;
}

Glyph* GlyphsR::find(unsigned codepoint) const
{
    // The value 0xFFFFFFFF is refused as a code point, and a view over a name map does not search
    // by code point at all.
    if (codepoint == 0xFFFFFFFFu || names)
        return nullptr;
    Glyph* found = nullptr;
    each([&](int, Glyph* g) {
        if (g && std::find(g->unicodes.begin(), g->unicodes.end(), codepoint) != g->unicodes.end())
            found = g;
        return found != nullptr;
    });
    return found;
}

Glyph* GlyphsR::glyph(int n) const
{
    if (n < 0 || names)
        return nullptr;
    Glyph* found = nullptr;
    each([&](int i, Glyph* g) {
        if (i == n)
            found = g;
        // Stops at position n even when that entry is null; a position past the end leaves found
        // null.
        return i >= n;
    });
    return found;
}

Glyph* GlyphsR::glyphByID(unsigned id) const
{
    if (id == 0)
        return nullptr;
    if (names) {
        for (const auto& entry : *names)
            if (entry.second && entry.second->id == id)
                return entry.second;
        return nullptr;
    }
    Glyph* found = nullptr;
    each([&](int, Glyph* g) {
        if (g && g->id == id)
            found = g;
        return found != nullptr;
    });
    return found;
}

int GlyphsR::indexByID(unsigned id) const
{
    if (id == 0 || names)
        return -1;
    int found = -1;
    each([&](int i, Glyph* g) {
        if (g && g->id == id)
            found = i;
        return found >= 0;
    });
    return found;
}

int GlyphsR::index(const Glyph* glyph) const
{
    if (!glyph || names)
        return -1;
    int found = -1;
    each([&](int i, Glyph* g) {
        if (g == glyph)
            found = i;
        return found >= 0;
    });
    return found;
}

std::list<GID>& GlyphsR::dependence(std::list<GID>& out, const Glyph* glyph, const GID& target) const
{
    if (!glyph)
        return out;
    for (const Component& c : glyph->components) {
        const Glyph* base = find(c.name);
        // Only the target's glyph identifier is compared; its package is just copied into the
        // reference.
        if (base && base->id == target.glyph) {
            GID ref;
            ref.package = target.package;
            ref.glyph = glyph->id;
            out.push_back(ref);
            // One reference is enough: a glyph using the target three times is still listed once.
            break;
        }
    }
    return out;
}

// Appends to out without clearing it. On a vector or list, resolving a component is a linear
// search by name, so the work grows with glyphs times components.
std::list<GID>& GlyphsR::dependences(std::list<GID>& out, const GID& target) const
{
    if (names) {
        for (const auto& entry : *names)
            dependence(out, entry.second, target);
        return out;
    }
    each([&](int, Glyph* g) {
        dependence(out, g, target);
        return false;
    });
    return out;
}

unsigned GlyphsR::getStats(double& averageNodes, double& averageContours, int& maxNodes, int& maxContours) const
{
    maxNodes = maxContours = 0;
    unsigned counted = 0;
    double sumNodes = 0, sumContours = 0;
    auto visit = [&](const Glyph* g) {
        if (!g)
            return;
        const TessaronData* record = g->tsData();
        if (!record)
            return;
        ++counted;
        unsigned nodes = 0, contours = 0;
        // A record without an active layer still counts, with zeros: one glyph of 10 nodes and one
        // such glyph average 5.
        if (const Layer* l = record->activeLayer()) {
            nodes = unsigned(l->countNodes());
            contours = unsigned(l->countContours());
        }
        sumNodes += nodes;
        sumContours += contours;
        if (nodes > unsigned(maxNodes))
            maxNodes = int(nodes);
        if (contours > unsigned(maxContours))
            maxContours = int(contours);
    };
    if (names)
        for (const auto& entry : *names)
            visit(entry.second);
    else
        each([&](int, Glyph* g) {
            visit(g);
            return false;
        });
    averageNodes = counted ? sumNodes / counted : 0;
    averageContours = counted ? sumContours / counted : 0;
    return counted;
}

} // namespace ts
