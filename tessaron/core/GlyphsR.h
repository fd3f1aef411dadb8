// A non-owning view over one container of glyphs, through which component names are resolved.
#pragma once

#include "tessaron/core/Package.h"

#include <list>
#include <string>
#include <unordered_map>
#include <vector>

namespace ts {

class Glyph;

class GlyphsR {
public:
    using NameMap = std::unordered_map<std::string, Glyph*>;
    using Vector = std::vector<Glyph*>;
    using List = std::list<Glyph*>;

    // Of the three, the name map wins over the vector, the vector over the list.
    const NameMap* names = nullptr;
    const Vector* vector = nullptr;
    const List* list = nullptr;
    std::unordered_map<unsigned, Glyph*>* unicodeMap = nullptr; // owned, never filled

    GlyphsR() = default;
    explicit GlyphsR(const NameMap* m) : names(m) {}
    explicit GlyphsR(const Vector* v) : vector(v) {}
    explicit GlyphsR(const List* l) : list(l) {}
    GlyphsR(const GlyphsR& other) : names(other.names), vector(other.vector), list(other.list) {}
    GlyphsR& operator=(const GlyphsR& other);
    ~GlyphsR();

    Glyph* find(const std::string& name) const;
    Glyph* find(unsigned codepoint) const;
    Glyph* glyph(int n) const;
    Glyph* glyphByID(unsigned id) const;
    int indexByID(unsigned id) const;
    int index(const Glyph* g) const;

    // One reference (target's package, glyph's identifier) when the glyph uses the target as a component.
    std::list<GID>& dependence(std::list<GID>& out, const Glyph* glyph, const GID& target) const;
    std::list<GID>& dependences(std::list<GID>& out, const GID& target) const;
    // Number of glyphs with an outline record, with node and contour statistics of their active layers.
    unsigned getStats(double& averageNodes, double& averageContours, int& maxNodes, int& maxContours) const;
    void rebuildUnicodeMap() const {}

private:
    template <class F> void each(F f) const;
};

} // namespace ts
