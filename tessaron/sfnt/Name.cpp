// The sfnt name table: reading and writing records in their platform encodings, and name lookups.
#include "tessaron/sfnt/Name.h"

#include "tessaron/sfnt/Exception.h"
#include "tessaron/sfnt/Stream.h"
#include "tessaron/support/Codepages.h"
#include "tessaron/support/CustomCodepage.h"
#include "tessaron/support/Utf.h"

#include <QChar>
#include <QString>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace ot {

namespace {

// Reads, writes and searches name records, holding each text in UTF-8 whatever its stored
// encoding. get reads the record headers first and then the string storage, from which load
// decodes each text. put sorts the records, has fill encode the texts again, and writes only once
// all offsets and lengths are known to fit. Macintosh strings pass through a 256-entry code page,
// those of other platforms are big-endian UTF-16. Lookups return the first match, so their result
// can depend on the record order, which put changes.
char const* macCodepageName(uint16_t encodingID) {
    switch (encodingID) {
    case 0: return "MacOS Roman";
    case 1: return "MacOS Japanese (Shift-JIS-based)";
    case 2: return "MacOS Chinese Traditional (EUC-TW-based)";
    case 3: return "MacOS Korean (EUC-KR-based)";
    case 4: return "MacOS Arabic";
    case 5: return "MacOS Hebrew";
    case 6: return "MacOS Greek";
    case 7: return "MacOS Cyrillic";
    case 8: return "MacOS Symbol";
    case 9: return "MacOS Devanagari";
    case 10: return "MacOS Gurmukhi-Punjabi";
    case 11: return "MacOS Gujarati";
    case 21: return "MacOS Thai";
    case 23: return "MacOS Georgian";
    case 24: return "MacOS Armenian";
    case 25: return "MacOS Chinese Simplified (EUC-CN-based)";
    case 29: return "MacOS Central Europe";
    default: return "MacOS Roman";
    }
}

uint32_t const* builtInMacRoman() {
    // The pointer starts one entry into the page so that it can be indexed directly by byte value,
    // as in get_codetable.
    return ts::Codepages::getFixedCodepage(ts::Codepages::cp10000) + 1;
}

// The first byte of a 256-entry table holding the code point; -1 when none does.
int byteOf(uint32_t const* table, uint32_t code) {
    for (int b = 0; b < 256; ++b)
        if (table[b] == code)
            return b;
    return -1;
}

// Decimal number with leading blanks skipped; text that is not a number reads as 0.
long number(std::string const& part) { return std::strtol(part.c_str(), nullptr, 10); }

} // namespace

// ---- records ----

NameRecord::NameRecord(int32_t platform, uint16_t encoding, uint16_t language, uint16_t name, std::string utf8)
    : platformID(platform), encodingID(encoding), languageID(language), nameID(name), text(std::move(utf8)) {}

NameRecord::NameRecord(NameTableRecordData const& d)
    : platformID(d.platformID), encodingID(d.encodingID), languageID(d.languageID), nameID(d.nameID),
      text(d.text) {}

// Orders by platform, encoding, language and name ID, the order the sfnt format asks of name
// records. The text takes no part, so records with equal IDs may end up in either order after
// sorting.
bool NameRecord::operator<(NameRecord const& o) const {
    if (platformID != o.platformID)
        return platformID < o.platformID;
    if (encodingID != o.encodingID)
        return encodingID < o.encodingID;
    if (languageID != o.languageID)
        return languageID < o.languageID;
    return nameID < o.nameID;
}

uint32_t const* NameRecord::get_codetable() const {
    if (platformID != 1)
        return nullptr;
    // A custom page registered under the encoding's name takes precedence. Without one, every
    // Macintosh encoding, not just Roman, falls back to the built-in Roman table.
    if (ts::CustomCodepage const* page = ts::CustomCodepages::T.findCodepage(macCodepageName(encodingID), nullptr))
        return page->table + 1;
    return builtInMacRoman();
}

// Decodes the stored string into text. platformID, encodingID and length must be set beforehand,
// and bytes must hold at least length bytes.
void NameRecord::load(uint8_t const* bytes) {
    text.clear();
    data.clear();
    if (length == 0)
        return;
    if (platformID == 1) {
        uint32_t const* table = get_codetable();
        // Each byte becomes one 16-bit unit in host order, which is why the conversion below is
        // called without swapping.
        std::vector<uint16_t> units(length);
        for (uint16_t i = 0; i < length; ++i)
            units[i] = static_cast<uint16_t>(table[bytes[i]]);
        data.resize(2 * std::size_t(length));
        std::memcpy(data.data(), units.data(), data.size());
        text = tName::getUtf8String(data.data(), static_cast<unsigned>(data.size()), false);
    } else {
        // The conversion swaps the bytes of data in place, so afterwards data no longer holds the
        // big-endian form found in the file.
        data.assign(bytes, bytes + length);
        text = tName::getUtf8String(data.data(), length, true);
    }
}

// Encodes text into data, replacing what load left there. An empty text gives empty data.
void NameRecord::fill() {
    data.clear();
    if (text.empty())
        return;
    // Macintosh records ask for host order because the units are only an intermediate step, copied
    // out below and looked up in the code page.
    getUtf16Data(data, text, platformID != 1);
    if (platformID != 1)
        return;
    uint32_t const* table = get_codetable();
    std::vector<uint8_t> out;
    out.reserve(data.size() / 2);
    for (std::size_t i = 0; i + 1 < data.size(); i += 2) {
        uint16_t unit;
        std::memcpy(&unit, &data[i], 2);
        // Each unit is looked up by itself and yields one byte at most, so the encoded string can
        // be shorter than the text.
        int b = byteOf(table, unit);
        if (b < 0) {
            // A character the code page lacks falls back to its base letter (ā to a), else is dropped.
            QString decomposed = QChar(unit).decomposition();
            if (!decomposed.isEmpty())
                b = byteOf(table, decomposed.at(0).unicode());
        }
        if (b >= 0)
            out.push_back(static_cast<uint8_t>(b));
    }
    data = std::move(out);
}

// Encodes only when data is empty; data that is already present is kept, even if text has changed
// since.
void LangTagRecord::fill() {
    if (data.empty())
        getUtf16Data(data, text, true);
}

// ---- conversions ----

std::string tName::getUtf8String(uint8_t* bytes, unsigned byteCount, bool swap) {
    // An odd last byte is ignored: 7 bytes give 3 units.
    std::size_t const units = byteCount / 2;
    if (swap && byteCount >= 2)
        for (std::size_t i = 0; i < units; ++i)
            std::swap(bytes[2 * i], bytes[2 * i + 1]);
    if (units == 0)
        return {};
    std::vector<UTF16> source(units);
    std::memcpy(source.data(), bytes, 2 * units);
    // One UTF-16 unit needs at most 3 bytes in UTF-8, and a surrogate pair needs 4 for its two
    // units, so 4 bytes per unit are always enough.
    std::vector<UTF8> target(4 * units);
    UTF16 const* from = source.data();
    UTF8* to = target.data();
    ConvertUTF16toUTF8(&from, source.data() + units, &to, target.data() + target.size(), lenientConversion);
    return std::string(reinterpret_cast<char const*>(target.data()), to - target.data());
}

void getUtf16Data(std::vector<uint8_t>& out, std::string const& utf8, bool bigEndian) {
    out.assign(2 * utf8.size(), 0);
    if (utf8.empty())
        return;
    auto const* begin = reinterpret_cast<UTF8 const*>(utf8.data());
    auto const* end = begin + utf8.size();
    std::vector<UTF16> units;
    if (isLegalUTF8Sequence(begin, end)) {
        // UTF-8 never yields more units than it has bytes, so the byte count serves as the upper
        // bound and is trimmed after the conversion.
        units.resize(utf8.size());
        UTF8 const* from = begin;
        UTF16* to = units.data();
        ConvertUTF8toUTF16(&from, end, &to, units.data() + units.size(), lenientConversion);
        units.resize(to - units.data());
    } else {
        // Not UTF-8 at all: each byte is taken as an ISO 8859-1 character.
        units.assign(begin, end);
    }
    out.resize(2 * units.size());
    for (std::size_t i = 0; i < units.size(); ++i) {
        if (bigEndian) {
            out[2 * i] = static_cast<uint8_t>(units[i] >> 8);
            out[2 * i + 1] = static_cast<uint8_t>(units[i]);
        } else {
            std::memcpy(&out[2 * i], &units[i], 2);
        }
    }
}

// ---- the table ----

tName::tName() { init(); }

tName::~tName() = default;

void tName::init() { state = StateInitialised; }

void tName::recalc() { state = StateRecalculated; }

// Replaces both record lists. They are cleared before reading, so when a read failure throws, the
// lists may hold records without texts.
void tName::get(Stream* in) {
    Stream& s = *input(in);
    s.seekg(offset, std::ios::beg);
    uint16_t const format = s.us();
    uint16_t const count = s.us();
    uint16_t const stringOffset = s.us();

    names.clear();
    langTags.clear();
    // Reserve no more than the table can hold; a count beyond it still reads, from the stream.
    names.reserve(std::min<std::size_t>(count, length / 12));
    for (uint16_t i = 0; i < count; ++i) {
        NameRecord r;
        uint16_t const platform = s.us();
        r.platformID = platform > 4 ? 4 : platform;
        r.encodingID = s.us();
        r.languageID = s.us();
        r.nameID = s.us();
        r.length = s.us();
        r.offset = s.us();
        names.push_back(std::move(r));
    }
    if (format == 1) {
        // The language-tag headers directly follow the name records, so they have to be read
        // before seeking to the strings.
        uint16_t const tagCount = s.us();
        for (uint16_t i = 0; i < tagCount; ++i) {
            LangTagRecord r;
            r.length = s.us();
            r.offset = s.us();
            langTags.push_back(std::move(r));
        }
    }

    // The last record read may have run into the end of the input, which the stream fills with zeros.
    if (!s.in->good())
        throw Exception(2);
    uint16_t const storageSize = static_cast<uint16_t>(length - stringOffset);
    // The extra byte keeps the buffer non-empty even when there is no string storage.
    std::vector<uint8_t> storage(std::size_t(storageSize) + 1, 0);
    if (static_cast<uint16_t>(length) != stringOffset) {
        s.seekg(offset + stringOffset, std::ios::beg);
        s.read(reinterpret_cast<char*>(storage.data()), storageSize);
    }

    for (auto& r : names) {
        // The sum is formed in 32 bits: offset 65000 with length 1000 gives 66000 and cannot wrap
        // to a small value that would pass the test.
        if (uint32_t(r.offset) + r.length > storageSize)
            break; // this record and the ones after it keep empty texts
        r.load(storage.data() + r.offset);
    }
    for (std::size_t i = 0; i < langTags.size(); ++i) {
        LangTagRecord& r = langTags[i];
        // Name records refer to tags by this number: a languageID of 0x8002 means the third tag,
        // langTags[2].
        r.languageID = static_cast<uint16_t>(0x8000 + i);
        if (uint32_t(r.offset) + r.length > storageSize)
            continue; // a tag outside the storage stays empty
        r.data.assign(storage.begin() + r.offset, storage.begin() + r.offset + r.length);
        r.text = getUtf8String(r.data.data(), r.length, true);
    }
    state = StateLoaded;
}

void tName::put(Stream* out) {
    Stream& s = *output(out);
    // Sorting reorders the member itself, so pointers obtained from getName may refer to a
    // different record afterwards.
    std::sort(names.begin(), names.end());
    std::sort(langTags.begin(), langTags.end());

    // Encode everything first: the 16-bit offsets and lengths must be able to address every string,
    // and a table that cannot be written must fail before any of it is.
    uint64_t total = 0;
    for (auto& r : names) {
        r.fill();
        // Only the start of a string has to fit in 16 bits. With total at 65000, a 600-byte string
        // is still accepted, but the next record, even an empty one, would start at 65600 and
        // throws.
        if (total > 0xFFFF || r.data.size() > 0xFFFF)
            throw Exception(6);
        r.offset = static_cast<uint16_t>(total);
        r.length = static_cast<uint16_t>(r.data.size());
        total += r.data.size();
    }
    for (auto& r : langTags) {
        // Encoded directly rather than through fill, which would keep the byte-swapped data that
        // get leaves in a tag.
        getUtf16Data(r.data, r.text, true);
        if (total > 0xFFFF || r.data.size() > 0xFFFF)
            throw Exception(6);
        r.offset = static_cast<uint16_t>(total);
        r.length = static_cast<uint16_t>(r.data.size());
        total += r.data.size();
    }
    // The header takes 6 bytes and each record 12; tags add a 2-byte count and 4 bytes each. Three
    // names and one tag give 6 + 36 + 2 + 4 = 48.
    uint64_t stringOffset = 6 + 12 * uint64_t(names.size());
    if (!langTags.empty())
        stringOffset += 2 + 4 * uint64_t(langTags.size());
    // The offset is the tightest limit: without tags, 5460 names give 65526 and fit, while 5461
    // give 65538 and throw.
    if (names.size() > 0xFFFF || langTags.size() > 0xFFFF || stringOffset > 0xFFFF)
        throw Exception(6);

    s.us(static_cast<uint16_t>(langTags.empty() ? 0 : 1));
    s.us(static_cast<uint16_t>(names.size()));
    s.us(static_cast<uint16_t>(stringOffset));
    for (auto const& r : names) {
        s.us(static_cast<uint16_t>(r.platformID));
        s.us(r.encodingID);
        s.us(r.languageID);
        s.us(r.nameID);
        s.us(r.length);
        s.us(r.offset);
    }
    if (!langTags.empty()) {
        s.us(static_cast<uint16_t>(langTags.size()));
        for (auto const& r : langTags) {
            s.us(r.length);
            s.us(r.offset);
        }
    }
    // The strings must follow in the order in which the offsets were assigned above: all names,
    // then all tags.
    for (auto const& r : names)
        if (!r.data.empty())
            s.write(reinterpret_cast<char const*>(r.data.data()), r.data.size());
    for (auto const& r : langTags)
        if (!r.data.empty())
            s.write(reinterpret_cast<char const*>(r.data.data()), r.data.size());
    state = StateWritten;
}

// ---- lookups ----

NameRecord* tName::getName(int platformID, int encodingID, int languageID, uint16_t nameID) {
    // The result points into names, so adding a record can invalidate it.
    for (auto& r : names) {
        if (r.nameID != nameID)
            continue;
        if (platformID >= 0 && r.platformID != platformID)
            continue;
        if (encodingID >= 0 && r.encodingID != encodingID)
            continue;
        if (languageID >= 0 && r.languageID != languageID)
            continue;
        return &r;
    }
    return nullptr;
}

std::string tName::getEnglishName(uint16_t nameID, bool preferMac, bool windowsFallback, bool macFallback) {
    struct Try {
        int platform, encoding, language;
    };
    // The steps run from specific to general. With preferMac and only macFallback set, they are
    // Macintosh Roman English, Macintosh Roman in any language, then any Macintosh record.
    std::vector<Try> steps;
    steps.push_back(preferMac ? Try{1, 0, 0} : Try{3, 1, 0x409});
    if (windowsFallback)
        steps.insert(steps.end(), {{3, 1, 0x409}, {3, 0, 0x409}, {3, 1, -1}, {3, 0, -1}});
    if (macFallback)
        steps.insert(steps.end(), {{1, 0, -1}, {1, -1, -1}});
    // The first record found ends the search even if its text is empty, unlike in getNameLong.
    for (Try const& t : steps)
        if (NameRecord* r = getName(t.platform, t.encoding, t.language, nameID))
            return r->text;
    return {};
}

uint32_t tName::getNameID(std::string const& utf8, bool fontSpecificOnly) const {
    for (auto const& r : names) {
        // IDs below 256 are reserved for predefined names; font-specific ones start at 256.
        if (fontSpecificOnly && r.nameID < 256)
            continue;
        if (r.text == utf8)
            return r.nameID;
    }
    // Name IDs have 16 bits, so this value cannot be mistaken for a real one.
    return 0xFFFFFFFFu;
}

std::string tName::getNameShort(std::string criteria) {
    std::size_t const d1 = criteria.find('.');
    // Criteria without a dot match nothing, even if they are a valid name ID.
    if (d1 == std::string::npos)
        return {};
    long const nameID = number(criteria.substr(0, d1));
    int platform = -1, encoding = -1, language = -1;
    std::size_t const d2 = criteria.find('.', d1 + 1);
    if (d2 != std::string::npos) {
        platform = static_cast<int>(number(criteria.substr(d1 + 1, d2 - d1 - 1)));
        std::size_t const d3 = criteria.find('.', d2 + 1);
        if (d3 != std::string::npos) {
            std::string const enc = criteria.substr(d2 + 1, d3 - d2 - 1);
            std::string const lang = criteria.substr(d3 + 1);
            // The asterisk is recognised only here, for encoding and language, and only without
            // blanks around it; number would read it as 0.
            encoding = enc == "*" ? -1 : static_cast<int>(number(enc));
            language = lang == "*" ? -1 : static_cast<int>(number(lang));
        }
    }
    for (auto const& r : names) {
        if (long(r.nameID) != nameID)
            continue;
        if (platform >= 0 && r.platformID != platform)
            continue;
        if (encoding >= 0 && r.encodingID != encoding)
            continue;
        if (language >= 0 && r.languageID != language)
            continue;
        return r.text;
    }
    return {};
}

// Tries comma-separated criteria from left to right and returns the first text that is not empty.
// A record with an empty text therefore does not stop the search.
std::string tName::getNameLong(std::string criteriaList) {
    std::size_t start = 0;
    while (true) {
        std::size_t const comma = criteriaList.find(',', start);
        std::string const piece = criteriaList.substr(start, comma == std::string::npos ? std::string::npos
                                                                                         : comma - start);
        std::string found = getNameShort(piece);
        if (!found.empty())
            return found;
        if (comma == std::string::npos)
            return {};
        start = comma + 1;
    }
}

// ---- adding ----

void tName::addName(uint16_t nameID, int32_t platformID, uint16_t encodingID, uint16_t languageID,
                    std::string const& utf8) {
    // An empty text neither adds a record nor clears an existing one.
    if (utf8.empty())
        return;
    for (auto& r : names) {
        // The first record with the same IDs is overwritten, so repeated calls do not pile up
        // duplicates.
        if (r.encodingID == encodingID && r.languageID == languageID && r.nameID == nameID &&
            (platformID < 0 || r.platformID == platformID)) {
            r.text = utf8;
            return;
        }
    }
    names.emplace_back(platformID, encodingID, languageID, nameID, utf8);
}

void tName::addName(uint16_t nameID, std::string const& utf8, bool symbol, bool mac, bool windows) {
    if (mac)
        addName(nameID, 1, 0, 0, utf8);
    // Windows records use encoding 0 for symbol fonts and 1 for Unicode, with language 0x409, US
    // English.
    if (windows)
        addName(nameID, 3, symbol ? 0 : 1, 0x409, utf8);
}

// Appends without looking for a record with the same IDs, unlike the overloads above.
void tName::addName(NameTableRecordData const& record) { names.emplace_back(record); }

} // namespace ot
