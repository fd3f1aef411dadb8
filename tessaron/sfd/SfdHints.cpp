// SFD stem hints, hint masks, minimum distances, glyph programs and raw TrueType tables.
#include "tessaron/sfd/SfdParser.h"

#include "tessaron/geometry/Hint.h"
#include "tessaron/geometry/Layer.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace fontforge_sfd {

namespace {

// Programs and tables are sized by what the file holds, never by the count it gives first.
constexpr int32_t kMaxProgram = 65535;
// This is 16777216 bytes. SFDGetShortTable allows half as many values, because each one takes two
// bytes.
constexpr int32_t kMaxTable = 1 << 24;

// Gives -1 for anything that is not a hex digit, including the negative value at the end of input,
// which is what ends a hint mask.
int hexValue(int c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

// Fills 12 bytes from up to 24 hex digits, the first of each pair in the high half, so a5 sets the
// first byte to 0xa5. A short mask leaves the remaining bytes 0, and digits past the 24th are read
// but dropped. The character that ends the mask is put back for the caller.
void SfdParserImpl::SFDGetHintMask(unsigned char (*mask)[12]) {
    std::memset(*mask, 0, 12);
    for (int i = 0;; ++i) {
        const int c = nlgetc();
        const int v = hexValue(c);
        if (v < 0) {
            ungetc(c);
            return;
        }
        if (i < 24)
            (*mask)[i / 2] |= uint8_t(i % 2 == 0 ? v << 4 : v);
    }
}

// Reads pairs of numbers between angle brackets: <0 120 400 520> gives two intervals. With no
// opening bracket the list is empty. The closing bracket is not a number, so it is what normally
// ends the loop.
std::vector<HintInterval> SfdParserImpl::SFDReadHintInstances() {
    std::vector<HintInterval> out;
    skipBlanks();
    if (peek() == 'G') {
        nlgetc();
        skipBlanks();
    }
    if (peek() != '<')
        return out;
    nlgetc();
    for (;;) {
        HintInterval h;
        if (getreal(h.begin) != 1 || getreal(h.end) != 1)
            break;
        out.push_back(h);
    }
    skipBlanks();
    if (peek() == '>')
        nlgetc();
    return out;
}

// Reads position and width pairs until no number follows, and adds each as a hint in the direction
// the caller gives.
void SfdParserImpl::SFDReadHints(ts::Layer& layer, bool horizontal) {
    for (;;) {
        double position = 0, width = 0;
        if (getreal(position) != 1 || getreal(width) != 1)
            break;
        ts::Hint hint;
        hint.v = position;
        hint.dv = width;
        hint.horizontal = horizontal;
        skipBlanks();
        if (peek() == 'G') {
            nlgetc();
            skipBlanks();
        }
        if (peek() == '<')
            SFDReadHintInstances();
        layer.hints.push_back(hint);
    }
}

std::vector<DStemInfo> SfdParserImpl::SFDReadDHints(SplineFont*, bool old_format) {
    std::vector<DStemInfo> out;
    if (old_format) {
        // The four-point form is kept only by editors; its stems never reach the font model.
        double v = 0;
        for (;;) {
            int i = 0;
            for (; i < 8; ++i)
                if (getreal(v) != 1)
                    break;
            if (i < 8)
                break;
        }
        return out;
    }
    // A stem is six numbers, two for each edge and two for the direction, followed by its
    // intervals. An incomplete group ends the list and is dropped.
    for (;;) {
        double v[6];
        int i = 0;
        for (; i < 6; ++i)
            if (getreal(v[i]) != 1)
                break;
        if (i < 6)
            break;
        DStemInfo d;
        d.left_edge = BasePoint{v[0], v[1]};
        d.right_edge = BasePoint{v[2], v[3]};
        d.unit = BasePoint{v[4], v[5]};
        d.intervals = SFDReadHintInstances();
        out.push_back(std::move(d));
    }
    return out;
}

// Distances refer to points by number, so the points of layer 1 are first listed in contour order,
// with the first point of a closed contour counted once. Changing this walk would change which
// points the numbers mean. An item such as x3,-1 joins point 3 to no point, which is stored as
// null.
void SfdParserImpl::SFDGetMinimumDistances(SplineChar* sc) {
    std::vector<SplinePoint*> points;
    if (sc->layers.size() > 1)
        for (SplinePointList* c = sc->layers[1].contours; c; c = c->next_list) {
            SplinePoint* first = c->first_point;
            for (SplinePoint* p = first; p;) {
                points.push_back(p);
                if (!p->next_spline)
                    break;
                p = p->next_spline->to_point;
                if (p == first)
                    break;
            }
        }
    for (;;) {
        skipBlanks();
        const int axis = nlgetc();
        if (axis < 0 || axis == '\n' || axis == '\r') {
            // The line end is put back so that the caller still sees it.
            ungetc(axis);
            return;
        }
        int32_t a = 0, b = 0;
        if (getint(a) != 1)
            return;
        const int comma = nlgetc();
        if (comma != ',') {
            ungetc(comma);
            return;
        }
        if (getint(b) != 1)
            return;
        const int32_t count = int32_t(points.size());
        const bool valid = a >= -1 && a < count && b >= -1 && b < count;
        // A pair with a number out of range is skipped, and reading goes on with the next one.
        if (!valid)
            continue;
        MinimumDistance md;
        md.first = a >= 0 ? points[size_t(a)] : nullptr;
        md.second = b >= 0 ? points[size_t(b)] : nullptr;
        md.x_axis = axis == 'x';
        if (md.first)
            md.first->not_interpolated = true;
        if (md.second)
            md.second->not_interpolated = true;
        sc->minimum_distances.push_back(md);
    }
}

void SfdParserImpl::SFDGetTtfInstrs(SplineChar* sc) {
    int32_t n = 0;
    getint(n);
    if (n < 0)
        n = 0;
    // A count that is too large gives an empty program, not a shortened one.
    if (n > kMaxProgram) {
        logwarning("TtfInstrs: %d bytes is more than a glyph program holds", int(n));
        n = 0;
    }
    enc85 dec;
    sc->tt_instructions.clear();
    // The second test stops the loop when the input ends before the promised bytes.
    for (int32_t i = 0; i < n && pos_ < size_; ++i)
        sc->tt_instructions.push_back(uint8_t(Dec85(&dec)));
    sc->tt_instructions_length = int16_t(sc->tt_instructions.size());
}

namespace {

// Messages from the instruction parser are ignored; callers go by its return value.
void tterr(void*, const char*, int) {}

} // namespace

// Collects text until it ends with the marker, which is then cut off. Only the tail is compared
// after each character. If the input ends first, everything read so far is returned.
std::string SfdParserImpl::readInstructionText() {
    std::string text;
    static const char end[] = "EndTTInstrs";
    const size_t endLen = sizeof end - 1;
    for (;;) {
        const int c = nlgetc();
        if (c < 0)
            break;
        text += char(c);
        if (text.size() >= endLen && text.compare(text.size() - endLen, endLen, end) == 0) {
            text.resize(text.size() - endLen);
            break;
        }
    }
    return text;
}

void SfdParserImpl::SFDGetTtInstrs(SplineChar* sc) {
    const std::string text = readInstructionText();
    std::vector<uint8_t> code;
    SplineFont* font = sc->parent_font;
    // Text that fails to parse, or parses to more than 65535 bytes, leaves the glyph with no
    // program, and any earlier one is removed.
    if (_IVParse(font, text, code, tterr, nullptr) && code.size() <= size_t(kMaxProgram)) {
        sc->tt_instructions = std::move(code);
        sc->tt_instructions_length = int16_t(uint16_t(sc->tt_instructions.size()));
    } else {
        sc->tt_instructions.clear();
        sc->tt_instructions_length = 0;
    }
}

void SfdParserImpl::SFDGetTtfTable(SplineFont* font) {
    TtfTable t;
    t.tag = gettag();
    int32_t n = 0;
    getint(n);
    if (n < 0)
        n = 0;
    if (n > kMaxTable) {
        logwarning("TtfTable: %d bytes, only %d are read", int(n), int(kMaxTable));
        n = kMaxTable;
    }
    enc85 dec;
    for (int32_t i = 0; i < n && pos_ < size_; ++i)
        t.data.push_back(uint8_t(Dec85(&dec)));
    // The length counts the bytes decoded, so a table cut short by the end of input stays
    // consistent.
    t.length = t.max_length = int32_t(t.data.size());
    font->tt_tables.push_back(std::move(t));
}

void SfdParserImpl::SFDGetTtTable(SplineFont* font) {
    TtfTable t;
    t.tag = gettag();
    const std::string text = readInstructionText();
    // The table joins the font before its text is parsed, so a failed parse still leaves an entry
    // with its tag and a length of 0.
    font->tt_tables.push_back(std::move(t));
    TtfTable& table = font->tt_tables.back();
    std::vector<uint8_t> code;
    if (_IVParse(font, text, code, tterr, nullptr))
        table.data = std::move(code);
    table.length = table.max_length = int32_t(table.data.size());
}

void SfdParserImpl::SFDGetShortTable(SplineFont* font) {
    TtfTable t;
    t.tag = gettag();
    int32_t n = 0;
    getint(n);
    if (n < 0)
        n = 0;
    if (n > kMaxTable / 2) {
        logwarning("ShortTable: %d values, only %d are read", int(n), int(kMaxTable / 2));
        n = kMaxTable / 2;
    }
    // The tag packs four characters with the first in the highest byte; the trailing space is part
    // of it. Only this table can have names beside its values.
    const bool cvt = t.tag == (uint32_t('c') << 24 | uint32_t('v') << 16 | uint32_t('t') << 8 | ' ');
    for (int32_t i = 0; i < n; ++i) {
        int32_t v = 0;
        if (getint(v) != 1)
            break;
        // Values are stored with the high byte first: 258 becomes 01 02 and -1 becomes ff ff.
        t.data.push_back(uint8_t(uint32_t(v) >> 8));
        t.data.push_back(uint8_t(v));
        if (cvt) {
            const int c = nlgetc();
            ungetc(c);
            // Looks at the character right after the value without using it up; only a space there
            // can lead to a quoted name.
            if (c == ' ') {
                skipBlanks();
                if (peek() == '"') {
                    auto name = SFDReadUTF7Str();
                    // Sized by the values read, not by the count the file gives.
                    if (font->cvt_names.size() < size_t(i) + 2)
                        font->cvt_names.resize(size_t(i) + 2);
                    if (name)
                        font->cvt_names[size_t(i)] = *name;
                }
            }
        }
    }
    if (cvt && !font->cvt_names.empty())
        font->cvt_names.resize(t.data.size() / 2 + 1);
    t.length = t.max_length = int32_t(t.data.size());
    font->tt_tables.push_back(std::move(t));
}

} // namespace fontforge_sfd
