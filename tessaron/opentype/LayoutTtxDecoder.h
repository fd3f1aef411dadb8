// Compiled subtables decoded into their TTX elements: what each subtable's dumpXML writes.
#pragma once

#include "tessaron/core/GlyphNamesEngine.h"
#include "tessaron/opentype/GlyphOrder.h"
#include "tessaron/opentype/Lookup.h"
#include "tessaron/sfnt/Stream.h"
#include "tessaron/support/Strings.h"

#include <cstdint>
#include <list>
#include <ostream>
#include <sstream>
#include <string>

namespace otl {

// One compiled subtable and the stream the XML goes to.
class LayoutTtxDecoder {
public:
    LayoutTtxDecoder(std::ostream& o, const std::string& bytes, const GlyphOrder& g)
        : out(o), buffer(bytes, std::ios::in | std::ios::binary), s(&buffer), order(g)
    {
    }

    // The element of the subtable kind `type`, for the subtable at `index` of its lookup.
    void decode(LookupType type, uint16_t index);

    void singleSubst(uint16_t index);
    void sequenceSubst(uint16_t index, bool alternate);
    void ligatureSubst(uint16_t index);
    void context(uint16_t index, bool gsub);
    void chainContext(uint16_t index, bool gsub);
    void reverseChain(uint16_t index);
    void singlePos(uint16_t index);
    void pairPos(uint16_t index);
    void cursivePos(uint16_t index);
    void markPos(uint16_t index, LookupType type);
    void markLigPos(uint16_t index);

    // The bytes of `subtable` compiled alone, as the binary writer would write it.
    static std::string compile(const LookupSubtable& subtable, const LookupNumberMap& lookupIndices,
                               const GlyphOrder& order, uint16_t format = 0);

private:
    std::ostream& out;
    std::istringstream buffer;
    ot::Stream s;
    const GlyphOrder& order;

    uint16_t us(uint32_t at)
    {
        s.seekg(at);
        return s.us();
    }
    int16_t sh(uint32_t at)
    {
        s.seekg(at);
        return s.s();
    }
    std::string glyph(uint16_t index) const { return _names.name(order.glyphIDByIndex(index)); }

    void line(int indent, const std::string& text)
    {
        out << ts::__ident(indent) << text << '\n';
        out.flush();
    }
    static std::string attr(const char* name, const std::string& value)
    {
        return std::string(" ") + name + "=\"" + value + "\"";
    }
    static std::string attr(const char* name, long value) { return attr(name, std::to_string(value)); }
    static std::string indexAttr(bool with, uint16_t index) { return with ? attr("index", index) : std::string(); }
    void value(int indent, const char* name, long v) { line(indent, std::string("<") + name + attr("value", v) + "/>"); }
    void comment(int indent, const char* word, long n)
    {
        line(indent, std::string("<!-- ") + word + "=" + std::to_string(n) + " -->");
    }
    // A null offset in a list of records keeps the record's place, as fontTools writes it.
    void emptyRecord(int indent, const char* name, bool withIndex, uint16_t index)
    {
        line(indent, std::string("<") + name + indexAttr(withIndex, index) + " empty=\"1\"/>");
    }

    void coverage(int indent, const char* name, uint32_t at, bool withIndex = false, uint16_t index = 0);
    std::list<unsigned> coverageIds(uint32_t at);
    void classDef(int indent, const char* name, uint32_t at);
    uint32_t valueRecord(int indent, const char* name, uint16_t format, uint32_t at, uint32_t base,
                         bool withIndex = false, uint16_t index = 0);
    void device(int indent, const char* name, uint32_t at);
    void anchor(int indent, const char* name, uint32_t at, bool withIndex = false, uint16_t index = 0);
    uint32_t lookupRecords(int indent, bool gsub, uint32_t at, uint16_t count);
};

} // namespace otl
