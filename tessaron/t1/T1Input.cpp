// The Type 1 input layer: PFB segments, eexec and charstring decryption, tokens and their values.
#include "tessaron/t1/T1Parser.h"

#include "tessaron/support/FileSystem.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ostream>

namespace t1 {

namespace {

// Turns the bytes of a Type 1 font into clear bytes, then tokens, then typed values. rawByte takes
// bytes from the stream and steps over PFB segment heads, get adds hex decoding and eexec
// decryption, and the token, string and array readers build on get. Position, key, mode flags and
// one pending delimiter are shared, so calls must follow the order of the file, with enterEexec
// called where the encrypted part begins. The end of the data is recorded in ended_, which callers
// must test because get returns 0 there.
uint16_t const kEexecKey = 55665;
uint16_t const kCharKey = 4330;
uint16_t const kC1 = 52845;
uint16_t const kC2 = 22719;
// What the reader's buffers hold: deeper or longer arrays stop being read into them.
int const kArrayDepth = 16;
size_t const kArrayValues = 384;

bool isHex(int c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

int hexValue(int c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return 0;
}

// A zero byte is a delimiter too, so it closes a token instead of becoming part of it.
bool isDelimiter(char c)
{
    return std::strchr("{}[]()<>/", c) != nullptr || c == 0;
}

bool iequals(std::string const& a, char const* b)
{
    size_t const n = std::strlen(b);
    if (a.size() != n) return false;
    for (size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

} // namespace

void Exception::say() const
{
    ts::eLog << "Error while opening T1 font: " << code << std::endl;
}

// Gives 0 to 255, or -1 at the end. The end is remembered, so later calls leave the stream alone.
int T1Parser::rawByte()
{
    if (!in_ || ended_) return -1;
    int const c = in_->get();
    if (c == std::char_traits<char>::eof()) {
        ended_ = true;
        return -1;
    }
    uint64_t const p = pos_++;
    // The next head is read as soon as the last byte of a segment is taken, so binarySegment_
    // already describes the following byte when get looks at it.
    if (pfb_ && p + 1 >= segmentEnd_) nextSegment();
    return c;
}

// Expects segmentEnd_ to point at a segment head: 0x80, a type byte and a four-byte little-endian
// length.
void T1Parser::nextSegment()
{
    // The data of consecutive segments runs on without their heads.
    in_->clear();
    in_->seekg(std::streamoff(segmentEnd_));
    unsigned char head[6];
    in_->read(reinterpret_cast<char*>(head), 6);
    // The count is tested first so that head bytes which were not read are not examined. An end
    // segment needs just two bytes.
    if (in_->gcount() < 2 || head[0] != 0x80 || head[1] == 3 || in_->gcount() < 6) {
        // The end-of-file segment, or no segment at all: the font program ends here.
        ended_ = true;
        return;
    }
    binarySegment_ = head[1] == 2;
    uint32_t const length = uint32_t(head[2]) | (uint32_t(head[3]) << 8) | (uint32_t(head[4]) << 16) |
                            (uint32_t(head[5]) << 24);
    pos_ = segmentEnd_ + 6;
    // With a head at 1000 and a length of 500, data starts at 1006 and the next head is expected
    // at 1506.
    segmentEnd_ += uint64_t(length) + 6;
    // An empty segment passes straight on to the next head.
    if (length == 0) nextSegment();
}

// The key advances with the cipher byte, not the plain one, so bytes must be decrypted in file
// order with none left out. With key 55665 the high byte is 0xD9, and a cipher byte 0xD9 gives 0.
uint8_t T1Parser::decryptByte(uint8_t cipher, uint16_t& key)
{
    uint8_t const plain = uint8_t(cipher ^ (key >> 8));
    key = uint16_t((cipher + key) * kC1 + kC2);
    return plain;
}

void T1Parser::decryptArray(std::vector<uint8_t>& bytes, uint16_t key)
{
    for (uint8_t& b : bytes) b = decryptByte(b, key);
}

void T1Parser::decryptGlyph(std::vector<uint8_t>& bytes) const
{
    decryptArray(bytes, kCharKey);
}

// Bytes from 0x80 up come back negative. Zero can be data or the end, and ended_ tells which.
signed char T1Parser::get()
{
    if (in_ && !in_->good()) ended_ = true;
    if (!in_ || ended_) return 0;
    if (!decrypting_) {
        int const c = rawByte();
        if (c < 0) return 0;
        // Having taken the last text byte, rawByte has already moved to the binary segment; this
        // byte is still clear, and decryption starts with the next.
        if (binarySegment_) decrypting_ = true;
        return static_cast<signed char>(c);
    }
    int cipher = 0;
    if (hex_) {
        int a = rawByte();
        while (a >= 0 && a <= 0x20) a = rawByte();
        if (a < 0) return 0;
        int b = rawByte();
        while (b >= 0 && b <= 0x20) b = rawByte();
        if (b < 0) return 0;
        if (a >= 0x80 || b >= 0x80) throw Exception(4024);
        cipher = hexValue(a) * 16 + hexValue(b);
    } else {
        cipher = rawByte();
        if (cipher < 0) return 0;
    }
    return static_cast<signed char>(decryptByte(uint8_t(cipher), key_));
}

// The buffer may end up shorter than count when the data runs out, so its size is what counts.
void T1Parser::read(std::vector<uint8_t>& buffer, uint32_t count)
{
    buffer.clear();
    if (!in_ || ended_) return;
    // Byte by byte, so a length the file states is never allocated ahead of the bytes it has.
    for (uint32_t i = 0; i < count && !ended_; ++i) {
        signed char const c = get();
        if (ended_) break;
        buffer.push_back(static_cast<uint8_t>(c));
    }
}

void T1Parser::enterEexec()
{
    // In a PFB the clear text is read on until a binary segment switches decryption on; then the
    // four random lead bytes are dropped.
    if (pfb_) {
        while (!decrypting_ && !ended_) get();
        for (int i = 0; i < 4 && !ended_; ++i) get();
        return;
    }
    int c = rawByte();
    while (c == '\r' || c == '\n') c = rawByte();
    if (c < 0) return;
    // pos_ is already one past the first byte, so this is where the encrypted part starts, and
    // reading resumes there after the look ahead.
    std::streamoff const start = std::streamoff(pos_ - 1);
    int four[4] = {c, rawByte(), rawByte(), rawByte()};
    // Four hex digits in a row mean the hex form; one other byte among them means binary.
    hex_ = std::all_of(four, four + 4, isHex);
    in_->clear();
    in_->seekg(start);
    pos_ = uint64_t(start);
    // Looking ahead may have met the end of a very short file, so the flag is taken back along
    // with the position.
    ended_ = false;
    decrypting_ = true;
    key_ = kEexecKey;
    std::string random;
    for (int i = 0; i < 4; ++i) random += char(get());
    if (iequals(random, "adbe")) {
        // A program marked as not really encrypted: the rest is clear text.
        while (!ended_ && static_cast<unsigned char>(get()) >= 0x20) {
        }
        decrypting_ = false;
        hex_ = false;
    }
}

void T1Parser::leaveEexec()
{
    if (!pfb_ && decrypting_) {
        decrypting_ = false;
        hex_ = false;
    }
}

// Blanks after a token are consumed, while a delimiter is kept for the next call: "/A{12" gives
// "/A", "{" and "12". A comment comes back as one token running to the line end. Data that ends in
// mid-token still returns what was gathered.
bool T1Parser::readToken(std::string& token)
{
    token.clear();
    if (!in_ || ended_) return false;
    if (hasPending_) {
        hasPending_ = false;
        // A pending slash begins a name, so reading goes on; another delimiter is a whole token by
        // itself.
        if (pending_ != '/') {
            token = pending_;
            return true;
        }
        token = "/";
    } else {
        signed char c = get();
        while (!ended_ && c <= 0x20) c = get();
        if (ended_) return false;
        if (std::strchr("{}[]()<>", c) && c != 0) {
            token = char(c);
            return true;
        }
        token = char(c);
    }
    bool const comment = token[0] == '%';
    for (;;) {
        signed char const c = get();
        if (ended_) break;
        if (c == '\r' || c == '\n') break;
        if (comment) {
            token += char(c);
            continue;
        }
        if (c == ' ' || c == '\t') break;
        if (isDelimiter(char(c))) {
            pending_ = char(c);
            hasPending_ = true;
            break;
        }
        token += char(c);
    }
    return true;
}

// Understands radix numbers: 8#101 gives 65 and 16#FF gives 255. A missing token gives 0.
int32_t T1Parser::readInteger()
{
    std::string t;
    if (!readToken(t)) return 0;
    size_t const hash = t.find('#');
    if (hash == std::string::npos) return int32_t(std::strtol(t.c_str(), nullptr, 10));
    long const base = std::strtol(t.substr(0, hash).c_str(), nullptr, 10);
    std::string digits = t.substr(hash + 1);
    // For digits that are all zeros the search finds nothing, and the minimum makes the erase
    // cover the whole string, which then reads as 0.
    digits.erase(0, std::min(digits.find_first_not_of('0'), digits.size()));
    return int32_t(std::strtol(digits.c_str(), nullptr, base == 8 || base == 16 ? int(base) : 10));
}

double T1Parser::readDouble()
{
    std::string t;
    if (!readToken(t)) return 0;
    return std::strtod(t.c_str(), nullptr);
}

bool T1Parser::readBool()
{
    std::string t;
    if (readToken(t)) {
        if (iequals(t, "true")) return true;
        if (iequals(t, "false")) return false;
    }
    throw Exception(4005);
}

// Tokens before the opening parenthesis are skipped. readToken returns that parenthesis without
// taking the next byte, so get continues at the first character of the text. Balanced inner
// parentheses stay in it: (a(b)c) gives a(b)c.
bool T1Parser::readString(std::string& text)
{
    text.clear();
    std::string t;
    do {
        if (!readToken(t)) return false;
    } while (t.empty() || t[0] != '(');
    int depth = 1;
    while (!ended_) {
        signed char c = get();
        if (ended_) break;
        if (c == '(') {
            ++depth;
        } else if (c == ')') {
            if (--depth == 0) break;
        } else if (c == '\\') {
            c = get();
            if (ended_) break;
            if (c == 't') {
                text += '\t';
            } else if (c == 'r') {
                text += '\r';
            } else if (c == 'n') {
                text += '\n';
            } else if (c >= '0' && c <= '7') {
                int v = c - '0';
                for (int k = 1; k < 3; ++k) {
                    int const next = in_ ? in_->peek() : -1;
                    if (next < '0' || next > '7') break;
                    v = v * 8 + (get() - '0');
                }
                text += char(v);
            } else {
                text += char(c);
            }
            continue;
        }
        text += c < 0x21 ? ' ' : char(c);
    }
    return true;
}

// Values are stored flat and counts describes the nesting: [[1 2][3 4]] yields 1 2 3 4 with
// counts[0] = 2 and counts[1] = 2, the longest run at that depth. A flat [1 2 3] has counts[0] =
// 3.
bool T1Parser::readArray(std::vector<int32_t>* integers, std::vector<double>* reals, int32_t counts[16])
{
    if (integers) integers->clear();
    if (reals) reals->clear();
    std::fill(counts, counts + kArrayDepth, 0);
    std::string t;
    if (!readToken(t) || (t != "[" && t != "{")) return false;
    int depth = 0;
    int32_t run = 0;
    while (readToken(t)) {
        if (t == "[" || t == "{") {
            if (depth < kArrayDepth) ++counts[depth];
            run = 0;
            ++depth;
        } else if (t == "]" || t == "}") {
            if (depth == 0) break;
            if (depth < kArrayDepth) counts[depth] = std::max(counts[depth], run);
            run = 0;
            --depth;
        } else {
            bool const room = (integers ? integers->size() : reals ? reals->size() : 0) < kArrayValues;
            if (room) {
                if (integers) integers->push_back(int32_t(std::strtol(t.c_str(), nullptr, 0)));
                if (reals) reals->push_back(std::strtod(t.c_str(), nullptr));
            }
            // Values beyond the storage limit are still counted, so a count may exceed the number
            // of stored values.
            ++run;
        }
    }
    // A flat array counts its values at depth 0.
    if (counts[0] == 0) counts[0] = run;
    return in_ && !ended_;
}

// Finds the word only outside braces, so the same word within a procedure is passed over. A stray
// closing brace does not push the depth below zero.
bool T1Parser::skipTo(std::string const& word)
{
    int depth = 0;
    std::string t;
    while (readToken(t)) {
        if (t == "{") ++depth;
        else if (t == "}") depth = std::max(0, depth - 1);
        else if (depth == 0 && t == word) return true;
    }
    return false;
}

bool T1Parser::isDefine(std::string const& token) const
{
    return token == defineName_;
}

// Stops after a definition, not at a line end: at "def" outside braces, or at the font's own
// define name at any depth.
bool T1Parser::skipToEOL()
{
    int depth = 0;
    std::string t;
    while (readToken(t)) {
        if (t == "{") ++depth;
        else if (t == "}") depth = std::max(0, depth - 1);
        else if ((depth == 0 && iequals(t, "def")) || isDefine(t)) return true;
    }
    return false;
}

} // namespace t1
