// Line reading, tokenising and number parsing for the line-based bitmap font formats.
#include "tessaron/bitmap/FRText.h"

#include <cstring>

namespace {

// Feeds line-based font text to callbacks and helps them take each line apart. FRReadLines gathers
// lines across blocks and hands each to the current callback as a writable, terminated copy that
// lives only for that call. FRSplit cuts such a line into tokens that point into it, so an
// argument list must not outlive its line; FRShift and FRJoin then work on that list. The number
// and keyword helpers read values straight from the text.
constexpr size_t kBlock = 64 * 1024;

bool isLineEnd(char c) {
    return c == '\n' || c == '\r';
}

// Digits of `base`, or -1.
int digitOf(char c, int base) {
    int d = -1;
    if (c >= '0' && c <= '9')
        d = c - '0';
    else if (c >= 'a' && c <= 'f')
        d = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
        d = c - 'A' + 10;
    // A digit too large for the base ends the number, as 8 does in base 8.
    return d >= 0 && d < base ? d : -1;
}

uint32_t parseDigits(const char* text, const char** end, int base) {
    if (base != 8 && base != 16)
        base = 10;
    // The prefix overrides the base asked for: "0x1F" gives 31 even with base 10.
    if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text += 2;
    }
    // Values past 32 bits wrap around. For "12ab" in base 10 the result is 12 and end points at
    // "ab".
    uint32_t v = 0;
    for (int d; (d = digitOf(*text, base)) >= 0; ++text)
        v = v * uint32_t(base) + uint32_t(d);
    if (end)
        *end = text;
    return v;
}

} // namespace

int FRReadLines(std::istream& stream, FRLineCallback callback, void* user, unsigned* lineNumber) {
    unsigned line = 1;
    if (lineNumber)
        *lineNumber = 0;
    if (!callback)
        return -1;
    std::string pending; // the line not yet ended, carried from block to block
    std::vector<char> block(kBlock);
    bool any = false;
    bool afterFeed = false; // a carriage return straight after a line feed ends nothing more
    FRLineCallback current = callback;
    auto pass = [&]() -> int {
        int r = 0;
        // Empty lines and those starting with # or 0x1A never reach the callback, but they still
        // count in the line number.
        if (!pending.empty() && pending[0] != '#' && pending[0] != 0x1A) {
            std::vector<char> text(pending.begin(), pending.end());
            text.push_back('\0');
            // The callback gets the address of current, so storing another function there takes
            // effect from the next line passed.
            r = current(text.data(), pending.size(), line, &current, user);
        }
        pending.clear();
        return r;
    };
    while (stream) {
        stream.read(block.data(), std::streamsize(block.size()));
        const size_t got = size_t(stream.gcount());
        if (got == 0)
            break;
        any = true;
        for (size_t i = 0; i < got; ++i) {
            const char c = block[i];
            if (!isLineEnd(c)) {
                afterFeed = false;
                pending.push_back(c);
                if (pending.size() >= kBlock) {
                    // A line longer than a block is not a line of this format.
                    if (lineNumber)
                        *lineNumber = line;
                    return 0;
                }
                continue;
            }
            if (c == '\r' && afterFeed) {
                afterFeed = false;
                continue;
            }
            afterFeed = c == '\n';
            if (const int r = pass()) {
                if (lineNumber)
                    *lineNumber = line;
                return r;
            }
            ++line;
        }
    }
    // Only a stream without a single byte fails here; one holding nothing but comments returns 0.
    if (!any)
        return -1;
    // Passes on a last line that has no line end.
    int r = pass();
    if (lineNumber)
        *lineNumber = line;
    return r;
}

void FRSplit(const char* separators, char* line, size_t length, FRArgumentsList& list) {
    list.tokens.assign(1, nullptr);
    list.count = 0;
    if (!separators || !*separators) {
        // The line is copied and left uncut. The token points into this list's own buffer, so a
        // copy of the list would still point at the original's.
        list.buffer.assign(line, length);
        list.tokens.insert(list.tokens.begin(), &list.buffer[0]);
        list.count = 1;
        return;
    }
    std::string seps(separators);
    bool merge = false;
    // A lone "+" is an ordinary separator; only after another character does it ask for merging.
    if (seps.size() > 1 && seps.back() == '+') {
        merge = true;
        seps.pop_back();
    }
    auto isSep = [&](char c) { return seps.find(c) != std::string::npos; };
    auto add = [&](char* t) {
        // Overwrites the closing null and appends a new one, which keeps the list terminated after
        // each token.
        list.tokens.back() = t;
        list.tokens.push_back(nullptr);
        ++list.count;
    };
    size_t i = 0;
    // The first token starts at the line's start even if a separator stands there, and is then
    // empty. For "a  b", the separators " " give "a", "" and "b", while " +" gives "a" and "b".
    add(line);
    while (i < length) {
        if (!isSep(line[i])) {
            ++i;
            continue;
        }
        line[i++] = '\0';
        if (merge)
            while (i < length && isSep(line[i]))
                line[i++] = '\0';
        add(line + i);
    }
    // Writes one past the text, so the line needs room for length + 1 characters.
    line[length] = '\0';
}

void FRShift(uint32_t n, FRArgumentsList& list) {
    if (n >= list.count) {
        list.tokens.assign(1, nullptr);
        list.count = 0;
        return;
    }
    // The closing null moves down with the tokens that remain.
    list.tokens.erase(list.tokens.begin(), list.tokens.begin() + n);
    list.count -= n;
}

char* FRJoin(char separator, size_t* length, FRArgumentsList& list) {
    if (list.count == 0) {
        if (length)
            *length = 0;
        return nullptr;
    }
    // Every token lies after the one before it with at least one separator between, so the
    // joined text never overtakes a token not yet copied.
    char* out = list.tokens[0];
    size_t n = std::strlen(out);
    for (uint32_t i = 1; i < list.count; ++i) {
        out[n++] = separator;
        // Measured before the move, which may overwrite the token's own bytes. Afterwards only the
        // first token is still meaningful.
        const size_t len = std::strlen(list.tokens[i]);
        std::memmove(out + n, list.tokens[i], len);
        n += len;
    }
    out[n] = '\0';
    if (length)
        *length = n;
    return out;
}

uint32_t FRAToUL(const char* text, const char** end, int base) {
    if (!text || !*text) {
        if (end)
            *end = text;
        return 0;
    }
    return parseDigits(text, end, base);
}

long FRAToL(const char* text, const char** end, int base) {
    if (!text || !*text) {
        if (end)
            *end = text;
        return 0;
    }
    const bool negative = *text == '-';
    // The sign is taken off here because parseDigits knows digits only: "-0x10" gives -16, and "-"
    // alone gives 0.
    const uint32_t v = parseDigits(negative ? text + 1 : text, end, base);
    return negative ? -long(v) : long(v);
}

int16_t FRAToS(const char* text, const char** end, int base) {
    // Keeps the low 16 bits, so "65535" becomes -1.
    return int16_t(uint16_t(uint32_t(FRAToL(text, end, base))));
}

bool check_line(size_t length, const char* line, const char* keyword) {
    const size_t k = std::strlen(keyword);
    // Tests a prefix, not a whole word: "CHARSET" also passes for "CHAR", so callers with such
    // keywords must try the longer one first.
    return line && length >= k && std::strncmp(line, keyword, k) == 0;
}

bool store_name(std::string& out, const char* keyword, const char* line, size_t length) {
    if (!check_line(length, line, keyword))
        return false;
    size_t i = std::strlen(keyword);
    while (i < length && static_cast<unsigned char>(line[i]) <= ' ')
        ++i;
    const size_t rest = length - i;
    // Drops the first and last characters, whatever they are: "Helv" in quotes is 6 long and
    // leaves the 4 between. With two or fewer the name is empty.
    out = rest > 2 ? std::string(line + i + 1, rest - 2) : std::string();
    return true;
}

bool store_value(int& out, const char* keyword, const char* line, size_t length) {
    if (!check_line(length, line, keyword))
        return false;
    size_t i = std::strlen(keyword);
    while (i < length && static_cast<unsigned char>(line[i]) <= ' ')
        ++i;
    // Parsing runs to the first non-digit and ignores length, so the line must be terminated.
    out = int(FRAToL(line + i, nullptr, 10));
    return true;
}
