// Reading and writing FOND resources. Tables are read at the offsets the header gives; a count
// whose entries would lie past the end of the resource is not followed, so a damaged family
// cannot make the reader walk billions of entries of zeros.
#include "tessaron/mac/Fond.h"

#include "tessaron/mac/Exception.h"
#include "tessaron/mac/ResourceFork.h"

#include <algorithm>

namespace mac {

namespace {

// Reads a Mac FOND resource into family fields and a list of font entries, and writes such a list
// back. Reading takes the header and the association table first, then attaches bounding boxes,
// widths and kerning to entries by style word; the style map comes last and appends Type 1
// entries. Writing sorts the Type 1 entries behind the others, writes the tables in sequence and
// then goes back to fill in their offsets. The small read and write calls share the member streams
// in and out, so the stream position is state that each step hands to the next.
char const* const kDash = "-";

} // namespace

// Type comes before size and style, so fonts of one type stand together; save() relies on this
// when it splits the list at the first Type 1 entry.
bool FontEntry::operator<(FontEntry const& o) const
{
    if (type != o.type) return int(type) < int(o.type);
    if (size != o.size) return size < o.size;
    return style < o.style;
}

bool compareShortStyles(FontEntry const& a, FontEntry const& b)
{
    return a.style.shortStyle() < b.style.shortStyle();
}

// Codes are stored relative to the family's first character and wrap within a byte: with firstChar
// 32, a stored 33 becomes 65. Both codes precede the value in the stream, so the reading order is
// fixed.
void KPair::load(Fond* fond)
{
    uint8_t const base = uint8_t(fond->firstChar);
    first = uint8_t(fond->b() + base);
    second = uint8_t(fond->b() + base);
    value = fond->s();
}

// The inverse of load(): with firstChar 32, code 65 is written as 33.
void KPair::save(Fond* fond) const
{
    uint8_t const base = uint8_t(fond->firstChar);
    fond->b(uint8_t(first - base));
    fond->b(uint8_t(second - base));
    fond->s(value);
}

Fond::Fond(ResourceFork* owner)
{
    // init() runs first so that nothing it resets can undo the owner and type set below.
    init();
    fork = owner;
    type = "FOND";
}

void Fond::init()
{
    Resource::init();
    id = 128;
    familyFlags = 0x1000;
    // The default range covers 256 codes, and zero offsets mean that a table is absent.
    firstChar = 0;
    lastChar = 255;
    version = 2;
    fontClass = 0x5D;
    std::fill(std::begin(extraWidths), std::end(extraWidths), uint16_t(0));
    widthOffset = kerningOffset = styleMapOffset = 0;
}

// Tells whether n more bytes lie before the end of the resource. With the end at 1000 and the
// position at 990, 10 fits and 11 does not. A failed stream reports -1 and nothing fits;
// subtracting instead of adding keeps a huge n from overflowing.
bool Fond::fits(uint64_t n)
{
    std::streamoff const at = in->tellg();
    return at >= 0 && uint64_t(at) <= end_ && n <= end_ - uint64_t(at);
}

// Bitmap sizes of one style share its tables, so only the first such entry receives them. The
// pointer holds until entries grows.
FontEntry* Fond::firstOfStyle(uint16_t styleWord)
{
    for (FontEntry& e : entries)
        if (uint16_t(e.style) == styleWord) return &e;
    return nullptr;
}

// ftUnknown serves as a wildcard here and matches entries of any type.
FontEntry* Fond::findFont(ts::FlagsMacStyle const& style, FontEntry::Type t)
{
    for (FontEntry& e : entries)
        if (e.style == style && (t == FontEntry::ftUnknown || e.type == t)) return &e;
    return nullptr;
}

bool Fond::load(std::istream* stream)
{
    if (!stream || !stream->good()) return false;
    in = stream;
    // The end must be set before the first call of fits(). The sum is made in 64 bits, so a large
    // offset plus length cannot wrap.
    end_ = uint64_t(dataOffset) + length;
    in->seekg(dataOffset);
    familyFlags = us();
    id = us();
    firstChar = us();
    lastChar = us();
    ascent = s();
    descent = s();
    leading = s();
    // A leading of exactly one em is what old tools wrote for "none".
    if (leading == 0x1000) leading = 0;
    maxWidth = s();
    widthOffset = ul();
    kerningOffset = ul();
    styleMapOffset = ul();
    // This word and the two values read after the extra widths are not kept, but they must be
    // consumed to stay aligned with the header.
    us();
    for (uint16_t& w : extraWidths) w = us();
    us();
    ul();
    version = us();

    // Counts are stored less one: 2 means three entries, and 0xFFFF wraps to none. Each
    // association takes 6 bytes: size, style and resource id.
    uint16_t const count = uint16_t(us() + 1);
    size_t const associations = fits(uint64_t(count) * 6) ? count : 0;
    entries.resize(associations);
    for (size_t i = 0; i < associations; ++i) {
        FontEntry& e = entries[i];
        e.size = us();
        e.style.init(us());
        e.resourceId = us();
        // A family usually shares its id with its plain font, so the FOND itself is passed over:
        // the first font resource of the id decides.
        if (fork)
            for (Resource const* r : fork->resources) {
                if (r->id != e.resourceId) continue;
                if (r->type == "NFNT" || r->type == "FONT") e.type = FontEntry::ftBitmap;
                if (r->type == "sfnt") e.type = FontEntry::ftTrueType;
                if (e.type != FontEntry::ftUnknown) break;
            }
    }

    // The box table has no offset in the header. It is looked for right after the associations,
    // unless the width or kerning table already begins there.
    std::streamoff const here = in->tellg();
    uint64_t const p = here >= 0 ? uint64_t(here) - dataOffset : length;
    if (p < length && version >= 2 && !(widthOffset && p >= widthOffset) && !(kerningOffset && p >= kerningOffset)) {
        us();
        uint32_t const b = ul();
        // The offset counts from the place just reached: with p at 60 and b at 6 the box table
        // starts at 66. Each record takes 10 bytes, a style word and a box.
        if (p + b < length) {
            in->clear();
            in->seekg(std::streamoff(dataOffset + p + b));
            uint16_t const n = uint16_t(us() + 1);
            if (n && fits(uint64_t(n) * 10))
                for (uint16_t i = 0; i < n; ++i) {
                    uint16_t const style = us();
                    ts::BBox box;
                    bBox(box);
                    // A box of an unlisted style is dropped, but it has been read, so the next
                    // record still starts in the right place.
                    if (FontEntry* e = firstOfStyle(style)) e->bbox = box;
                }
        }
    }

    int const codes = lastChar >= firstChar ? int(lastChar) - int(firstChar) + 1 : 0;
    if (widthOffset) {
        // An earlier read past the end leaves failure flags that would block the seek, so they are
        // cleared before each jump to a table.
        in->clear();
        in->seekg(std::streamoff(uint64_t(dataOffset) + widthOffset));
        uint16_t const n = uint16_t(us() + 1);
        // A record holds the style, one width per code and two closing words. For codes 32 to 126
        // that is 2 + 190 + 4 = 196 bytes.
        if (n && fits(uint64_t(n) * (2 + 2 * uint64_t(codes) + 4)))
            for (uint16_t i = 0; i < n; ++i) {
                FontEntry* e = firstOfStyle(us());
                if (!e) {
                    // The style word has already been read, so just the widths and the two closing
                    // words are skipped.
                    in->seekg(2 * codes + 4, std::ios::cur);
                    continue;
                }
                // The vector is indexed by character code directly, and codes outside the family's
                // range keep width 0.
                e->widths.resize(256, 0);
                for (int c = firstChar; c < int(firstChar) + codes; ++c) {
                    Fractional const w = s();
                    // The width vector holds the 256 one-byte codes; wider codes are read past.
                    if (c < 256) e->widths[size_t(c)] = w;
                }
                e->extraWidth = s();
                s();
            }
    }

    if (kerningOffset) {
        in->clear();
        in->seekg(std::streamoff(uint64_t(dataOffset) + kerningOffset));
        uint16_t const n = uint16_t(us() + 1);
        // Kerning records vary in length, so the table cannot be checked as a whole. Each record
        // is tested for its 4-byte head and then for its pairs; a count that does not fit ends the
        // table, since the next record could not be located.
        for (uint16_t i = 0; n && i < n && fits(4); ++i) {
            FontEntry* e = firstOfStyle(us());
            uint16_t const pairs = us();
            if (!fits(uint64_t(pairs) * 4)) break;
            if (!e) {
                in->seekg(4 * std::streamoff(pairs), std::ios::cur);
                continue;
            }
            e->kernPairs.resize(pairs);
            for (KPair& k : e->kernPairs) k.load(this);
        }
    }

    if (styleMapOffset) readStyleMap();

    // The bound is the number of associations, because readStyleMap() may have appended Type 1
    // entries that already have names. This runs after it to use the family name found there. For
    // a family "Foo", a bold italic entry becomes "Foo-BoldItalic".
    for (size_t i = 0; i < associations; ++i) {
        FontEntry& e = entries[i];
        e.fontName = familyName.empty() ? name : familyName;
        e.styleName.clear();
        if (e.style.bold) e.styleName = "Bold";
        if (e.style.italic) e.styleName += "Italic";
        if (!e.styleName.empty()) e.fontName += "-" + e.styleName;
    }
    in->clear();
    return true;
}

void Fond::readStyleMap()
{
    in->clear();
    in->seekg(std::streamoff(uint64_t(dataOffset) + styleMapOffset));
    fontClass = us();
    uint32_t const glyphNameOffset = ul();
    ul();
    // For each of the 48 style codes the index gives a string number counted from 1, and 0 where
    // the family has no font.
    unsigned char index[48];
    for (unsigned char& x : index) x = b();
    uint16_t const n = us();
    std::vector<std::string> strings;
    // Each string takes at least its length byte.
    if (fits(n)) {
        strings.resize(n);
        for (std::string& t : strings) pascalString(t);
    }
    if (!strings.empty()) familyName = strings[0];
    // An index without any entry is taken as a family with just a plain font, whose name is the
    // first string.
    if (std::all_of(std::begin(index), std::end(index), [](unsigned char x) { return x == 0; })) index[0] = 1;
    // String numbers start at 1, hence the extra place. Several codes may point to one string; the
    // lowest code makes the entry and the rest are passed over.
    std::vector<bool> used(strings.size() + 1, false);
    for (int code = 0; code < 48; ++code) {
        unsigned const t = index[code];
        if (t == 0 || t > strings.size() || used[t]) continue;
        used[t] = true;
        FontEntry e;
        e.type = FontEntry::ftType1;
        e.style.shortInit(static_cast<unsigned char>(code));
        e.fontName = familyName;
        // Number 1 is the family name alone. From 2 on, the bytes of a string are numbers of other
        // strings: with "Foo", {3, 4}, "-" and "Bold", number 2 gives the style "Bold" and the
        // font name "Foo-Bold".
        if (t >= 2) {
            for (unsigned char part : strings[t - 1]) {
                // A byte that names no string adds nothing.
                if (part == 0 || part > strings.size()) continue;
                std::string const& piece = strings[part - 1];
                // A leading dash is left out because the font name gets its own dash below.
                if (e.styleName.empty() && piece == kDash) continue;
                e.styleName += piece;
            }
            e.fontName += "-" + e.styleName;
        }
        makeFileName(e.fontName, e.fileName);
        entries.push_back(std::move(e));
    }
    if (glyphNameOffset) {
        in->clear();
        // This offset counts from the style map, not from the start of the resource.
        in->seekg(std::streamoff(uint64_t(dataOffset) + styleMapOffset + glyphNameOffset));
        uint16_t const count = us();
        for (uint16_t i = 0; i < count; ++i) {
            // Entries vary in length, so each is checked as it comes and a truncated list ends
            // early. A repeated code keeps its last name.
            if (!fits(1)) break;
            int const code = b();
            std::string glyph;
            pascalString(glyph);
            glyphNames[code] = glyph;
        }
    }
}

bool Fond::save(std::ostream* stream)
{
    if (!stream || !stream->good()) return false;
    out = stream;
    std::streamoff const start = out->tellp();
    dataOffset = uint32_t(start);
    std::stable_sort(entries.begin(), entries.end());
    // n counts the entries ahead of the Type 1 fonts. Those go into the association table; the
    // rest are described by the style map.
    size_t const n = size_t(std::find_if(entries.begin(), entries.end(),
                                         [](FontEntry const& e) { return e.type == FontEntry::ftType1; }) -
                            entries.begin());
    // Thrown before anything is written. The count is stored less one, so a table without entries
    // would come out as 0xFFFF.
    if (n == 0) throw Exception(3012);

    us(familyFlags);
    us(id);
    us(firstChar);
    us(lastChar);
    s(ascent);
    s(descent);
    s(leading);

    // Each map leads from a style word to the first entry that has such data, since emplace keeps
    // an existing key. Records therefore come out once per style and in ascending order.
    std::map<uint16_t, size_t> widthTable, boxTable, kernTable;
    for (size_t i = 0; i < n; ++i) {
        FontEntry const& e = entries[i];
        uint16_t const style = uint16_t(e.style);
        if (!e.widths.empty()) widthTable.emplace(style, i);
        if (e.bbox.width >= 0 && e.bbox.height >= 0) boxTable.emplace(style, i);
        if (!e.kernPairs.empty()) kernTable.emplace(style, i);
    }
    // The maximum is worked out afresh from the widths to be written, so a value kept from loading
    // does not survive.
    maxWidth = 0;
    for (auto const& w : widthTable)
        for (Fractional x : entries[w.second].widths) maxWidth = std::max(maxWidth, x);

    s(maxWidth);
    // The three offsets are not known yet; zeros hold their places until the tables have been
    // written.
    ul(0);
    ul(0);
    ul(0);
    us(0);
    for (uint16_t w : extraWidths) us(w);
    us(0);
    ul(0);
    us(version);
    us(uint16_t(n - 1));
    for (size_t i = 0; i < n; ++i) {
        us(entries[i].size);
        us(uint16_t(entries[i].style));
        us(entries[i].resourceId);
    }

    if (!boxTable.empty()) {
        us(0);
        // The box table follows directly after this 6-byte head, a word and the offset itself, and
        // load() adds that 6 to the head's position.
        ul(6);
        us(uint16_t(boxTable.size() - 1));
        for (auto const& b : boxTable) {
            us(b.first);
            putBBox(entries[b.second].bbox);
        }
    }

    int const codes = lastChar >= firstChar ? int(lastChar) - int(firstChar) + 1 : 0;
    widthOffset = 0;
    if (!widthTable.empty()) {
        widthOffset = uint32_t(out->tellp() - start);
        us(uint16_t(widthTable.size() - 1));
        for (auto const& w : widthTable) {
            FontEntry const& e = entries[w.second];
            us(w.first);
            // Codes without a width are written as 0, so that records keep the same length and a
            // reader can step over them.
            for (int c = firstChar; c < int(firstChar) + codes; ++c)
                s(size_t(c) < e.widths.size() ? e.widths[size_t(c)] : Fractional(0));
            s(e.extraWidth);
            s(0);
        }
    }

    kerningOffset = 0;
    if (!kernTable.empty()) {
        kerningOffset = uint32_t(out->tellp() - start);
        us(uint16_t(kernTable.size() - 1));
        for (auto const& k : kernTable) {
            FontEntry& e = entries[k.second];
            us(k.first);
            // The pairs are sorted in the entry itself, so the new order remains after saving.
            std::sort(e.kernPairs.begin(), e.kernPairs.end());
            us(uint16_t(e.kernPairs.size()));
            for (KPair const& p : e.kernPairs) p.save(this);
        }
    }

    writeStyleMap(n, start);

    std::streamoff const endAt = out->tellp();
    // Seven words and the maximum width come before the offsets, which makes 16 bytes. Afterwards
    // the stream returns to the end, so the caller can go on writing.
    out->seekp(start + 16);
    ul(widthOffset);
    ul(kerningOffset);
    ul(styleMapOffset);
    out->seekp(endAt);
    return true;
}

void Fond::writeStyleMap(size_t firstType1, std::streamoff start)
{
    styleMapOffset = 0;
    if (firstType1 >= entries.size()) return;
    std::stable_sort(entries.begin() + std::ptrdiff_t(firstType1), entries.end(), compareShortStyles);
    // A style code has room for one font. The first entry in sorted order claims it, and codes
    // above 47 have no place in the index.
    FontEntry const* claimed[48] = {};
    bool any = false;
    for (size_t i = firstType1; i < entries.size(); ++i) {
        unsigned const code = entries[i].style.shortStyle();
        if (code <= 47 && !claimed[code]) {
            claimed[code] = &entries[i];
            any = true;
        }
    }
    // Without a claimed code no map is written, and the offset stays 0 for "absent".
    if (!any) return;
    styleMapOffset = uint32_t(out->tellp() - start);

    std::vector<std::string> styleNames;
    std::vector<size_t> compositionName; // for each composition string, its style name's place
    unsigned char index[48] = {};
    for (int code = 0; code < 48; ++code) {
        FontEntry const* e = claimed[code];
        if (!e) continue;
        if (e->styleName.empty()) {
            index[code] = 1;
            continue;
        }
        // Style names are stored once however many fonts use them, while each font gets a
        // composition string of its own.
        auto const it = std::find(styleNames.begin(), styleNames.end(), e->styleName);
        size_t const place = size_t(it - styleNames.begin());
        if (it == styleNames.end()) styleNames.push_back(e->styleName);
        compositionName.push_back(place);
        index[code] = static_cast<unsigned char>(1 + compositionName.size());
    }
    size_t const compositions = compositionName.size();
    // For Bold and Italic the strings are 1 the family, 2 and 3 the compositions, 4 the dash, 5
    // "Bold" and 6 "Italic". The compositions hold the bytes {4, 5} and {4, 6}, and the total is
    // 6. With at most 48 fonts the numbers stay below 100 and fit into a byte.
    size_t const dashNumber = 2 + compositions;
    size_t const total = 1 + compositions + (compositions ? 1 + styleNames.size() : 0);

    us(fontClass);
    // The first of these zeros is the glyph name offset, so readStyleMap() finds no glyph names in
    // a family written here.
    ul(0);
    ul(0);
    for (unsigned char x : index) b(x);
    us(uint16_t(total));
    putPascalString(familyName);
    for (size_t place : compositionName) {
        std::string composition;
        composition += char(dashNumber);
        composition += char(dashNumber + 1 + place);
        putPascalString(composition);
    }
    if (compositions) {
        putPascalString(kDash);
        for (std::string const& t : styleNames) putPascalString(t);
    }
}

void Fond::fillFondData(FondData& data, FontEntry& entry)
{
    // Kerning hangs on the associated fonts, so a Type 1 entry borrows the pairs of the first
    // other entry of its style. Pairs already in data are kept.
    for (FontEntry const& e : entries)
        if (data.kernPairs.empty() && e.style == entry.style && e.type != FontEntry::ftType1 && !e.kernPairs.empty())
            data.kernPairs = e.kernPairs;
    data.style = entry.style;
    data.fontName = entry.fontName;
    data.familyName = familyName;
    data.styleName = entry.styleName;
    data.fondName = name;
    data.glyphNames = glyphNames;
    data.resourceId = entry.resourceId;
    // The metrics are fixed-point fractions of an em with 4096 for one em, so 3072 becomes 0.75.
    data.ascent = ascent / 4096.0;
    data.descent = descent / 4096.0;
    data.leading = leading / 4096.0;
}

// Keeps up to five letters of the first word and three of each later one, where a capital starts a
// word; other characters fall away. "Sample-BoldItalic" gives "SamplBolIta". Until the first
// capital the limit is the whole length, so a name in small letters is kept entire.
void Fond::makeFileName(std::string const& fontName, std::string& fileName)
{
    fileName.clear();
    size_t limit = fontName.size();
    for (size_t i = 0; i < fontName.size(); ++i) {
        char const c = fontName[i];
        if (c >= 'A' && c <= 'Z') {
            fileName += c;
            limit = i + (i == 0 ? 5 : 3);
        } else if (c >= 'a' && c <= 'z' && i < limit) {
            fileName += c;
        }
    }
}

void Fond::dump(std::ostream& o)
{
    Resource::dump(o);
    o << "Fonts count: " << entries.size() << std::endl;
    for (FontEntry const& e : entries) {
        o << std::endl << "FontName: " << e.fontName << std::endl;
        o << std::endl << "StyleName: " << e.styleName << std::endl;
        o << "Style: ";
        e.style.dump(o);
        o << std::endl;
        switch (e.type) {
        case FontEntry::ftTrueType:
            o << "TrueType, resource id = " << e.resourceId;
            break;
        case FontEntry::ftType1:
            o << "Type 1, resource id = " << e.resourceId << " FileName: " << e.fileName;
            break;
        case FontEntry::ftBitmap:
            o << "Bitmap, size = " << e.size << " resource id = " << e.resourceId;
            break;
        // Covers entries whose resource id matched no bitmap or TrueType font in the fork, or that
        // were loaded without a fork.
        default:
            o << "Unknown, size = " << e.size << " resource id = " << e.resourceId;
        }
        o << std::endl;
    }
}

} // namespace mac
