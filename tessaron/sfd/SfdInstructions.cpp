// The TrueType instruction-text assembler of SFD glyph programs and tables.
#include "tessaron/sfd/SfdParser.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>

namespace fontforge_sfd {

namespace {

// Builds the mnemonic table once, on the first call, with each opcode's name at its own index, so
// _IVParse can use a found index directly as the opcode byte. Each block must keep its exact
// length, because one name too many or too few would shift the opcodes of all names after it.
const std::vector<std::string>& instrnames() {
    static const std::vector<std::string> names = [] {
        static const char* const low[] = {
            "SVTCA[y-axis]", "SVTCA[x-axis]", "SPVTCA[y-axis]", "SPVTCA[x-axis]", "SFVTCA[y-axis]",
            "SFVTCA[x-axis]", "SPVTL[parallel]", "SPVTL[orthog]", "SFVTL[parallel]", "SFVTL[orthog]", "SPVFS",
            "SFVFS", "GPV", "GFV", "SFVTPV", "ISECT", "SRP0", "SRP1", "SRP2", "SZP0", "SZP1", "SZP2", "SZPS",
            "SLOOP", "RTG", "RTHG", "SMD", "ELSE", "JMPR", "SCVTCI", "SSWCI", "SSW", "DUP", "POP", "CLEAR",
            "SWAP", "DEPTH", "CINDEX", "MINDEX", "ALIGNPTS", "Unknown28", "UTP", "LOOPCALL", "CALL", "FDEF",
            "ENDF", "MDAP[no-rnd]", "MDAP[rnd]", "IUP[y]", "IUP[x]", "SHP[rp2]", "SHP[rp1]", "SHC[rp2]",
            "SHC[rp1]", "SHZ[rp2]", "SHZ[rp1]", "SHPIX", "IP", "MSIRP[no-rp0]", "MSIRP[rp0]", "ALIGNRP", "RTDG",
            "MIAP[no-rnd]", "MIAP[rnd]", "NPUSHB", "NPUSHW", "WS", "RS", "WCVTP", "RCVT", "GC[cur]", "GC[orig]",
            "SCFS", "MD[grid]", "MD[orig]", "MPPEM", "MPS", "FLIPON", "FLIPOFF", "DEBUG", "LT", "LTEQ", "GT",
            "GTEQ", "EQ", "NEQ", "ODD", "EVEN", "IF", "EIF", "AND", "OR", "NOT", "DELTAP1", "SDB", "SDS", "ADD",
            "SUB", "DIV", "MUL", "ABS", "NEG", "FLOOR", "CEILING", "ROUND[Grey]", "ROUND[Black]", "ROUND[White]",
            "ROUND[Undef4]", "NROUND[Grey]", "NROUND[Black]", "NROUND[White]", "NROUND[Undef4]", "WCVTF",
            "DELTAP2", "DELTAP3", "DELTAC1", "DELTAC2", "DELTAC3", "SROUND", "S45ROUND", "JROT", "JROF", "ROFF",
            "Unknown7B", "RUTG", "RDTG", "SANGW", "AA", "FLIPPT", "FLIPRGON", "FLIPRGOFF", "Unknown83",
            "Unknown84", "SCANCTRL", "SDPVTL[parallel]", "SDPVTL[orthog]", "GETINFO", "IDEF", "ROLL", "MAX",
            "MIN", "SCANTYPE", "INSTCTRL"};
        std::vector<std::string> t(std::begin(low), std::end(low));
        char buf[32];
        // The literal list ends at 0x8E, so these fillers take 0x8F to 0xAF and put PUSHB_1 at
        // 0xB0 and PUSHW_1 at 0xB8.
        for (int op = 0x8F; op <= 0xAF; ++op) {
            std::snprintf(buf, sizeof buf, "Unknown%02X", op);
            t.push_back(buf);
        }
        for (int i = 1; i <= 8; ++i)
            t.push_back("PUSHB_" + std::to_string(i));
        for (int i = 1; i <= 8; ++i)
            t.push_back("PUSHW_" + std::to_string(i));
        // MDRP fills 0xC0 to 0xDF and MIRP 0xE0 to 0xFF, with the low five bits choosing the
        // flags. For low5 = 13 (binary 01101) the min and rnd bits are set and the distance is 1,
        // which gives MDRP[min,rnd,black] at 0xCD.
        for (const char* base : {"MDRP", "MIRP"})
            for (int low5 = 0; low5 < 32; ++low5) {
                // Distance 3 has no entry in dist, so these slots get a hex name such as MDRP03,
                // and the index into dist below stays within its three entries.
                if ((low5 & 3) == 3) {
                    std::snprintf(buf, sizeof buf, "%s%02x", base, low5);
                    t.push_back(buf);
                    continue;
                }
                std::string n = std::string(base) + "[";
                bool comma = false;
                auto add = [&](const char* f) {
                    if (comma)
                        n += ",";
                    n += f;
                    comma = true;
                };
                if (low5 & 16)
                    add("rp0");
                if (low5 & 8)
                    add("min");
                if (low5 & 4)
                    add("rnd");
                static const char* const dist[] = {"grey", "black", "white"};
                add(dist[low5 & 3]);
                t.push_back(n + "]");
            }
        return t;
    }();
    return names;
}

// Carries a parse error out of the nested loops and lambdas of _IVParse to its one catch block.
// The position is a byte offset from the start of the text.
struct Fail {
    const char* message;
    int position;
};

} // namespace

// Turns a cvt value into its index in the font's 'cvt ' table, creating the table or the entry
// when it is missing, so a lookup can change the font. Without a font there is nothing to search
// and the value itself comes back.
int TTF__getcvtval(SplineFont* font, int value) {
    if (!font)
        return value;
    const uint32_t tag = uint32_t('c') << 24 | uint32_t('v') << 16 | uint32_t('t') << 8 | ' ';
    TtfTable* cvt = SFFindTable(font, tag);
    if (!cvt) {
        TtfTable t;
        t.tag = tag;
        font->tt_tables.push_front(std::move(t));
        cvt = &font->tt_tables.front();
    }
    const int count = cvt->length / 2;
    // Entries are signed big-endian 16-bit words, and a difference of one unit still counts as a
    // match. The first match wins, not the closest: with entries 50 and 52, the value 51 returns
    // index 0.
    for (int i = 0; i < count; ++i) {
        const int c = int16_t(uint16_t(cvt->data[size_t(2 * i)] << 8 | cvt->data[size_t(2 * i + 1)]));
        if (c - 1 <= value && value <= c + 1)
            return i;
    }
    // Bytes beyond length are cut off first so that the new entry follows the last counted one.
    // With a length of 4, count is 2, the value goes to bytes 4 and 5, and index 2 is returned.
    cvt->data.resize(size_t(cvt->length));
    cvt->data.push_back(uint8_t(uint32_t(value) >> 8));
    cvt->data.push_back(uint8_t(value));
    cvt->length = int32_t(cvt->data.size());
    cvt->max_length = cvt->length;
    return count;
}

// Assembles instruction text into bytecode. Each pass of the main loop gathers a run of numbers,
// uses them to settle a push instruction read earlier, then either ends the line or assembles one
// token. On an error, report gets the message and byte offset, out is emptied and false is
// returned, but cvt entries already added to the font stay there.
bool _IVParse(SplineFont* font, const std::string& text, std::vector<uint8_t>& out,
              void (*report)(void*, const char*, int), void* data) {
    out.clear();
    const std::vector<std::string>& names = instrnames();
    const char* s = text.c_str();
    const char* const start = s;
    // Push data still owed: 0 for none, a positive number for that many values, -1 while NPUSHB or
    // NPUSHW waits for its count. It lives outside the loop because the values may continue on
    // later lines.
    int debt = 0;
    bool wordPush = false;
    try {
        auto fail = [&](const char* m, const char* at) { throw Fail{m, int(at - start)}; };
        // Emits push instructions for bare numbers written before an instruction, one per run of
        // equal width. The values 5, 300, -1 become B0 05 and then B9 01 2C FF FF, since 300 and
        // -1 both need words.
        auto pushRuns = [&](const std::vector<int>& vals, size_t from) {
            size_t i = from;
            while (i < vals.size()) {
                const bool word = vals[i] < 0 || vals[i] > 255;
                size_t j = i;
                // A run stops at 255 values because the count of NPUSHB and NPUSHW is a single
                // byte.
                while (j < vals.size() && ((vals[j] < 0 || vals[j] > 255) == word) && j - i < 255)
                    ++j;
                const size_t n = j - i;
                // Up to eight values fit the short forms, whose opcode holds the count, so no
                // count byte follows.
                if (n <= 8) {
                    out.push_back(uint8_t((word ? 0xB8 : 0xB0) + n - 1));
                } else {
                    out.push_back(word ? 0x41 : 0x40);
                    out.push_back(uint8_t(n));
                }
                for (size_t k = i; k < j; ++k) {
                    if (word) {
                        out.push_back(uint8_t(uint32_t(vals[k]) >> 8));
                        out.push_back(uint8_t(vals[k]));
                    } else {
                        out.push_back(uint8_t(vals[k]));
                    }
                }
                i = j;
            }
        };
        while (*s) {
            std::vector<int> vals;
            // Values of this line.
            for (;;) {
                while (*s == ' ' || *s == '\t')
                    ++s;
                if (vals.size() >= 256)
                    break;
                if (std::isdigit(static_cast<unsigned char>(*s)) || *s == '-') {
                    char* end = nullptr;
                    // Base 0 accepts hexadecimal with 0x, and reads a leading 0 as octal, so 010
                    // is 8.
                    const long v = std::strtol(s, &end, 0);
                    if (end == s)
                        fail("Number expected", s);
                    if (*end == '@') {
                        const char* bstart = end + 1;
                        char* bend = nullptr;
                        const long b = std::strtol(bstart, &bend, 0);
                        if (bend == bstart)
                            fail("Number expected", bstart);
                        if (v < -8 || v > 8 || v == 0)
                            fail("A value must be between [-8,-1] or [1,8]", s);
                        if (b < 0 || b > 15)
                            fail("A value must be between [0,15]", bstart);
                        // Packs a delta exception, written as magnitude@step, into one byte: the
                        // step in the high four bits and the magnitude in the low four. Zero is
                        // not a magnitude, so -8 to -1 map to 0 to 7 and 1 to 8 map to 8 to 15;
                        // 3@2 gives 32 + 10 = 42.
                        vals.push_back(int(16 * b + (v < 0 ? v + 8 : v + 7)));
                        s = bend;
                    } else {
                        if (v < -32768 || v > 32767)
                            fail("A value must be between [-32768,32767]", s);
                        vals.push_back(int(v));
                        s = end;
                    }
                    continue;
                }
                if (strncasecmp(s, "cvt", 3) == 0) {
                    const char* p = s + 3;
                    while (*p == ' ' || *p == '\t')
                        ++p;
                    if (*p != '(')
                        fail("Missing left parenthesis in command to get a cvt index", p);
                    ++p;
                    char* end = nullptr;
                    const long v = std::strtol(p, &end, 0);
                    p = end;
                    while (*p == ' ' || *p == '\t')
                        ++p;
                    if (*p != ')')
                        fail("Missing right paren in command to get a cvt index", p);
                    // What is pushed is the index of the entry, not the value in the parentheses.
                    vals.push_back(TTF__getcvtval(font, int(v)));
                    s = p + 1;
                    continue;
                }
                break;
            }
            const bool lineEnds = *s == '\n' || *s == '\r' || *s == 0;
            size_t used = 0;
            // The first number after NPUSHB or NPUSHW is the count. It is written out and becomes
            // the new debt, while a line without numbers leaves the wait in place.
            if (debt == -1) {
                if (!vals.empty()) {
                    if (vals[0] < 1 || vals[0] > 255)
                        fail("The push count must be a number between 0 and 255", s);
                    out.push_back(uint8_t(vals[0]));
                    debt = vals[0];
                    used = 1;
                } else if (!lineEnds) {
                    report(data, "Expected a number for a push count", int(s - start));
                }
            }
            // Surplus numbers are an error only at a line end. When an instruction follows on the
            // same line they are pushed for it: in "PUSHB_1 5 6 CALL" the 5 settles the debt and
            // the 6 gets its own push before CALL.
            if (debt > 0 && size_t(debt) < vals.size() - used && lineEnds)
                fail("More pushes specified than needed", s);
            while (debt > 0 && used < vals.size()) {
                const int v = vals[used++];
                if (wordPush) {
                    out.push_back(uint8_t(uint32_t(v) >> 8));
                    out.push_back(uint8_t(v));
                } else {
                    if (v < 0 || v > 255)
                        fail("A value to be pushed by a byte push must be between 0 and 255", s);
                    out.push_back(uint8_t(v));
                }
                --debt;
            }
            // Numbers left over here have no instruction after them on the line to consume them,
            // so they are rejected. An open debt is allowed and carries on to the next line.
            if (lineEnds) {
                if (used < vals.size())
                    fail("Unexpected number", s);
                while (*s == '\n' || *s == '\r')
                    ++s;
                continue;
            }
            // An instruction must not begin inside push data, or its opcode would be taken for one
            // of the owed values.
            if (debt > 0)
                fail("Missing pushes", s);
            if (used < vals.size())
                pushRuns(vals, used);
            // The instruction token.
            const char* tok = s;
            while (*s && *s != ' ' && *s != '\t' && *s != '\n' && *s != '\r')
                ++s;
            const std::string token(tok, size_t(s - tok));
            int op = -1;
            for (size_t i = 0; i < names.size(); ++i)
                if (strcasecmp(names[i].c_str(), token.c_str()) == 0) {
                    op = int(i);
                    break;
                }
            if (op < 0) {
                // Accepts binary flags in place of names. The first name sharing the text up to
                // and including the bracket gives the base opcode, and the bits are added to it:
                // MDRP[01101] starts from MDRP[grey] at 0xC0 and gives 0xCD.
                const size_t cut = token.find_last_of("[_");
                if (cut != std::string::npos) {
                    for (size_t i = 0; i < names.size() && op < 0; ++i)
                        if (names[i].size() > cut && strncasecmp(names[i].c_str(), token.c_str(), cut + 1) == 0)
                            op = int(i);
                    const char* p = tok + cut + 1;
                    long bits = 0;
                    while (*p == '0' || *p == '1')
                        bits = bits * 2 + (*p++ - '0');
                    while (*p == ' ' || *p == '\t')
                        ++p;
                    if (*p != ']' && token[cut] == '[')
                        fail("Missing right bracket in command (or bad binary value in bracket)", p);
                    // Five bits are the widest flag field, that of MDRP and MIRP.
                    if (bits > 31)
                        fail("Bracketted value is too large", p);
                    op = (op < 0 ? 0 : op) + int(bits);
                    if (op > 255)
                        op = 255;
                } else {
                    op = 0;
                }
            }
            out.push_back(uint8_t(op));
            // Records what the next pass must supply. The short forms carry their count in the
            // opcode, so 0xB3 owes four bytes and 0xB9 two words.
            if (op == 0x40 || op == 0x41) {
                debt = -1;
                wordPush = op == 0x41;
            } else if (op >= 0xB0 && op <= 0xB7) {
                debt = op - 0xAF;
                wordPush = false;
            } else if (op >= 0xB8 && op <= 0xBF) {
                debt = op - 0xB7;
                wordPush = true;
            }
        }
    } catch (const Fail& f) {
        report(data, f.message, f.position);
        out.clear();
        return false;
    }
    return true;
}

} // namespace fontforge_sfd
