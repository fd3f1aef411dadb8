// Reading of CFF and CFF2 tables into the record, the hinting records and the glyphs.
#include <algorithm>
#include <cstdio>
#include <istream>

#include "tessaron/sfnt/Cff.h"
#include "tessaron/sfnt/CffDict.h"
#include "tessaron/sfnt/CffHinting.h"
#include "tessaron/sfnt/CffImpl.h"
#include "tessaron/sfnt/CffModel.h"
#include "tessaron/sfnt/CffStandardStrings.h"
#include "tessaron/sfnt/CffT2.h"
#include "tessaron/sfnt/Exception.h"
#include "tessaron/sfnt/FontFile.h"
#include "tessaron/sfnt/Stream.h"
#include "tessaron/sfnt/Table.h"

namespace ot {

namespace {

// A stack value of master m (the plain value without masters).
double val(CffStack const& st, int i, int m) { return st._r(i, m); }

// Reads the top operand without popping it, so that it can be asked for once per master; the
// caller drops it afterwards.
double lastOperand(CffStack const& st, int m)
{
    if (st.depth <= 0) throw Exception(40);
    return st._r(st.depth - 1, m);
}

// Turns the string number on the stack into text. The String INDEX must already be loaded, which
// is why get reads it before the Top DICT.
std::string topString(CffImpl const& impl, CffStack& st)
{
    int sid;
    st.pop(sid);
    return impl.getString(static_cast<unsigned>(sid));
}

// Reads `size` bytes at `start + offset`. A block that would run past the table (of `length`
// bytes, 0 when unknown) is refused before anything is allocated for it; without a known length
// the block is read in bounded pieces so that a hostile size cannot allocate gigabytes.
void readBytes(Stream* in, uint32_t start, uint32_t offset, uint32_t size, uint32_t length,
               std::vector<unsigned char>& out)
{
    // Comparing with length - offset avoids a sum that could wrap: offset 100 plus size 4294967280
    // would come out as 84 in 32 bits.
    if (length != 0 && (offset > length || size > length - offset)) throw Exception(2);
    in->seekg(start + offset);
    out.clear();
    constexpr uint32_t kPiece = 1u << 16;
    uint32_t done = 0;
    while (done < size) {
        // A block of 150000 bytes is read as 65536, 65536 and 18928.
        uint32_t n = std::min(kPiece, size - done);
        out.resize(static_cast<size_t>(done) + n);
        in->read(reinterpret_cast<char*>(out.data()) + done, n);
        if (!in->in || in->in->fail()) throw Exception(2);
        done += n;
    }
}

}  // namespace

CffImpl::CffImpl(tCff* t, FontFile* f) : file(f), table(t) {}

// Fills in the Font DICT number of each glyph. The caller sizes fd to the glyph count and sets it
// to 0, which is what glyphs outside the ranges keep.
void CffImpl::readFdSelect(Stream* in, uint32_t start, uint32_t offset, uint32_t length, std::vector<uint16_t>& fd)
{
    // Counts from the start of the structure and in 64 bits, so a huge range count cannot wrap the
    // product below.
    auto need = [&](uint64_t bytes) {
        if (length != 0 && (offset > length || bytes > length - offset)) throw Exception(2);
    };
    size_t const n = fd.size();
    need(1);
    in->seekg(start + offset);
    unsigned const format = in->b();
    if (format == 0) {
        need(1 + uint64_t(n));
        for (auto& f : fd) f = in->b();
        return;
    }
    if (format != 3 && format != 4) throw Exception(2);
    bool const wide = format == 4;
    uint32_t const nRanges = wide ? in->ul() : in->us();
    unsigned const recordSize = wide ? 6 : 3;
    // Format byte, range count, records and sentinel: 5 ranges take 1 + 2 + 15 + 2 = 20 bytes in
    // format 3 and 1 + 4 + 30 + 4 = 39 in format 4. Checked before any range is stored.
    need(1 + (wide ? 4 : 2) + uint64_t(nRanges) * recordSize + (wide ? 4 : 2));
    std::vector<std::pair<uint32_t, uint16_t>> ranges;
    for (uint32_t r = 0; r < nRanges; ++r) {
        uint32_t const first = wide ? in->ul() : in->us();
        uint16_t const dict = wide ? in->us() : in->b();
        ranges.push_back({first, dict});
    }
    uint32_t const sentinel = wide ? in->ul() : in->us();
    for (size_t r = 0; r < ranges.size(); ++r) {
        // A range ends where the next begins, the last one at the sentinel. Starts 0 and 10 with
        // sentinel 25 cover glyphs 0 to 9 and 10 to 24. Ranges that run backwards cover nothing,
        // and n limits the writes.
        uint32_t const last = r + 1 < ranges.size() ? ranges[r + 1].first : sentinel;
        for (uint32_t g = ranges[r].first; g < last && g < n; ++g) fd[g] = ranges[r].second;
    }
}

std::string CffImpl::getString(unsigned sid) const
{
    // Numbers 0 to 390 are the standard strings of CFF; 391 is entry 0 of the font's own String
    // INDEX.
    if (sid <= 390) return CFF_STD_STRINGS[sid];
    return strings.getString(sid - 391);
}

// Draws each subroutine as if it were a glyph, on a scratch glyph that is released at the end of
// the round, and keeps the resulting shape under base + i. The base lets several INDEXes share one
// map.
void CffImpl::readSubrs(CffIndex const& subrs, CffIndex* globalSubrs, CffIndex* localSubrs, int base)
{
    for (unsigned i = 0; i < subrs.count(); ++i) {
        ts::Glyph* glyph = cffmodel::newGlyph();
        try {
            CffDict cursor;
            cursor.assign(subrs, i, maxStack);
            CffT2 t2(&cursor, glyph, globalSubrs, localSubrs, isCFF2);
            if (!t2.go()) throw Exception(45);
            // A subroutine ends with return, not endchar: what it drew is complete all the same.
            t2.closePath();
        } catch (Exception const& e) {
            // One bad subroutine is reported and does not stop the others; what it had drawn so
            // far may still be kept below.
            e.say();
        }
        ts::TessaronData* data = glyph->tsData();
        ts::Layer* layer = data ? data->activeLayer() : nullptr;
        // The first shape is enough, since moveContourToLayer puts all contours there.
        if (layer && !layer->shapes.empty()) table->subrShapes[base + static_cast<int>(i)] = layer->shapes.front();
        cffmodel::release(glyph);
    }
}

// setupMasters sizes these records, so the number means something once the Private DICTs have been
// read.
int CffImpl::masterCount() const { return hasVariations ? static_cast<int>(table->masterHinting.size()) : 0; }

// Takes the dictionary from entry 0 of the Top DICT INDEX for CFF, or from the raw bytes after the
// header for CFF2. Offsets are just noted here; get follows them later. Two-byte operators arrive
// as 1000 plus their second byte, so 1007 is 12 7.
void CffImpl::readTopDict(Stream*, uint32_t, std::vector<unsigned char> const& topBytes, CffIndex const* topIndex)
{
    CffDict top;
    if (topIndex)
        top.assign(*topIndex, 0, maxStack);
    else
        top.assign(topBytes.data(), static_cast<uint32_t>(topBytes.size()), maxStack);
    CffStack& st = top.stack;
    for (;;) {
        int op = top.code();
        if (op == -1) break;
        switch (op) {
        case 0: table->names.dict["version"] = topString(*this, st); break;
        case 1: table->names.dict["trademark"] = topString(*this, st); break;
        case 1000: table->names.dict["copyright"] = topString(*this, st); break;
        case 2: table->names.ffn = topString(*this, st); break;
        case 3:
            table->names.tfn = topString(*this, st);
            table->names.sgn = table->names.tfn;
            break;
        case 4: table->names.weight = topString(*this, st); break;
        // The bounding box is checked for its four operands and otherwise not used.
        case 5:
            if (st.depth < 4) throw Exception(40);
            break;
        case 13: {
            int v;
            st.pop(v);
            table->values["postscriptUniqueID"] = v;
            break;
        }
        case 14:
            table->xuid.clear();
            for (int i = 0; i < st.depth; ++i) table->xuid.push_back(st._l(static_cast<unsigned>(i)));
            break;
        // pop is given an int, so the unsigned offset members are filled through an int reference.
        case 15: st.pop(reinterpret_cast<int&>(charsetOffset)); break;
        case 16: st.pop(reinterpret_cast<int&>(encodingOffset)); break;
        case 17: st.pop(reinterpret_cast<int&>(charStringsOffset)); break;
        case 18: {
            int off, size;
            // The file writes size, then offset, so the offset lies on top: operands 40 1200 mean
            // 40 bytes at 1200.
            st.pop(off);
            st.pop(size);
            topPrivate.size = static_cast<uint32_t>(size);
            topPrivate.offset = static_cast<uint32_t>(off);
            hasTopPrivate = true;
            break;
        }
        case 24: st.pop(reinterpret_cast<int&>(vstoreOffset)); break;
        case 1001: {
            int v;
            st.pop(v);
            table->flags.monospaced = v != 0;
            break;
        }
        case 1002: st.pop(table->metrics.italicAngle); break;
        case 1003: st.pop(table->metrics.underlinePosition); break;
        case 1004: st.pop(table->metrics.underlineThickness); break;
        // Keeps the slant alone, as the ratio c / d, so the em scale cancels out: 0.0002 over
        // 0.001 gives 0.2. get applies it to the outlines.
        case 1007:
            if (st.depth >= 6) {
                double c = st.r(4), d = st.r(3);
                if (d != 0) table->metrics.matrix.yxScale = c / d;
            }
            break;
        case 1021:
        // The string is read and dropped.
        case 1038: topString(*this, st); break;
        case 1023:
        case 1024:
        case 1026: throw Exception(42);
        case 1030:
            // Marks the font as CID-keyed, which makes get build glyph names from CIDs instead of
            // string numbers.
            table->isCID = true;
            if (st.depth < 3) throw Exception(40);
            break;
        case 1031:
        case 1032:
        case 1033:
        case 1034:
        case 1035: {
            int v;
            st.pop(v);
            break;
        }
        case 1036: st.pop(reinterpret_cast<int&>(fdArrayOffset)); break;
        case 1037: st.pop(reinterpret_cast<int&>(fdSelectOffset)); break;
        default: break;
        }
        // Cleared after each operator, so operands that were not used cannot reach the next one.
        st.clear();
    }
}

// Reads one Private DICT into the hinting and into p. Without variations the values go to
// table->hinting, otherwise each operator is evaluated once per master and stored in that master's
// record. Zones and stems of several dictionaries pile up in the same lists and are told apart by
// p.tag.
void CffImpl::readPrivate(Stream* in, uint32_t start, Private& p)
{
    std::vector<unsigned char> bytes;
    readBytes(in, start, p.offset, p.size, table->length, bytes);
    CffDict d;
    d.assign(bytes.data(), static_cast<uint32_t>(bytes.size()), maxStack);
    // Must precede the count of targets, which depends on the records sized here, and the first
    // operator, which may be a blend.
    if (hasVariations) setupMasters(d);
    CffStack& st = d.stack;
    int targets = hasVariations ? static_cast<int>(table->masterHinting.size()) : 1;
    auto target = [&](int m) -> ts::Font::Hinting& {
        return hasVariations ? table->masterHinting[m] : table->hinting;
    };
    // The stack is not cleared at the end of a round as it is in readTopDict: blend leaves its
    // results there for the operator that follows.
    for (;;) {
        int op = d.code();
        if (op == -1) break;
        int n = st.depth;
        switch (op) {
        case 6:
        case 8:
            for (int m = 0; m < targets; ++m) {
                auto& h = target(m);
                // Alignment zones are stored as differences, two numbers per zone, and s carries
                // the running sum. Operands -12 12 500 10 give edges -12, 0 and 500, 510.
                auto& list = op == 6 ? h.t1zones : h.familyZones;
                double s = 0;
                for (int j = 0; n >= 2 && j < n / 2; ++j) {
                    double first = val(st, 2 * j, m), second = val(st, 2 * j + 1, m);
                    double lower = s + first, upper = lower + second;
                    s = upper;
                    ts::Zone z;
                    // The first pair counts as the baseline zone if its upper edge is at most 20.
                    // It is a bottom zone positioned at its upper edge, while the others are top
                    // zones positioned at their lower edge.
                    if (j == 0 && upper <= 20) {
                        z.position = upper;
                        z.width = op == 6 ? second : -lower;
                        z.top = false;
                    } else {
                        z.position = lower;
                        z.width = second;
                        z.top = true;
                    }
                    _append_zone(list, z, p.tag);
                }
            }
            st.clear();
            break;
        case 7:
        case 9:
            for (int m = 0; m < targets; ++m) {
                auto& h = target(m);
                // These lists hold bottom zones alone. Operands -250 10 give edges -250 and -240,
                // stored as position -240 with width 10.
                auto& list = op == 7 ? h.t1zones : h.familyZones;
                double s = 0;
                for (int j = 0; j < n / 2; ++j) {
                    double first = val(st, 2 * j, m), second = val(st, 2 * j + 1, m);
                    double lower = s + first, upper = lower + second;
                    s = upper;
                    ts::Zone z;
                    z.position = upper;
                    z.width = second;
                    z.top = false;
                    _append_zone(list, z, p.tag);
                }
            }
            st.clear();
            break;
        case 10:
        case 11:
            // The operand must stay on the stack until all masters have read their value, hence
            // one drop after the loop.
            for (int m = 0; m < targets; ++m) (op == 10 ? target(m).stemH : target(m).stemV) = lastOperand(st, m);
            d.drop(1);
            break;
        case 1009:
            for (int m = 0; m < targets; ++m) target(m).blueScale = lastOperand(st, m);
            d.drop(1);
            break;
        case 1010:
        case 1011:
            for (int m = 0; m < targets; ++m) {
                // The fraction is cut off by the cast to int.
                auto v = static_cast<decltype(target(m).blueShift)>(static_cast<int>(lastOperand(st, m)));
                (op == 1010 ? target(m).blueShift : target(m).blueFuzz) = v;
            }
            d.drop(1);
            break;
        case 1012:
        case 1013:
            for (int m = 0; m < targets; ++m) {
                auto& list = op == 1012 ? target(m).t1stemsH : target(m).t1stemsV;
                double s = 0;
                for (int i = 0; i < n; ++i) {
                    // Stem widths are differences too: 80 10 5 means 80, 90 and 95.
                    s += val(st, i, m);
                    ts::Stem stem;
                    stem.value = s;
                    _append_stem(list, stem, p.tag);
                }
            }
            st.clear();
            break;
        case 1014:
            // This and the threshold go to the common record, not to the masters.
            table->hinting.forceBold = lastOperand(st, 0) != 0;
            d.drop(1);
            break;
        case 1015:
            table->hinting.forceBoldTreshold = lastOperand(st, 0);
            d.drop(1);
            break;
        case 1016:
        case 1017:
        case 1018:
        case 1019: d.drop(1); break;
        case 19: {
            int v;
            st.pop(v);
            // The file counts this offset from the start of the Private DICT. Adding p.offset
            // makes it relative to the table: a dictionary at 2000 with operand 60 has its
            // subroutines at 2060.
            p.subrsOffset = p.offset + static_cast<uint32_t>(v);
            break;
        }
        case 20: st.pop(p.defaultWidthX); break;
        case 21: st.pop(p.nominalWidthX); break;
        case 22: {
            int v;
            st.pop(v);
            // The masters are built from variation data 0, so a switch to other data cannot be
            // followed.
            if (hasVariations) throw Exception(57);
            break;
        }
        case 23: {
            int count;
            st.pop(count);
            st.blend(count);
            break;
        }
        default: st.clear(); break;
        }
    }
}

// Reads the whole table in order of dependence: header and INDEXes, Top DICT, variation store,
// Private DICTs, then the glyph count from the CharStrings INDEX, which sizes the Font DICT
// selection and the charset. The encoding needs the charset for its names. The glyphs come last
// and use all of these. A missing basic structure throws, whereas a broken charstring is reported
// and costs that glyph's outline at most.
void CffImpl::get(Stream* s)
{
    file = table->file;
    Stream* in = s ? s : (file ? file->in : nullptr);
    if (!in) throw Exception(2);
    uint32_t const start = table->offset;
    in->seekg(start);
    table->majorVersion = in->b();
    table->minorVersion = in->b();
    unsigned hdrSize = in->b();
    isCFF2 = table->majorVersion == 2;
    unsigned topDictLength = 0;
    if (isCFF2) {
        hasVariations = false;
        topDictLength = in->us();
        cffmodel::loadCompanions(*this, file);
    } else {
        table->offSize = in->b();
    }
    // The header gives its own size, and loading the companion tables has moved the stream, so the
    // position is set anew.
    in->seekg(start + hdrSize);
    maxStack = isCFF2 ? 514 : 515;

    CffIndex nameIndex, topIndex, globalSubrs;
    std::vector<unsigned char> topBytes;
    if (!isCFF2) {
        nameIndex.get(false, in, true);
        if (nameIndex.empty()) throw Exception(35);
        topIndex.get(false, in, true);
        uint32_t a, l;
        // Only the first font of the set is read, and its dictionary must not be empty.
        if (topIndex.empty() || !topIndex.entry(0, a, l) || l == 0) throw Exception(36);
        strings.get(false, in, true);
        globalSubrs.get(false, in, true);
        readTopDict(in, start, topBytes, &topIndex);
    } else {
        // CFF2 has no Name, Top DICT or String INDEX; its single Top DICT follows the header
        // directly.
        readBytes(in, start, hdrSize, topDictLength, table->length, topBytes);
        readTopDict(in, start, topBytes, nullptr);
        in->seekg(start + hdrSize + topDictLength);
        globalSubrs.get(true, in, true);
        if (hasVariations) {
            if (vstoreOffset == 0) throw Exception(55);
            // The two bytes skipped hold the length of the store. It has to be read before the
            // Private DICTs, whose masters come from its regions.
            vstore.get(in, start + vstoreOffset + 2);
        }
    }

    privates.clear();
    // With a Font DICT array each entry brings its own Private DICT; otherwise the one of the Top
    // DICT, if any, is used.
    if (fdArrayOffset != 0) {
        CffIndex fdArray;
        in->seekg(start + fdArrayOffset);
        fdArray.get(isCFF2, in, true);
        for (unsigned i = 0; i < fdArray.count(); ++i) {
            CffDict fd;
            fd.assign(fdArray, i, maxStack);
            for (;;) {
                int op = fd.code();
                if (op == -1) break;
                if (op == 18) {
                    int off, size;
                    fd.stack.pop(off);
                    fd.stack.pop(size);
                    Private p;
                    p.size = static_cast<uint32_t>(size);
                    p.offset = static_cast<uint32_t>(off);
                    privates.push_back(p);
                }
                fd.stack.clear();
            }
        }
    } else if (hasTopPrivate) {
        privates.push_back(topPrivate);
    }
    // CFF gives the middle of the underline; half the thickness moves it to the upper edge: -100
    // with thickness 50 becomes -75.
    table->metrics.underlinePosition += table->metrics.underlineThickness / 2;
    table->hinting.stemH = 0;
    table->hinting.stemV = 0;
    for (size_t i = 0; i < privates.size(); ++i) {
        Private& p = privates[i];
        // Tags are used with several dictionaries, the second being cff2. The glyphs get the same
        // tag, which ties them to their zones and stems.
        if (privates.size() > 1) p.tag = "cff" + std::to_string(i + 1);
        readPrivate(in, start, p);
    }
    for (auto& p : privates) {
        // Zero means the dictionary named no local subroutines, and the INDEX stays empty.
        if (p.subrsOffset == 0) continue;
        in->seekg(start + p.subrsOffset);
        p.subrs.get(isCFF2, in, true);
    }

    if (charStringsOffset == 0) throw Exception(44);
    CffIndex charStrings;
    in->seekg(start + charStringsOffset);
    // Loads the offsets without the data; the charstrings themselves are read through the window
    // in the glyph loop.
    charStrings.get(isCFF2, in, false);
    unsigned const n = charStrings.count();

    std::vector<uint16_t> fdSelect(n, 0);
    if (fdSelectOffset != 0) readFdSelect(in, start, fdSelectOffset, table->length, fdSelect);
    // Font DICT numbers beyond the last Private DICT fall back to the first one.
    for (auto& fd : fdSelect)
        if (fd >= privates.size()) fd = 0;

    std::vector<uint16_t> charset(n, 0);
    unsigned charsetCount = n;
    // Offsets 0, 1 and 2 stand for the predefined charsets. In a font with 300 glyphs the first of
    // them covers 229, and the rest keep 0.
    if (charsetOffset <= 2) {
        uint16_t const* table0 = charsetOffset == 0 ? CFF_ISOADOBE_CHARSET
                                 : charsetOffset == 1 ? CFF_EXPERT_CHARSET
                                                      : CFF_EXPERT_SUBSET_CHARSET;
        unsigned length = charsetOffset == 0 ? 229 : charsetOffset == 1 ? 166 : 87;
        charsetCount = std::min(n, length);
        for (unsigned g = 0; g < charsetCount; ++g) charset[g] = table0[g];
    } else {
        in->seekg(start + charsetOffset);
        unsigned format = in->b();
        if (format == 0) {
            // Glyph 0 is .notdef and is not stored in the file, so all formats start at glyph 1.
            for (unsigned g = 1; g < n; ++g) charset[g] = in->us();
        } else if (format == 1 || format == 2) {
            unsigned g = 1;
            while (g < n) {
                unsigned first = in->us();
                unsigned left = format == 1 ? in->b() : in->us();
                // left counts the glyphs after the first: first 34 with left 3 gives 34 to 37.
                // Checking n keeps a long last range inside the vector.
                for (unsigned k = 0; k <= left && g < n; ++k) charset[g++] = static_cast<uint16_t>(first + k);
            }
        }
        if (n > 0) charset[0] = 0;
    }

    // Offsets 0 and 1 stand for the predefined encodings, for which nothing is stored.
    if (encodingOffset > 1) {
        in->seekg(start + encodingOffset);
        unsigned format = in->b();
        unsigned count = in->b();
        table->encoding.clear();
        if ((format & 1) == 0) {
            for (unsigned i = 0; i < count; ++i) {
                unsigned code = in->b();
                unsigned g = i + 1;
                if (g < n) table->encoding[code] = getString(charset[g]);
            }
        } else {
            unsigned g = 1;
            for (unsigned r = 0; r < count; ++r) {
                unsigned first = in->b();
                unsigned left = in->b();
                // g runs on across the ranges, also past glyphs that are not stored. A first range
                // with first 65 and left 2 maps codes 65, 66 and 67 to glyphs 1, 2 and 3.
                for (unsigned k = 0; k <= left; ++k, ++g) {
                    if (g < n && g <= 256) table->encoding[first + k] = getString(charset[g]);
                }
            }
        }
        // The high bit announces extra codes for glyphs that already have one, given by string
        // number.
        if (format & 0x80) {
            unsigned sups = in->b();
            for (unsigned i = 0; i < sups; ++i) {
                unsigned code = in->b();
                unsigned sid = in->us();
                if (sid != 0) table->encoding[code] = getString(sid);
            }
        }
    }

    table->glyphs.reserve(n);
    // Has to wait for the hinting of all Private DICTs and to come before the first glyph, whose
    // layers take the names.
    if (hasVariations) masterNamesAndHinting();

    FontFile::Progress progress = file ? file->progress : nullptr;
    if (progress && n > 20000) progress(1, 1);
    int lastPercent = -1;

    // Charstrings follow each other in glyph order: one read fills a window of many of them, so a
    // large font is not read with one system call per glyph.
    constexpr uint32_t kWindow = 1u << 20;
    std::vector<unsigned char> window;
    uint32_t windowStart = 0, windowLength = 0;
    CffDict cursor;
    uint32_t const tableEnd = table->length;
    // dataPos counts from the start of the stream, tableEnd from the start of the table.
    uint64_t const dataInTable = static_cast<uint64_t>(charStrings.dataPos) - start;
    for (unsigned g = 0; g < n; ++g) {
        if (progress) {
            int percent = static_cast<int>(static_cast<uint64_t>(g) * 100 / n);
            // The callback runs when the percentage changes, so 5000 glyphs cause 100 calls and
            // not 5000. A true result stops the reading.
            if (percent != lastPercent) {
                lastPercent = percent;
                if (progress(0, percent)) throw Exception(34);
            }
        }
        Private& p = privates.empty() ? topPrivate : privates[fdSelect[g]];
        ts::Glyph* glyph = cffmodel::newGlyph();
        // The table owns the glyph from the start, so a glyph whose reading throws is not lost.
        table->glyphs.push_back(glyph);
        // A starting value. For CFF2 it gives way to the hmtx width below.
        cffmodel::setOwnWidth(*glyph, std::max(0.0, p.defaultWidthX));
        if (!p.tag.empty()) cffmodel::setTag(*glyph, p.tag, "*");
        std::string name;
        if (!table->isCID) {
            if (!cffmodel::postName(*this, g, name)) name = getString(charset[g]);
        } else if (g == 0) {
            name = ".notdef";
        } else if (g < charsetCount) {
            // CID fonts have no glyph names, so one is made from the CID, or from the glyph index
            // where the charset ends early.
            name = "cid" + std::to_string(charset[g]);
        } else {
            name = "_" + std::to_string(g);
        }
        cffmodel::setName(*glyph, name);
        if (isCFF2) cffmodel::setHmtxWidth(*this, *glyph, g);

        uint32_t entryStart = 0, entryLength = 0;
        bool present = charStrings.entry(g, entryStart, entryLength) && entryLength > 0;
        // Summed in 64 bits, so that large offsets cannot wrap and pass the check.
        uint64_t absEnd = static_cast<uint64_t>(charStrings.dataPos) - start + entryStart + entryLength;
        if (present && tableEnd != 0 && absEnd > tableEnd) {
            // A charstring that runs past the end of the table is not read.
            Exception(2).say();
            present = false;
        }
        if (!present) {
            // The glyph stays in the list without an outline, since later glyphs rely on their
            // index.
            cffmodel::emptyOutlineLayers(*this, *glyph);
            continue;
        }
        std::vector<ts::Layer*> layers;
        {
            // The cursor is shared by all glyphs, and a charstring that failed may have left
            // operands behind.
            cursor.stack.depth = 0;
            cursor.stack.init_mm(hasVariations ? masterCount() : 0);
            CffT2 t2(&cursor, glyph, &globalSubrs, &p.subrs, isCFF2);
            t2.nominalWidthX = p.nominalWidthX;
            try {
                // The window is refilled unless it holds the whole entry. With 1048576 bytes from
                // 0, an entry at 1048000 of length 2000 ends at 1050000, so a new window starts at
                // 1048000. An entry longer than the window gets one of its own size.
                if (entryStart < windowStart || uint64_t(entryStart) + entryLength > uint64_t(windowStart) + windowLength) {
                    uint64_t want = std::max(entryLength, kWindow);
                    // The window stops at the table's end, which the check above keeps every entry within.
                    if (tableEnd != 0 && dataInTable + entryStart + want > tableEnd)
                        want = std::max<uint64_t>(entryLength, tableEnd - dataInTable - entryStart);
                    if (window.size() < want) window.resize(want);
                    windowStart = entryStart;
                    // Set to 0 before the read, so that after an exception the next glyph cannot
                    // take old bytes for its own.
                    windowLength = 0;
                    if (!in->in) throw Exception(2);
                    in->seekg(static_cast<uint32_t>(charStrings.dataPos) + entryStart);
                    in->in->read(reinterpret_cast<char*>(window.data()), static_cast<std::streamsize>(want));
                    windowLength = static_cast<uint32_t>(std::max<std::streamsize>(0, in->in->gcount()));
                    // A window cut short by the end of the file is no error as long as it holds the entry.
                    if (in->in->eof() && !in->in->bad()) in->in->clear();
                    if (windowLength < entryLength) throw Exception(2);
                }
                // The cursor points into the window, which stays unchanged until go has finished.
                cursor.assign(window.data() + (entryStart - windowStart), entryLength, maxStack);
                if (!t2.go()) throw Exception(45);
            } catch (Exception const& e) {
                e.say();
            }
            // Takes the master layers over before t2 goes out of scope; they are deleted below,
            // after the glyph has its copies.
            layers.swap(t2.masterLayers());
        }
        // The sum over the regions needs a layer from each master. When some are missing, the
        // glyph's own outline stands in for them.
        if (hasVariations && static_cast<int>(layers.size()) == masterCount() && !layers.empty())
            combineMasterLayers(glyph, g, layers);
        else
            cffmodel::singleOutlineLayers(*this, *glyph);
        for (ts::Layer* l : layers) cffmodel::deleteLayer(l);
        cffmodel::transformGlyph(*glyph, table->metrics.matrix);
        cffmodel::refreshBodyName(*glyph);
    }
    // The slant is now part of the outlines, so the matrix is reset to keep it from being applied
    // twice.
    table->metrics.matrix = ts::Matrix();
}

}  // namespace ot
