// The token and value readers every SFD keyword reader is built on.
#include "tessaron/sfd/SfdParser.h"

#include "tessaron/support/MimeBase64.h"
#include "tessaron/support/Utf.h"

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <locale.h>

namespace fontforge_sfd {

namespace {

// Plain comparisons keep the test independent of the process locale, and a negative end-of-input
// value matches nothing.
bool isWhite(int c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

bool isDigit(int c) {
    return c >= '0' && c <= '9';
}

bool isHex(int c) {
    return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// One "C" locale for every conversion, made once and never changed, so readers on several threads
// agree and never touch the process locale.
locale_t cLocale() {
    static const locale_t loc = newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(nullptr));
    return loc;
}

// Picks the shortest UTF-8 form for the value: six bits go into each trailing byte and the rest
// into the lead byte. For example, 0xE9 needs two bytes and becomes C3 A9.
void appendUtf8(std::string& out, uint32_t u) {
    if (u < 0x80) {
        out += char(u);
    } else if (u < 0x800) {
        out += char(0xC0 | (u >> 6));
        out += char(0x80 | (u & 0x3F));
    } else if (u < 0x10000) {
        out += char(0xE0 | (u >> 12));
        out += char(0x80 | ((u >> 6) & 0x3F));
        out += char(0x80 | (u & 0x3F));
    } else {
        out += char(0xF0 | (u >> 18));
        out += char(0x80 | ((u >> 12) & 0x3F));
        out += char(0x80 | ((u >> 6) & 0x3F));
        out += char(0x80 | (u & 0x3F));
    }
}

bool validUtf8(const std::string& s) {
    const UTF8* p = reinterpret_cast<const UTF8*>(s.data());
    const UTF8* end = p + s.size();
    while (p < end) {
        const int n = trailingBytesForUTF8[*p] + 1;
        // The length test must come before isLegalUTF8, because a lead byte near the end may
        // promise more bytes than the string holds.
        if (end - p < n || !isLegalUTF8(p, n))
            return false;
        p += n;
    }
    return true;
}

// The UTF-7 alphabet is that of base64; "=" is no letter of it here either.
int base64Value(int c) {
    // The range check has to precede the cast, which would otherwise fold an end of input of -1
    // into the ordinary byte 255.
    const int v = c < 0 || c > 255 ? -1 : xml::cvt_ascii(static_cast<unsigned char>(c));
    return v < 0 ? -1 : v;
}

} // namespace

// Returns 1 with a token or -1 at end of input. A delimiter met first, even a line end, is
// consumed and becomes a one-character token, so "abc<" gives "abc" and then "<". The caller's
// buffer must hold at least 99 bytes.
int SfdParserImpl::getprotectedname(char* buf) {
    int c;
    do
        c = nlgetc();
    while (c == ' ' || c == '\t');
    if (c < 0) {
        buf[0] = 0;
        return -1;
    }
    auto delimiter = [](int ch) {
        return isWhite(ch) || ch == '%' || ch == '<' || ch == '[' || ch == ']' || ch == '{' || ch == '}' || ch < 0;
    };
    if (delimiter(c)) {
        buf[0] = char(c);
        buf[1] = 0;
        return 1;
    }
    int n = 0;
    while (!delimiter(c)) {
        // Characters past the 98th are still read but dropped, so the next read starts after the
        // whole word and not in its middle.
        if (n < 98)
            buf[n++] = char(c);
        c = nlgetc();
    }
    ungetc(c);
    buf[n] = 0;
    return 1;
}

int SfdParserImpl::getname(char* buf) {
    skipWhite();
    return getprotectedname(buf);
}

// Packs four characters with the first in the highest byte, so kern becomes 0x6B65726E. Once the
// first character is taken, spaces count as part of the tag.
uint32_t SfdParserImpl::gettag() {
    int c;
    do
        c = nlgetc();
    while (c == ' ');
    bool quoted = false;
    if (c == '\'') {
        quoted = true;
        c = nlgetc();
    }
    uint32_t tag = 0;
    for (int i = 0; i < 4; ++i) {
        if (i > 0)
            c = nlgetc();
        // End of input adds a zero byte, so the characters already read still land in their proper
        // places.
        tag = (tag << 8) | uint32_t(c < 0 ? 0 : c & 0xff);
    }
    if (quoted)
        nlgetc();
    return tag;
}

// Collects the text in the shared number_buffer and converts it at the end. Returns 1 once a sign
// or digit was seen; otherwise value is 0 and the result tells end of input (-1) from some other
// character (0), which is pushed back.
int SfdParserImpl::getlonglong(int64_t& value) {
    skipWhite();
    int c = nlgetc();
    int n = 0;
    bool any = false;
    if (c == '+' || c == '-') {
        number_buffer[n++] = char(c);
        any = true;
        c = nlgetc();
    }
    while (isDigit(c)) {
        if (n < 98)
            number_buffer[n++] = char(c);
        any = true;
        c = nlgetc();
    }
    ungetc(c);
    number_buffer[n] = 0;
    value = std::strtoll(number_buffer, nullptr, 10);
    if (any)
        return 1;
    return c < 0 ? -1 : 0;
}

int SfdParserImpl::getint(int32_t& value) {
    int64_t v = 0;
    const int r = getlonglong(v);
    // Keeps the low 32 bits instead of clamping. getusint32 relies on this: 4294967295 becomes -1
    // here and turns back into 4294967295 there.
    value = int32_t(uint32_t(uint64_t(v)));
    return r;
}

int SfdParserImpl::getsint(int16_t& value) {
    int32_t v = 0;
    const int r = getint(v);
    value = int16_t(uint16_t(uint32_t(v)));
    return r;
}

int SfdParserImpl::getusint(uint16_t& value) {
    int32_t v = 0;
    const int r = getint(v);
    value = uint16_t(uint32_t(v));
    return r;
}

int SfdParserImpl::getusint32(uint32_t& value) {
    int32_t v = 0;
    const int r = getint(v);
    value = uint32_t(v);
    return r;
}

int SfdParserImpl::gethex(uint32_t& value) {
    skipWhite();
    int c = nlgetc();
    int n = 0;
    if (c == '#')
        c = nlgetc();
    if (c == '+' || c == '-') {
        // The sign stays in the text because strtoull accepts it and negates the result, so "-1"
        // yields 0xFFFFFFFF.
        number_buffer[n++] = char(c);
        c = nlgetc();
    }
    if (c == '0') {
        const int x = nlgetc();
        if (x == 'x' || x == 'X') {
            c = nlgetc();
        } else {
            // Without an x the zero was a real digit. It stays in c for the loop below, so "0F"
            // and a lone "0" both work.
            ungetc(x);
        }
    }
    bool any = false;
    while (isHex(c)) {
        if (n < 98)
            number_buffer[n++] = char(c);
        any = true;
        c = nlgetc();
    }
    ungetc(c);
    number_buffer[n] = 0;
    value = uint32_t(std::strtoull(number_buffer, nullptr, 16));
    if (any)
        return 1;
    return c < 0 ? -1 : 0;
}

// Reads count hex numbers, with an optional dot between neighbours as in "1.2.3". A failed number
// does not stop the loop, so each slot is still written.
int SfdParserImpl::gethexints(uint32_t* values, int count) {
    bool failed = false;
    for (int i = 0; i < count; ++i) {
        if (i > 0) {
            const int c = nlgetc();
            if (c != '.')
                ungetc(c);
        }
        if (gethex(values[i]) == 0)
            failed = true;
    }
    return failed ? 0 : 1;
}

int SfdParserImpl::getreal(double& value) {
    skipWhite();
    int c = nlgetc();
    int n = 0;
    // A number may not begin with an exponent letter, so a word such as "end" is left in the
    // input.
    if (c != 'e' && c != 'E') {
        while (isDigit(c) || c == '+' || c == ',' || c == '-' || c == '.' || c == 'e' || c == 'E') {
            if (n < 98)
                number_buffer[n++] = char(c);
            c = nlgetc();
        }
    }
    ungetc(c);
    number_buffer[n] = 0;
    if (n == 0) {
        value = 0;
        return c < 0 ? -1 : 0;
    }
    char* end = nullptr;
    value = strtod_l(number_buffer, &end, cLocale());
    // In the "C" locale conversion stops at a comma. Swapping that one character in place and
    // converting again lets "1,5" read as 1.5.
    if (*end == '.' || *end == ',') {
        *end = *end == '.' ? ',' : '.';
        value = strtod_l(number_buffer, &end, cLocale());
    }
    // Succeeds only if the whole run was used: "1-2" leaves 1 in value but returns 0.
    return *end == 0 ? 1 : 0;
}

// Returns 0 for a blank line and -1 only when input ends with nothing collected. The buffer must
// hold at least 1999 bytes; longer lines are cut but read to their end.
int SfdParserImpl::geteol(char* buf) {
    int c;
    do
        c = nlgetc();
    while (c == ' ' || c == '\t' || c == '\v' || c == '\f');
    int n = 0;
    while (c >= 0 && c != '\r' && c != '\n') {
        if (n < 1998)
            buf[n++] = char(c);
        c = nlgetc();
    }
    if (c == '\r') {
        const int l = nlgetc();
        // A lone carriage return also ends a line, so the character after it belongs to the next
        // one.
        if (l != '\n')
            ungetc(l);
    }
    buf[n] = 0;
    if (n > 0)
        return 1;
    return c < 0 ? -1 : 0;
}

std::string SfdParserImpl::getquotedeol() {
    int c;
    do
        c = nlgetc();
    while (c == ' ' || c == '\t' || c == '\v' || c == '\f');
    std::string text;
    while (c >= 0 && c != '\r' && c != '\n') {
        if (c == '\\') {
            c = nlgetc();
            if (c < 0)
                break;
            // Only "\n" has a special meaning; before any other character the backslash is simply
            // dropped.
            if (c == 'n')
                c = '\n';
        }
        text += char(c);
        c = nlgetc();
    }
    if (c == '\r') {
        const int l = nlgetc();
        if (l != '\n')
            ungetc(l);
    }
    if (validUtf8(text))
        return text;
    std::string utf8;
    // Text that is not valid UTF-8 is taken as one code point per byte. The loop variable must be
    // unsigned, or bytes from 0x80 up could turn into huge values.
    for (unsigned char b : text)
        appendUtf8(utf8, b);
    return utf8;
}

// Decodes a quoted UTF-7 string to UTF-8. A missing string and an empty one both give null, which
// SFDReadUTF7StrS turns into an empty string.
std::unique_ptr<std::string> SfdParserImpl::SFDReadUTF7Str() {
    int c;
    do
        c = nlgetc();
    while (c == ' ' || c == '\t');
    if (c == '\r' || c == '\n') {
        // The line end goes back so that the caller still sees where the line stops.
        ungetc(c);
        return nullptr;
    }
    if (c != '"')
        return nullptr;
    std::string out;
    bool inRun = false;
    bool pending = false;
    uint32_t pendingByte = 0;
    c = nlgetc();
    while (c >= 0 && c != '"') {
        if (!inRun) {
            if (c == '+') {
                const int n = nlgetc();
                // "+-" stands for a literal plus; any other "+" opens a base64 run.
                if (n == '-') {
                    out += '+';
                } else {
                    ungetc(n);
                    inRun = true;
                    pending = false;
                }
            } else {
                appendUtf8(out, uint32_t(c));
            }
            c = nlgetc();
            continue;
        }
        if (c == '-') {
            inRun = false;
            c = nlgetc();
            continue;
        }
        // Any other character outside the alphabet also ends the run, but unlike "-" it is kept as
        // text.
        if (base64Value(c) < 0) {
            inRun = false;
            appendUtf8(out, uint32_t(c));
            c = nlgetc();
            continue;
        }
        uint32_t group = uint32_t(base64Value(c));
        int read = 1;
        bool ended = false;
        while (read < 4) {
            const int d = nlgetc();
            const int v = base64Value(d);
            if (v < 0) {
                ungetc(d);
                ended = true;
                break;
            }
            group = (group << 6) | uint32_t(v);
            ++read;
        }
        // Four letters carry 24 bits, and a short last group is padded with zeros on the right. In
        // "+AOk-" the three letters give 0x3A4, shifted to 0xE900, whose upper 16 bits are 0xE9.
        group <<= 6 * (4 - read);
        uint32_t units[2];
        int unitCount = 0;
        // Three bytes do not divide into 16-bit units, so groups work in pairs: the first gives
        // one unit and a spare byte, the second joins that byte to its own three for two more.
        if (!pending) {
            units[unitCount++] = group >> 8;
            pendingByte = group & 0xff;
            pending = true;
        } else {
            units[unitCount++] = (pendingByte << 8) | (group >> 16);
            // Zero here is what padding leaves when the run ended one unit earlier, so it is not
            // output.
            if ((group & 0xffff) != 0)
                units[unitCount++] = group & 0xffff;
            pending = false;
        }
        for (int i = 0; i < unitCount; ++i) {
            if (units[i] >= 0xD800 && units[i] <= 0xDFFF)
                return nullptr;
            appendUtf8(out, units[i]);
        }
        (void)ended;
        c = nlgetc();
    }
    if (out.empty())
        return nullptr;
    return std::make_unique<std::string>(std::move(out));
}

std::string SfdParserImpl::SFDReadUTF7StrS() {
    auto s = SFDReadUTF7Str();
    return s ? *s : std::string();
}

// Looks for the opening quote on the current line only. Inside, a backslash makes the next
// character literal, so an escaped quote does not end the string; an empty string gives null.
std::unique_ptr<std::string> SfdParserImpl::SFDUnPickle(int) {
    int c;
    do {
        c = nlgetc();
        if (c == '\n' || c < 0)
            return nullptr;
    } while (c != '"');
    std::string out;
    c = nlgetc();
    while (c >= 0 && c != '"') {
        if (c == '\\') {
            c = nlgetc();
            if (c < 0)
                break;
        }
        out += char(c);
        c = nlgetc();
    }
    if (out.empty())
        return nullptr;
    return std::make_unique<std::string>(std::move(out));
}

// Hands out one byte per call, highest first, and decodes a new group when position is negative,
// so it must start out negative. The digits "87cUR" give 0x48656C6C, returned as 48, 65, 6C, 6C.
int SfdParserImpl::Dec85(enc85* state) {
    if (state->position < 0) {
        int c;
        do
            c = getc();
        while (isWhite(c));
        // A single z stands for a whole group of four zero bytes.
        if (c == 'z') {
            state->value = 0;
        } else {
            uint32_t v = 0;
            for (int i = 0; i < 5; ++i) {
                if (i > 0)
                    do
                        c = getc();
                    while (isWhite(c));
                v = v * 85 + uint32_t(c < 0 ? 0 : uint8_t(c - '!'));
            }
            state->value = v;
        }
        state->position = 3;
    }
    const int b = int((state->value >> (8 * state->position)) & 0xff);
    --state->position;
    return b;
}

bool SfdParserImpl::SFDGetImage2MIME() {
    if (getname(token_buffer) != 1)
        return false;
    return strcasecmp(token_buffer, "image/png") == 0;
}

// Null leaves out untouched, so a value set earlier survives.
bool SfdParserImpl::setstring(std::string& out, const std::string* text) {
    if (!text)
        return false;
    out = *text;
    return true;
}

bool SfdParserImpl::setstring(std::string& out, const std::list<otfname>& list) {
    for (const otfname& n : list) {
        out = n.name;
        // The first entry with lang 1033 wins. Without one, the last entry's name remains, and an
        // empty list changes nothing and returns false.
        if (n.lang == 1033)
            break;
    }
    return !list.empty();
}

} // namespace fontforge_sfd
