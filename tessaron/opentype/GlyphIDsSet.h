// Sets of glyph-name identifiers and the list edits that the layout objects share: deletion and renaming.
#pragma once

#include <list>
#include <map>
#include <set>
#include <string>

namespace otl {

class GlyphIDsSet : public std::set<unsigned> {
public:
    using std::set<unsigned>::set;
    bool contains(unsigned id) const { return count(id) != 0; }
    // The members in ascending order.
    std::list<unsigned> sorted() const { return std::list<unsigned>(begin(), end()); }
    // The members ordered by glyph name (lex_compare), in the set's own list, made anew at each call.
    const std::list<unsigned>& glyphs() const;

private:
    mutable std::list<unsigned> byName_;
};

// Removes every identifier the set holds; the rest keep their order.
void deleteGlyphs(std::list<unsigned>& glyphs, const GlyphIDsSet& set);

// With suffixes, a glyph named after `from` plus a dot suffix becomes `to`'s name plus the same suffix.
bool rename_id(unsigned id, unsigned& out, unsigned from, unsigned to, bool withSuffixes);
bool rename_id_by_map(unsigned id, unsigned& out, const std::map<unsigned, unsigned>& map, bool withSuffixes);
unsigned renamed_id(unsigned id, unsigned from, unsigned to, bool withSuffixes);
unsigned renamed_id_by_map(unsigned id, const std::map<unsigned, unsigned>& map, bool withSuffixes);
// The same rule on names: a full match first, then the part before the first "." (not at the start).
bool rename_name(const std::string& name, std::string& out, const std::string& from, const std::string& to,
                 bool withSuffixes);
// Suffixed variants are renamed too; true when any identifier changed.
bool replaceGlyph(std::list<unsigned>& glyphs, unsigned from, unsigned to);
bool replaceGlyph(std::list<unsigned>& glyphs, const std::map<unsigned, unsigned>& map);

} // namespace otl

// Byte-wise order of the glyphs' names, unsigned bytes, a proper prefix first; an identifier
// without a name sorts first.
bool lex_compare(unsigned a, unsigned b);
