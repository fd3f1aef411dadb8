// The sfnt cmap table: reading the encoding records, choosing and building subtables on export, filling
// the OS/2 range bits, and writing with the Unicode-platform twins of the Windows subtables.
#include "tessaron/sfnt/Cmap.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/sfnt/CodePages.h"
#include "tessaron/sfnt/Exception.h"
#include "tessaron/sfnt/FontFile.h"
#include "tessaron/sfnt/Maxp.h"
#include "tessaron/sfnt/OS2.h"
#include "tessaron/sfnt/Stream.h"
#include "tessaron/sfnt/UnicodeBlocks.h"
#include "tessaron/support/Codepages.h"

#include <algorithm>
#include <map>
#include <set>

namespace ot {

namespace {

// Carries the mapping from character codes to glyph numbers between font file, glyph list and
// output. Loading turns the encoding records into subtables and then lets each one read its own
// data. Preparing for export starts from whatever subtables exist, adds those that are missing
// from the glyphs or from the main subtable, and derives OS/2 bits from the main one. Writing adds
// twins, sorts, emits the data and goes back to fill in offsets and lengths. The list owns its
// subtables, and a twin points at another member of the same list, so copying and writing have to
// respect that link.
bool writable(CmapSubtable const* t) {
    switch (t->format) {
    case 4:
    case 6:
    case 10:
    case 12:
    case 14: return true;
    default: return false; // formats 0, 2, 8 and 13 come only from read tables and are not written
    }
}

} // namespace

tCmap::tCmap() { init(); }

tCmap::tCmap(tCmap const& other) : Table(other) {
    subtables.clear();
    copyFrom(other);
}

tCmap& tCmap::operator=(tCmap const& other) {
    // Self-assignment has to stop here, because clear() would delete the very subtables copyFrom()
    // reads next.
    if (this != &other) {
        Table::operator=(other);
        clear();
        copyFrom(other);
    }
    return *this;
}

tCmap::~tCmap() { clear(); }

void tCmap::clear() {
    for (CmapSubtable* t : subtables)
        delete t;
    subtables.clear();
}

// Appends clones, so the callers empty the list first. A cloned twinOf still points into the other
// table's list, hence the map from source to clone.
void tCmap::copyFrom(tCmap const& other) {
    version = other.version;
    symbol = false;
    remapSymbolCodes = false;
    std::map<CmapSubtable const*, CmapSubtable*> copies;
    for (CmapSubtable const* t : other.subtables) {
        subtables.push_back(new CmapSubtable(*t));
        copies[t] = subtables.back();
    }
    // Needs its own pass after the cloning: put() sorts platform 0 first, so a (0, 3) twin can
    // stand before the (3, 1) subtable it refers to.
    for (CmapSubtable* t : subtables)
        if (t->twinOf) {
            auto it = copies.find(t->twinOf);
            t->twinOf = it == copies.end() ? nullptr : it->second;
        }
}

void tCmap::init() {
    clear();
    version = 0;
    state = StateInitialised;
}

CmapSubtable* tCmap::getSubtable(int platformID, int encodingID, int format, int language) {
    for (CmapSubtable* t : subtables) {
        if (platformID != -1 && t->platformID != platformID)
            continue;
        if (encodingID != -1 && t->encodingID != encodingID)
            continue;
        if (format != -1 && t->format != format)
            continue;
        // Widened to 64 bits so that a language above 0x7FFFFFFF cannot compare equal to a
        // negative argument.
        if (language != -1 && int64_t(t->language) != language)
            continue;
        return t;
    }
    return nullptr;
}

bool tCmap::compareSubtables(CmapSubtable const* a, CmapSubtable const* b) { return *a < *b; }

// ---- reading ----

void tCmap::get(Stream* in) {
    Stream& s = *input(in);
    s.seekg(offset, std::ios::beg);
    version = s.us();
    if (version != 0)
        throw Exception(8);
    uint16_t const count = s.us();
    // The records follow 4 bytes of version and count and take 8 bytes each, so 3 records need 24
    // bytes from position 4.
    need(4, 8 * uint64_t(count));
    // Every subtable of the BMP holds a direct table of 65536 entries, so a few bytes per encoding
    // record could ask for gigabytes; real fonts have a handful of records.
    if (count > kMaxSubtables)
        throw Exception(2);
    // The old subtables go only once the header has passed its checks; a throw above leaves them
    // in place.
    clear();
    std::vector<CmapSubtable*> read;
    for (uint16_t i = 0; i < count; ++i) {
        uint16_t const platform = s.us();
        uint16_t const encoding = s.us();
        uint32_t const at = s.ul();
        // A subtable must at least hold its format inside the table.
        need(at, 2);
        // Format 0 is a placeholder that the subtable's get() replaces. On this path offset and
        // limit are stream positions, whereas put() later stores offsets relative to the table
        // start.
        auto* t = new CmapSubtable(platform, encoding, 0, 0);
        t->offset = offset + at;
        t->limit = offset + length;
        subtables.push_back(t);
    }
    // Runs after the record loop because reading a subtable moves the stream away from the
    // records. The subtables already belong to the list, so a throw here leaks none of them.
    for (CmapSubtable* t : subtables)
        t->get(&s);
    state = StateLoaded;
}

// ---- preparing for export ----

void tCmap::recalc() {
    version = 0;
    // Without an owning file maxp stays null and the throw below comes before file is
    // dereferenced.
    auto* maxp = file ? dynamic_cast<tMaxp*>(file->getTable(Tag("maxp"), false)) : nullptr;
    if (!maxp || !maxp->prepare())
        throw Exception(12);
    std::vector<ts::Glyph*>* glyphs = file->glyphs();
    std::size_t const count = glyphs ? glyphs->size() : 0;
    // Subtables store positions in the glyph list as glyph numbers, so the list must agree with
    // maxp. A missing list counts as 0 glyphs.
    if (count != maxp->numGlyphs)
        throw Exception(24);
    static std::vector<ts::Glyph*> const none;
    recalcFrom(glyphs ? *glyphs : none, dynamic_cast<tOS2*>(file->getTable(Tag("OS/2"), false)));
}

void tCmap::fillRanges(CmapSubtable const& main, tOS2& os2) const {
    // Bits that are already set count as a choice and are kept; a symbol font gets no block bits
    // here.
    if (os2.ulUnicodeRange.none() && !symbol) {
        for (std::size_t i = 0; i < unicodeBlockCount(); ++i) {
            UnicodeBlock const& b = unicodeBlock(i);
            if (!os2.ulUnicodeRange[b.bit] && main.mapsAny(b.first, b.last))
                os2.ulUnicodeRange[b.bit] = true;
        }
    }
    // Bit 57 follows the subtable whatever the font info gave.
    os2.ulUnicodeRange[57] = main.mapsAny(0x10000, 0xFFFFFFFF);
    if (os2.ulCodePageRange.none()) {
        if (symbol) {
            os2.ulCodePageRange[31] = true;
        } else {
            for (std::size_t i = 0; i < codePageTestCount(); ++i) {
                CodePageTest const& t = codePageTest(i);
                // One of the two test characters is enough, and a second of 0 means the test has
                // just one.
                if (main.value(t.first) != 0 || (t.second != 0 && main.value(t.second) != 0))
                    os2.ulCodePageRange[t.bit] = true;
            }
            os2.ulCodePageRange[0] = true;
        }
    }
}

void tCmap::recalcFrom(std::vector<ts::Glyph*> const& glyphs, tOS2* os2) {
    version = 0;
    // An existing list is kept as it is; an empty one gets a single format 4 subtable built from
    // the glyphs.
    if (subtables.empty())
        subtables.push_back(
            new CmapSubtable(3, symbol ? 0 : 1, 0, 4, glyphs, remapSymbolCodes));

    CmapSubtable* mac = getSubtable(1, 0, -1, -1);
    CmapSubtable* main = symbol ? getSubtable(3, 0, -1, -1) : getSubtable(3, 1, -1, -1);
    // Without a (3, 1) subtable the Unicode-platform one serves as main. If that is missing too,
    // the OS/2 bits, the (1, 0) subtable and the format 12 subtable are all skipped.
    if (!main && !symbol)
        main = getSubtable(0, 3, -1, -1);

    if (main) {
        if (os2)
            fillRanges(*main, *os2);
        if (!mac) {
            auto* t = new CmapSubtable(1, 0, 0, 6);
            uint32_t const* roman = ts::Codepages::getFixedCodepage(ts::Codepages::cp10000) + 1;
            for (uint32_t b = 0; b < 256; ++b) {
                // A symbol font's byte 0x41 is looked up as 0xF041, other fonts go through the
                // code page. A code page entry with all bits set marks a byte without a character.
                uint32_t const u = symbol ? 0xF000 + b : roman[b];
                if (u == 0xFFFFFFFFu)
                    continue;
                uint32_t const glyph = main->value(u);
                if (glyph != 0)
                    t->set(b, static_cast<uint16_t>(glyph));
            }
            subtables.push_back(t);
        }
        // Format 4 is written for codes up to 0xFFFF, but a subtable built from glyphs also
        // remembers the higher ones, so main can reveal that a format 12 subtable is needed. That
        // one is built from the glyphs and holds the low codes as well.
        if (main->mapsAny(0x10000, 0xFFFFFFFF) && !getSubtable(3, 10, 12, -1))
            subtables.push_back(new CmapSubtable(3, 10, 0, 12, glyphs, remapSymbolCodes));
    }

    // Variation sequences, gathered per selector.
    std::map<uint32_t, std::pair<std::set<uint32_t>, std::vector<CmapSubtable::UVSMapping>>> bySelector;
    // The index is the glyph number, so null entries are skipped without closing the gap. The map
    // orders the selectors and the set orders and deduplicates the default codes, which the run
    // building below relies on.
    for (std::size_t i = 0; i < glyphs.size(); ++i) {
        if (!glyphs[i])
            continue;
        for (ts::VariationPair const& v : glyphs[i]->variations) {
            auto& entry = bySelector[v.selector];
            if (v.isDefault)
                entry.first.insert(v.base);
            else
                entry.second.push_back({v.base, static_cast<uint16_t>(i)});
        }
    }
    if (!bySelector.empty()) {
        std::vector<CmapSubtable::VariationSelector> selectors;
        for (auto& kv : bySelector) {
            CmapSubtable::VariationSelector vs;
            vs.varSelector = kv.first;
            for (uint32_t code : kv.second.first) {
                // runs of consecutive code points, at most 256 to a range
                if (!vs.defaultUVS.empty()) {
                    auto& last = vs.defaultUVS.back();
                    // additionalCount is written as one byte, hence the cap. Codes 0x30 to 0x39
                    // give start 0x30 with count 9; for 0x100 to 0x200 the first range ends at
                    // 0x1FF with count 255 and 0x200 opens another.
                    if (code == last.startUnicodeValue + last.additionalCount + 1 && last.additionalCount < 255) {
                        ++last.additionalCount;
                        continue;
                    }
                }
                vs.defaultUVS.push_back({code, 0});
            }
            vs.nonDefaultUVS = std::move(kv.second.second);
            // The mappings were gathered in glyph order, so they still need sorting.
            std::stable_sort(vs.nonDefaultUVS.begin(), vs.nonDefaultUVS.end());
            selectors.push_back(std::move(vs));
        }
        // A table prepared twice keeps one variation subtable, rebuilt from the glyphs.
        CmapSubtable* t = getSubtable(0, 5, 14, 0);
        if (!t) {
            t = new CmapSubtable(0, 5, 0, 14);
            subtables.push_back(t);
        }
        t->variationSelectors = std::move(selectors);
    }
    state = StateRecalculated;
}

// ---- writing ----

void tCmap::put(Stream* out) {
    Stream& s = *output(out);
    std::streamoff const here = s.tellp();
    if (here < 0)
        throw Exception(6);
    uint32_t const start = static_cast<uint32_t>(here);

    // Adds a second record for data that is written once. An existing record of the same platform,
    // encoding and format prevents it, so writing twice adds no further twin.
    auto addTwin = [this](int platform, int encoding, int format, int fromPlatform, int fromEncoding) {
        if (getSubtable(platform, encoding, format, -1))
            return;
        CmapSubtable* source = getSubtable(fromPlatform, fromEncoding, format, 0);
        // A twin cannot be a source: the offset is later taken from twinOf, which must have been
        // written itself.
        if (!source || source->twinOf)
            return;
        auto* twin = new CmapSubtable(*source);
        twin->platformID = static_cast<uint16_t>(platform);
        twin->encodingID = static_cast<uint16_t>(encoding);
        twin->language = 0;
        twin->twinOf = source;
        subtables.push_back(twin);
    };
    // A symbol font's subtables are Windows symbol encodings, which the Unicode platform cannot twin.
    if (!symbol) {
        addTwin(0, 3, 4, 3, 1);
        addTwin(0, 4, 12, 3, 10);
    }

    // Puts records in platform, encoding, language order, for example (3, 1), (1, 0), (0, 3)
    // becomes (0, 3), (1, 0), (3, 1). Format is not compared, so the stable sort keeps such ties
    // in list order.
    std::stable_sort(subtables.begin(), subtables.end(), compareSubtables);
    std::vector<CmapSubtable*> records;
    // A twin of a subtable that is not written would have no offset to share, so it is dropped
    // too.
    for (CmapSubtable* t : subtables)
        if (writable(t) && (!t->twinOf || writable(t->twinOf)))
            records.push_back(t);
    if (records.size() > 0xFFFF)
        throw Exception(6);

    s.us(version);
    s.us(static_cast<uint16_t>(records.size()));
    // Reserves 8 bytes per record, since offsets are known only after the data is out. With 3
    // records the first subtable starts at 4 + 24 = 28.
    for (std::size_t i = 0; i < records.size(); ++i) {
        s.ul(0);
        s.ul(0);
    }
    for (CmapSubtable* t : records) {
        if (t->twinOf)
            continue;
        t->offset = static_cast<uint32_t>(s.tellp()) - start;
        t->put(&s);
        // Measured from the stream after put() has already written the old length field; a
        // subtable from 28 to 300 gets 272, and putLength() patches it in below.
        t->length = static_cast<uint32_t>(s.tellp()) - start - t->offset;
    }
    // Cannot be merged into the loop above, because sorting places platform 0 twins ahead of their
    // platform 3 sources.
    for (CmapSubtable* t : records) {
        if (t->twinOf) {
            t->offset = t->twinOf->offset;
            t->length = t->twinOf->length;
        }
    }
    uint32_t const end = static_cast<uint32_t>(s.tellp());
    s.seekp(start + 4);
    for (CmapSubtable const* t : records) {
        s.us(t->platformID);
        s.us(t->encodingID);
        s.ul(t->offset);
    }
    for (CmapSubtable* t : records)
        if (!t->twinOf)
            t->putLength(&s, start);
    // Patching moved the write position back into the table; whatever is written next must
    // continue after its end.
    s.seekp(end);
    state = StateWritten;
}

// ---- Unicode blocks for the font-info pages ----

int tCmap::rangesCount() { return static_cast<int>(unicodeBlockCount()); }

int tCmap::rangeInfo(int index, std::string& name) {
    if (index < 0 || index >= rangesCount())
        return -1;
    UnicodeBlock const& b = unicodeBlock(static_cast<std::size_t>(index));
    name = b.name;
    return b.bit;
}

void tCmap::autoRanges(ts::Font* font, std::vector<bool>& bits, int divisor) {
    std::fill(bits.begin(), bits.end(), false);
    if (!font)
        return;
    // Also keeps zero and negative divisors out of the division below.
    if (divisor < 2)
        divisor = 1;
    if (bits.size() < 128)
        bits.resize(128, false);
    for (std::size_t i = 0; i < unicodeBlockCount(); ++i) {
        UnicodeBlock const& b = unicodeBlock(i);
        // A count of 128 with divisor 4 needs 128 / 4 + 1 = 33 mapped characters.
        int const needed = b.count / divisor + 1;
        int found = 0;
        for (uint32_t c = b.first; c <= b.last; ++c) {
            if (font->findUnicode(c) && ++found >= needed) {
                bits[b.bit] = true;
                break;
            }
        }
    }
    bool beyond = false;
    for (uint32_t c = 0x10000; c <= 0x2FA1E && !beyond; ++c)
        beyond = font->findUnicode(c) != nullptr;
    // Overwrites whatever the block loop gave this bit: a single mapped character in the scanned
    // range is enough, regardless of divisor.
    bits[57] = beyond;
}

} // namespace ot
