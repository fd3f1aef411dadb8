// Font-wide packed records of the font-information section, reading side.
#include "tessaron/ykb/ImportYkb.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Package.h"
#include "tessaron/core/Style.h"
#include "tessaron/support/FileSystem.h"
#include "tessaron/ykb/Records.h"

namespace ykb {

// Decodes the font-wide packed records: unpackFontRecord picks a decoder by tag, and the decoders
// write into the shared font_ and style_. Results of the switch cases go back to the caller, while
// a failure among the zone and stem records is logged and the import goes on. Record order matters
// there: zone programs refer to zones that an earlier record added, and unpackStems4 fills stem
// lists sized by earlier stem records. A tag with no decoder is accepted without reading its data.
bool ImportYkb::unpackFontRecord(uint16_t tag, PackedIn& pa)
{
    switch (tag) {
    case Maxp: return unpackMaxp(pa);
    case Vdmx: return unpackVdmx(pa);
    case Cmaps: return unpackCmaps(pa);
    case PCLT: return unpackPCLT(pa);
    case FontNames: return unpackFontNames(pa);
    case IntList1068: {
        // The integers are read and dropped, and the result is true even when the data runs out.
        // The past() test stops a broken count from looping on after the end.
        int const n = pa.integer();
        for (int i = 0; i < n && !pa.past(); ++i) pa.integer();
        return true;
    }
    default: break;
    }
    // These decoders share one signature, so a table of member pointers can pair each with its
    // message.
    struct Logged {
        uint16_t tag;
        bool (ImportYkb::*decode)(PackedIn&, ts::FontHinting&);
        char const* message;
    } const logged[] = {
        {Zones, &ImportYkb::unpackZones, "Zones parsing error in YKB"},
        {ZonePrograms, &ImportYkb::unpackZonePrograms, "Zones delta parsing error in YKB"},
        {StemDeltas1, &ImportYkb::unpackStems, "Stems delta 1 parsing error in YKB"},
        {StemDeltas2, &ImportYkb::unpackStems2, "Stems delta 2 parsing error in YKB"},
        {StemValues, &ImportYkb::unpackStems3, "Stems value and name parsing error in YKB"},
        {StemDeltas3, &ImportYkb::unpackStems4, "Stems delta 3 parsing error in YKB"},
    };
    for (Logged const& l : logged) {
        if (l.tag != tag) continue;
        if (!(this->*l.decode)(pa, font_->hinting)) {
            ts::eLog << l.message << std::endl;
        } else if (tag == Zones || tag == ZonePrograms) {
            // The list is replaced, not extended. Programs are stored inside the zones, so both
            // tags need the copy; after a failed decode the masters keep what they had.
            for (ts::Font::Hinting& h : font_->masterHintings) h.zones = font_->hinting.zones;
        }
    }
    return true;
}

} // namespace ykb

#include "tessaron/ykb/FontRecordLayout.h"

#include <cstdio>

namespace ykb {

namespace {

// Fills from the end backwards, so the most significant byte comes first: 0x1234 in two bytes
// gives 0x12, 0x34. Higher bits are dropped, which keeps a negative 16-bit value in two's
// complement form.
void putBE(unsigned char* p, uint32_t v, int bytes)
{
    for (int i = bytes - 1; i >= 0; --i) {
        p[i] = static_cast<unsigned char>(v);
        v >>= 8;
    }
}

} // namespace

// The record is a run of key bytes, each followed by its value, up to key 50 or the end of the
// data. The creation date spans two keys and is put together after the loop.
bool ImportYkb::unpackMaxp(PackedIn& pa)
{
    ts::Font::Hinting& h = font_->hinting;
    ts::Style::Metrics& m = style_->metrics;
    ts::Style::Flags& flags = style_->flags;
    uint32_t createdLow = 0;
    uint32_t createdHigh = 0;
    bool created = false;
    // Indexed by key - 65, so the order is part of the format: 65 is subscript_x_size and 74 is
    // strikeout_position.
    static char const* const dictKeys[] = {"subscript_x_size",   "subscript_y_size",     "subscript_x_offset",
                                           "subscript_y_offset", "superscript_x_size",   "superscript_y_size",
                                           "superscript_x_offset", "superscript_y_offset", "strikeout_size",
                                           "strikeout_position"};
    while (!pa.atEnd()) {
        int const key = pa.byte();
        if (key == 50) break;
        if (key >= 51 && key <= 56) {
            uint16_t const v = uint16_t(pa.integer());
            // Same order as keys 51 to 56; key 53 gives index 2, maxStorage.
            unsigned short* fields[] = {&h.maxp.maxZones,        &h.maxp.maxTwilightPoints,  &h.maxp.maxStorage,
                                        &h.maxp.maxFunctionDefs, &h.maxp.maxInstructionDefs, &h.maxp.maxStackElements};
            *fields[key - 51] = v;
        } else if (key >= 65 && key <= 74) {
            m.dict[dictKeys[key - 65]] = pa.integer();
        } else {
            switch (key) {
            case 57: {
                // Two values share one integer: the low 16 bits are the head flags and bit 16 is
                // the custom hhea switch. 0x10003 gives flags 3 and a switch of 1.
                int const v = pa.integer();
                flags.head.init(uint16_t(v));
                flags.named["hhea_use_custom"] = (v >> 16) & 1;
                break;
            }
            case 58: headUpm_ = pa.integer(); style_->values["head_units_per_em"] = int(headUpm_); break;
            // The value is dropped, but it must be read so that the next byte is a key again.
            case 59: pa.integer(); break;
            case 60: h.dict[kLowestRecPPEM] = pa.integer(); break;
            case 61: h.dict[kFontDirectionHint] = pa.integer(); break;
            case 62: {
                int const v = pa.integer();
                // 400 counts as "not set" on both sides, so a weight the model already has wins:
                // 700 replaces 400 but not 300. Width below works the same way with 5.
                if (v != 400 && m.weight == 400) m.weight = v;
                break;
            }
            case 63: {
                int const v = pa.integer();
                if (v != 5 && m.width == 5) m.width = v;
                break;
            }
            case 64: {
                int const v = pa.integer();
                flags.embedding.noSubsetting = v & 0x100;
                flags.embedding.bitmapOnly = v & 0x200;
                // The lowest of the tested bits decides: 0x0C gives level 2, because 4 is tested
                // before 8. A low byte with none of these bits, such as 1, leaves the level as it
                // was.
                if ((v & 255) == 0)
                    flags.embedding.level = 0;
                else if (v & 2)
                    flags.embedding.level = 1;
                else if (v & 4)
                    flags.embedding.level = 2;
                else if (v & 8)
                    flags.embedding.level = 3;
                break;
            }
            case 75: style_->values["ibm_family_class"] = pa.integer(); break;
            case 76: {
                unsigned char b[10] = {};
                pa.block(b, 10);
                // The ten bytes are consumed either way, but a panose that is already present is
                // kept.
                if (style_->names.dict["panose"].empty()) {
                    char text[64];
                    std::snprintf(text, sizeof text, "%hu %hu %hu %hu %hu %hu %hu %hu %hu %hu", (unsigned short)b[0],
                                  (unsigned short)b[1], (unsigned short)b[2], (unsigned short)b[3],
                                  (unsigned short)b[4], (unsigned short)b[5], (unsigned short)b[6],
                                  (unsigned short)b[7], (unsigned short)b[8], (unsigned short)b[9]);
                    style_->names.dict["panose"] = text;
                }
                break;
            }
            case 77: m.ascender = pa.integer(); break;
            case 78: m.descender = pa.integer(); break;
            case 79: typoLineGap_ = pa.integer(); break;
            case 80: {
                int const v = pa.integer() & 0xFFFF;
                if (v == 0) break;
                // Bit 64 overrides the other two and clears both styles. Without it bits are only
                // switched on: 33 sets italic and bold, while 32 leaves italic unchanged.
                if (v & 64) {
                    flags.bold = flags.italic = false;
                } else {
                    if (v & 1) flags.italic = true;
                    if (v & 32) flags.bold = true;
                }
                break;
            }
            case 81: m.safeTop = pa.integer(); break;
            case 82: m.safeBottom = pa.integer(); break;
            case 86: createdLow = uint32_t(pa.integer()); created = true; break;
            case 87: createdHigh = uint32_t(pa.integer()); created = true; break;
            case 92: m.dict["average_width"] = pa.integer(); break;
            case 83:
            case 88: {
                int const n = pa.integer();
                // Each entry takes one byte, so a count beyond the remaining bytes is refused
                // before memory is allocated for it.
                if (n < 0 || n > pa.room()) return false;
                h.hdmx.assign(size_t(n), 0);
                for (unsigned short& v : h.hdmx) v = pa.byte();
                break;
            }
            case 84: {
                uint32_t const a = uint32_t(pa.integer());
                uint32_t const b = uint32_t(pa.integer());
                // The first word fills entries 0 to 31 and the second 32 to 63, lowest bit first:
                // a = 5 sets entries 0 and 2.
                style_->coding.codepageRanges.assign(64, false);
                for (unsigned k = 0; k < 32; ++k) {
                    style_->coding.codepageRanges[k] = (a >> k) & 1;
                    style_->coding.codepageRanges[32 + k] = (b >> k) & 1;
                }
                break;
            }
            // The length of an unknown key's value cannot be known, so decoding ends here with the
            // fields read so far, and the date step below is skipped.
            default: return !pa.past();
            }
        }
        if (pa.past()) return false;
    }
    if (created) {
        // The halves may arrive in either order, and a half that is absent counts as zero. They
        // are held as uint32_t so that a low half with its top bit set does not spread into the
        // high one.
        int64_t const seconds = int64_t((uint64_t(createdHigh) << 32) | createdLow) - kMacEpochOffset;
        std::time_t const t = std::time_t(seconds);
        std::tm local{};
        if (localtime_r(&t, &local)) {
            int year = 0;
            // A date in 1969 or earlier gives way to the style's year, if that is after 1900;
            // month, day and time stay. tm_year counts from 1900, so 1998 is stored as 98.
            if (style_->findValue("year", year) && year > 1900 && local.tm_year + 1900 <= 1969)
                local.tm_year = year - 1900;
            font_->created = local;
        }
    }
    return !pa.past();
}

bool ImportYkb::unpackVdmx(PackedIn& pa)
{
    int const n = pa.integer();
    // A record has three integers of at least one byte, so n = 4 needs 12 bytes; the product is
    // 64-bit to avoid overflow. A negative count passes as an empty record and leaves the table
    // alone.
    if (n < 0 || int64_t(n) * 3 > pa.room()) return n <= 0 && !pa.past();
    font_->hinting.vdmx.resize(size_t(n));
    for (ts::VdmxRecord& r : font_->hinting.vdmx) {
        r.yPelHeight = uint16_t(pa.integer());
        r.yMax = int16_t(pa.integer());
        r.yMin = int16_t(pa.integer());
    }
    return !pa.past();
}

bool ImportYkb::unpackCmaps(PackedIn& pa)
{
    // Entries are appended to the style's list, and the unused integers and the page name are read
    // just to reach the next entry.
    int const n = pa.integer();
    for (int i = 0; i < n && !pa.past(); ++i) {
        ts::CmapRecord r;
        pa.integer(); // name id: the model keeps none
        r.platformID = pa.integer();
        r.encodingID = pa.integer();
        r.format = pa.integer();
        pa.integer(); // type
        pa.string();  // page name
        r.language = 0;
        style_->coding.cmaps.push_back(r);
    }
    return !pa.past();
}

bool ImportYkb::unpackZones(PackedIn& pa, ts::FontHinting& hinting)
{
    // Top zones come first in the data, then the others, each group with its own count.
    // unpackZonePrograms numbers them the other way round.
    for (bool top : {true, false}) {
        int const n = pa.integer();
        for (int i = 0; i < n && !pa.past(); ++i) {
            ts::Zone z;
            z.position = pa.integer();
            z.width = pa.integer();
            z.name = pa.string();
            z.top = top;
            hinting.zones.push_back(z);
        }
    }
    return !pa.past();
}

bool ImportYkb::unpackZonePrograms(PackedIn& pa, ts::FontHinting& hinting)
{
    // Zone numbers in this record count the non-top zones first. With two top and three other
    // zones, 0 to 2 are the others and 3 is the first top zone. The pointers hold because the zone
    // list does not change size here.
    std::vector<ts::Zone*> order;
    for (bool top : {false, true})
        for (ts::Zone& z : hinting.zones)
            if (z.top == top) order.push_back(&z);
    int const n = pa.integer();
    for (int i = 0; i < n && !pa.past(); ++i) {
        int const zone = pa.integer();
        int const ppem = pa.integer();
        int const value = pa.integer();
        // Tested after the whole entry is read, so an unknown zone costs one entry and not the
        // position in the data.
        if (zone < 0 || size_t(zone) >= order.size()) continue;
        order[size_t(zone)]->program[uint16_t(ppem)] = int16_t(value);
    }
    return !pa.past();
}

namespace {

// Stem records hold a count for the horizontal stems, their values, then the same for the
// vertical ones; a negative count ends the record.
template <class Each>
bool readStemGroups(PackedIn& pa, ts::FontHinting& hinting, bool resize, Each each)
{
    for (std::vector<ts::Stem>* stems : {&hinting.stemsH, &hinting.stemsV}) {
        int const n = pa.integer();
        if (n < 0) return true;
        if (n > pa.room()) return false;
        // Stems that survive the resize keep their fields, so successive stem records build up the
        // same stems.
        if (resize) stems->resize(size_t(n));
        for (int i = 0; i < n && !pa.past(); ++i) {
            // Takes the values of entries beyond the list, so that they are still consumed.
            ts::Stem scratch;
            each(size_t(i) < stems->size() ? (*stems)[size_t(i)] : scratch);
        }
    }
    return !pa.past();
}

void setProgram(ts::Stem& s, unsigned pixels, int ppem)
{
    // Zero means no entry: the key is left out, or keeps the value an earlier record gave it.
    if (ppem != 0) s.program[uint16_t(pixels)] = int16_t(ppem);
}

} // namespace

bool ImportYkb::unpackStems(PackedIn& pa, ts::FontHinting& hinting)
{
    return readStemGroups(pa, hinting, true, [&](ts::Stem& s) {
        for (unsigned k : {2u, 3u}) setProgram(s, k, pa.integer());
    });
}

bool ImportYkb::unpackStems2(PackedIn& pa, ts::FontHinting& hinting)
{
    return readStemGroups(pa, hinting, true, [&](ts::Stem& s) {
        // Keys 2 and 3 are also set by unpackStems; a non-zero value here replaces that one.
        for (unsigned k : {2u, 3u, 4u, 5u}) setProgram(s, k, pa.integer());
    });
}

bool ImportYkb::unpackStems3(PackedIn& pa, ts::FontHinting& hinting)
{
    return readStemGroups(pa, hinting, true, [&](ts::Stem& s) {
        s.value = pa.integer();
        int const length = pa.byte();
        // The length is one byte, so at most 255. The full field is consumed and the name is cut
        // at its first zero byte, if it has one.
        std::string name(size_t(length), '\0');
        pa.block(reinterpret_cast<unsigned char*>(&name[0]), length);
        s.name = name.substr(0, name.find('\0'));
        setProgram(s, 6, pa.integer());
    });
}

bool ImportYkb::unpackStems4(PackedIn& pa, ts::FontHinting& hinting)
{
    // This record has no counts of its own: it holds one integer per known stem, horizontal ones
    // first. With two horizontal and one vertical stem it reads three.
    for (std::vector<ts::Stem>* stems : {&hinting.stemsH, &hinting.stemsV})
        for (ts::Stem& s : *stems) setProgram(s, 1, pa.integer());
    return !pa.past();
}

bool ImportYkb::unpackFontNames(PackedIn& pa)
{
    // Nothing is stored; the nested counts are followed just to find out whether the record is
    // complete.
    int const n = pa.integer();
    for (int i = 0; i < n && !pa.past(); ++i) {
        for (int k = 0; k < 4; ++k) pa.integer();
        int const c = pa.integer();
        for (int k = 0; k < c && !pa.past(); ++k) pa.integer();
    }
    return !pa.past();
}

bool ImportYkb::unpackPCLT(PackedIn& pa)
{
    unsigned char* d = style_->pclt.data;
    putBE(d + kPcltFields, uint32_t(pa.integer()), 4);
    // Six two-byte fields follow the four-byte one, so the last, i = 5, starts at kPcltFields +
    // 14.
    for (int i = 0; i < 6; ++i) putBE(d + kPcltFields + 4 + 2 * i, uint32_t(pa.integer()), 2);
    pa.block(d + kPcltTypeface, 16);
    pa.block(d + kPcltComplement, 8);
    pa.block(d + kPcltFileName, 6);
    for (int i = 0; i < 3; ++i) d[kPcltStroke + i] = pa.byte();
    // The fields are written even when the data runs short; this byte is 0 for a complete record
    // and 1 otherwise.
    d[0] = pa.past() ? 1 : 0;
    return !pa.past();
}

} // namespace ykb
