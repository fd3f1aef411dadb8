// The MicroType Express font builder and the rest block's sfnt layout.
#include "tessaron/eot/MtxFontBuilder.h"

#include "tessaron/eot/CvtConverter.h"
#include "tessaron/eot/Exception.h"
#include "tessaron/eot/GlyfEncoder.h"
#include "tessaron/eot/Mtx.h"
#include "tessaron/sfnt/Glyf.h"
#include "tessaron/sfnt/Head.h"
#include "tessaron/sfnt/Name.h"
#include "tessaron/sfnt/Stream.h"
#include "tessaron/sfnt/Table.h"

#include <algorithm>
#include <sstream>

namespace eot {

namespace {

// Turns a font into a MicroType Express container. Tables are serialised into tables_, keyed by
// tag, with the glyph and control value tables replaced by their compact forms; these entries are
// then laid out as an sfnt image that becomes the container's first block. The glyph encoder's
// push values and remaining glyph programs become the other two. Names have to be adjusted before
// serialising, and tables_ must be complete before build, since the directory's size and all
// offsets follow from the number of entries.
std::string serialise(ot::Table* t)
{
    std::stringstream ss(std::ios::in | std::ios::out | std::ios::binary);
    ot::Stream s(&ss);
    ot::FontFile::writeTable(&s, t);
    return ss.str();
}

// Position of a tag in the preferred file order. Unlisted tags share the rank after the last one,
// so they go to the end with no fixed order among themselves.
int writeOrderRank(ot::Tag const& tag)
{
    auto const& order = ot::FontFile::writeorder();
    auto it = std::find(order.begin(), order.end(), tag);
    return it == order.end() ? int(order.size()) : int(it - order.begin());
}

void put16(std::string& s, uint32_t v)
{
    s.push_back(char(v >> 8));
    s.push_back(char(v));
}

void put32(std::string& s, uint32_t v)
{
    put16(s, v >> 16);
    put16(s, v & 0xFFFF);
}

// Adds big-endian words modulo 2^32 and ignores a tail of less than four bytes, so tables are
// padded before they are summed.
uint32_t sumWords(std::string const& s, size_t from, size_t to)
{
    uint32_t sum = 0;
    for (size_t i = from; i + 4 <= to; i += 4)
        sum += (uint32_t(uint8_t(s[i])) << 24) | (uint32_t(uint8_t(s[i + 1])) << 16) |
               (uint32_t(uint8_t(s[i + 2])) << 8) | uint8_t(s[i + 3]);
    return sum;
}

// Cuts a UTF-8 text to n bytes without leaving half a character at its end.
void cutText(std::string& text, size_t n)
{
    if (text.size() <= n) return;
    // text[end] is the first byte dropped. If it continues a character, the cut moves back to that
    // character's lead byte: cutting 61 C3 A9 to 2 bytes finds A9, steps back to C3 and keeps only
    // 61.
    size_t end = n;
    while (end > 0 && (uint8_t(text[end]) & 0xC0) == 0x80) --end;
    text.resize(end);
}

} // namespace

bool MtxFontBuilder::compareTables(MtxTable const* a, MtxTable const* b)
{
    return writeOrderRank(a->tag) < writeOrderRank(b->tag);
}

bool MtxFontBuilder::compareTableTags(MtxTable const* a, MtxTable const* b)
{
    return a->tag < b->tag;
}

// Replaces any entry already stored for the tag. Without bytes the table is still listed in the
// directory, but with zero offset, length and checksum.
void MtxFontBuilder::addTable(ot::Tag const& tag, std::string const* bytes)
{
    MtxTable& t = tables_[tag];
    t = MtxTable();
    t.tag = tag;
    if (bytes) {
        t.hasBytes = true;
        t.bytes = *bytes;
    }
}

void MtxFontBuilder::addTableBytes(ot::Tag const& tag, std::vector<char> const& bytes)
{
    std::string const s(bytes.begin(), bytes.end());
    addTable(tag, &s);
}

// Changes the caller's font, not a copy. It makes the full name (ID 4) equal the family name (ID
// 1) plus a style taken from the macStyle bits, bold 1 and italic 2: family Foo with macStyle 3
// becomes "Foo Bold Italic". Without a head table the style is Regular.
void MtxFontBuilder::adjustNames(ot::FontFile& file)
{
    auto* name = dynamic_cast<ot::tName*>(file.getTable(ot::Tag("name"), false));
    if (!name) return;
    std::string const family = name->getEnglishName(1, false, true, true);
    std::string style = "Regular";
    if (auto* head = dynamic_cast<ot::tHead*>(file.getTable(ot::Tag("head"), false))) {
        bool const bold = head->macStyle & 1, italic = head->macStyle & 2;
        style = bold && italic ? "Bold Italic" : bold ? "Bold" : italic ? "Italic" : "Regular";
    }
    std::string const full = family + " " + style;
    // Only the English full name is compared, but a mismatch rewrites the ID 4 records of every
    // language.
    bool const rename = name->getEnglishName(4, false, true, true) != full;
    for (ot::NameRecord& r : name->names) {
        // The text is encoded anew when the table is written.
        r.data.clear();
        if (r.nameID == 4 && rename) r.text = full;
        cutText(r.text, kMaxNameLength);
    }
}

void MtxFontBuilder::compress(ot::FontFile& file, std::vector<char>& out)
{
    // glyf, loca and cvt come back below in another form; VDMX and hdmx are left out of the
    // result.
    static char const* const setAside[] = {"VDMX", "glyf", "cvt ", "loca", "hdmx"};
    adjustNames(file);
    for (ot::Table* t : file.tables) {
        if (std::any_of(std::begin(setAside), std::end(setAside), [t](char const* s) { return t->tag.compare(s); }))
            continue;
        // A table that cannot be written fails the font: leaving it out would hand over a font
        // that lacks it as if it were whole.
        std::string const bytes = serialise(t);
        addTable(t->tag, &bytes);
    }
    // Declared outside the branch because its push and code streams are packed in any case; for a
    // font without a glyf table they are empty.
    GlyfEncoder encoder(progress_, true);
    if (auto* glyf = dynamic_cast<ot::tGlyf*>(file.getTable(ot::Tag("glyf"), false))) {
        if (!glyf->prepare()) throw Exception(WrongFont, "wrong otf file");
        encoder.encode(*glyf);
        addTableBytes(ot::Tag("glyf"), encoder.getGlyfBytes());
        // The glyph records no longer lie at the offsets loca held, so it is listed without
        // content.
        addTable(ot::Tag("loca"), nullptr);
    }
    if (ot::Table* cvt = file.getTable(ot::Tag("cvt "), false)) {
        std::string const raw = serialise(cvt);
        std::vector<char> coded;
        // The converter takes a count of 16-bit values, hence half the byte size.
        CvtConverter().encode(raw.data(), unsigned(raw.size() / 2), coded);
        addTableBytes(ot::Tag("cvt "), coded);
    }
    std::vector<char> rest;
    build(file, rest);
    MtxWriter().packMtx(rest, encoder.getPushBytes(), encoder.getCodeBytes(), out);
}

void MtxFontBuilder::build(ot::FontFile const& file, std::vector<char>& out)
{
    std::string s;
    writeMtxTableDirectory(&s, file);
    out.assign(s.begin(), s.end());
}

// Appends the table at offset and moves offset to the next multiple of four. A 10-byte table at 60
// gets length 10, is padded to 72 and has its checksum taken over all 12 bytes; the next one
// starts at 72. The starting offset must itself be a multiple of four, as 12 + 16 * numTables is.
void MtxFontBuilder::writeMtxTable(MtxTable& table, std::string& out, uint32_t& offset)
{
    if (!table.hasBytes) {
        table.offset = table.length = table.checksum = 0;
        return;
    }
    table.offset = offset;
    out.resize(offset);
    out += table.bytes;
    table.length = uint32_t(table.bytes.size());
    while (out.size() % 4) out.push_back(0);
    table.checksum = sumWords(out, offset, out.size());
    offset = uint32_t(out.size());
}

void MtxFontBuilder::writeMtxTableDirectory(std::string* out, ot::FontFile const& file)
{
    if (!out) throw Exception(OutputError, "Output Not Initialized");
    std::string& s = *out;
    s.clear();
    uint16_t const numTables = uint16_t(tables_.size());
    // Finds the largest power of two within the table count. Ten tables give entrySelector 3,
    // searchRange 16 * 8 = 128 and a remainder of 160 - 128 = 32.
    uint16_t entrySelector = 0;
    while (numTables > 1 && (2u << entrySelector) <= numTables) ++entrySelector;
    uint16_t const searchRange = uint16_t(16u << entrySelector);
    put32(s, file.hasTable(ot::Tag("CFF ")) ? 0x4F54544Fu : 0x00010000u);
    put16(s, numTables);
    put16(s, searchRange);
    put16(s, entrySelector);
    put16(s, uint16_t(numTables * 16 - searchRange));
    size_t const directory = s.size();
    // Reserves the directory, because checksums and offsets are known only once the tables are
    // written. The later replacement has the same size, so nothing moves.
    s.append(size_t(numTables) * 16, '\0');

    std::vector<MtxTable*> entries;
    for (auto& e : tables_) entries.push_back(&e.second);
    std::sort(entries.begin(), entries.end(), compareTables);
    uint32_t offset = uint32_t(s.size());
    for (MtxTable* t : entries) writeMtxTable(*t, s, offset);
    s.resize(offset);

    // The table data stays in write order, while the directory is listed by tag, as sfnt readers
    // expect for a binary search.
    std::stable_sort(entries.begin(), entries.end(), compareTableTags);
    std::string dir;
    uint32_t sum = 0;
    for (MtxTable const* t : entries) {
        // The tag is copied as it lies in memory, not through put32, so word must hold the four
        // characters in file order.
        dir.append(reinterpret_cast<char const*>(&t->tag.word), 4);
        put32(dir, t->checksum);
        put32(dir, t->offset);
        put32(dir, t->length);
        sum += t->checksum;
    }
    s.replace(directory, dir.size(), dir);
    auto head = tables_.find(ot::Tag("head"));
    // The adjustment occupies bytes 8 to 11 of head, so a shorter table has no room for it.
    if (head != tables_.end() && head->second.hasBytes && head->second.length >= 12) {
        // Tables are word-aligned and padded, so their checksums plus the sum of header and
        // directory equal the sum over the whole image. This must follow the directory replacement
        // above, and head's own checksum is not renewed for the new field.
        uint32_t const total = sum + sumWords(s, 0, directory + dir.size());
        uint32_t const adjustment = 0xB1B0AFBAu - total;
        std::string a;
        put32(a, adjustment);
        s.replace(head->second.offset + 8, 4, a);
    }
}

} // namespace eot
