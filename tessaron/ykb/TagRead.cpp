// Reading tagged records; legacy CJK strings are recognised by ICU's charset detector and converted.
#include "tessaron/ykb/TagRead.h"

#include <unicode/ucnv.h>
#include <unicode/ucsdet.h>
#include <unicode/ustring.h>

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>
#include <vector>

namespace ts {

namespace {

// Strings are read piecewise, so a length a hostile file states is never allocated ahead of its bytes.
size_t const kPiece = 65536;

// Reads the record layer from a stream: a head of tag and length, then a payload that is read as
// little-endian values or text, or skipped. The wider number readers build on the 16-bit one and
// leave a short read in the stream's state, which the record functions test. Text can go through
// ICU's charset detector and then by way of UTF-16 to UTF-8, with the closers releasing the ICU
// handles on each return path.
struct DetectorCloser {
    void operator()(UCharsetDetector* d) const { ucsdet_close(d); }
};

struct ConverterCloser {
    void operator()(UConverter* c) const { ucnv_close(c); }
};

// Compares without regard to case and gives the name in lower case, so Big5 becomes big5, while
// Shift_JIS and CP932 both become shift_jis. A name not in the list gives the empty string, which
// means no conversion.
std::string cjkName(char const* name)
{
    static char const* const cjk[] = {"EUC-JP",     "Shift_JIS",  "ISO-2022-JP", "Big5",       "GB2312",
                                      "EUC-CN",     "EUC-KR",     "EUC",         "CNS",        "BIG5-CP950",
                                      "CP932",      "ISO-2022-KR", "GBK",        "GB18030",    "BIG5-HKSCS",
                                      "ISO-2022-CN", "HZ-GB-2312"};
    for (char const* c : cjk) {
        if (strcasecmp(c, name) != 0) continue;
        if (strcasecmp(name, "Shift_JIS") == 0 || strcasecmp(name, "CP932") == 0) return "shift_jis";
        std::string lower(name);
        for (char& ch : lower) ch = char(std::tolower(static_cast<unsigned char>(ch)));
        return lower;
    }
    return {};
}

} // namespace

std::string detectCjkEncoding(std::string const& bytes)
{
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UCharsetDetector, DetectorCloser> detector(ucsdet_open(&status));
    if (U_FAILURE(status) || !detector) return {};
    ucsdet_setText(detector.get(), bytes.data(), int32_t(bytes.size()), &status);
    UCharsetMatch const* match = ucsdet_detect(detector.get(), &status);
    if (U_FAILURE(status) || !match) return {};
    char const* name = ucsdet_getName(match, &status);
    if (U_FAILURE(status) || !name) return {};
    return cjkName(name);
}

// A read that ends exactly on the last byte still succeeds; one that comes up short sets the fail
// bit and gives false.
bool TagRead::read(void* buffer, size_t n)
{
    if (!in_) return false;
    in_->read(static_cast<char*>(buffer), std::streamsize(n));
    return in_->good();
}

uint8_t TagRead::b()
{
    if (!in_) return 255;
    // At the end get returns -1, which the cast turns into 255. A real byte can have that value
    // too, so only the stream's state tells them apart.
    int const c = in_->get();
    return static_cast<uint8_t>(c);
}

uint16_t TagRead::us()
{
    unsigned char c[2] = {0, 0};
    // The zeros stand in for bytes that a short read does not deliver.
    read(c, 2);
    return static_cast<uint16_t>(c[0] | (c[1] << 8));
}

int16_t TagRead::s()
{
    return static_cast<int16_t>(us());
}

uint32_t TagRead::ul()
{
    // The low half is read in a statement of its own, because the order of two calls within one
    // expression is not fixed.
    uint32_t const low = us();
    return low | (uint32_t(us()) << 16);
}

int32_t TagRead::l()
{
    return static_cast<int32_t>(ul());
}

float TagRead::f()
{
    uint32_t const bits = ul();
    float v = 0;
    std::memcpy(&v, &bits, 4);
    return v;
}

double TagRead::r()
{
    uint64_t const low = ul();
    uint64_t const bits = low | (uint64_t(ul()) << 32);
    double v = 0;
    std::memcpy(&v, &bits, 8);
    return v;
}

bool TagRead::getTag(uint16_t& tag, uint32_t& length)
{
    tag = kEndTag;
    length = 0;
    if (!in_ || !in_->good()) return in_ != nullptr;
    // The end of the stream right at a record boundary is the format's end, not an error.
    if (in_->peek() == std::char_traits<char>::eof()) {
        in_->clear(in_->rdstate() | std::ios::eofbit);
        return true;
    }
    uint16_t const word = us();
    uint16_t const shortLength = us();
    if (!good()) return false;
    tag = word;
    length = shortLength;
    // Bit 15 marks the long form, where the length goes on in another word: 0x8005, 0x0000, 0x0001
    // gives tag 5 and length 65536.
    if (word & 0x8000) {
        tag = word & 0x7FFF;
        length |= uint32_t(us()) << 16;
    }
    if (!good()) {
        tag = kEndTag;
        length = 0;
        return false;
    }
    return true;
}

bool TagRead::skip(uint32_t count)
{
    if (!in_) return false;
    std::streamoff const here = in_->tellg();
    if (here < 0) return false;
    in_->seekg(std::streamoff(uint32_t(here) + uint64_t(count)));
    return in_->good();
}

bool TagRead::getData(char* buffer, uint32_t count)
{
    if (count == 0) return true;
    if (!in_ || !buffer) return false;
    return read(buffer, count);
}

bool TagRead::getString(std::string& text, uint32_t count, bool detect)
{
    text.clear();
    if (count == 0) return true;
    if (!in_) return false;
    for (uint32_t left = count; left > 0;) {
        size_t const n = std::min<size_t>(left, kPiece);
        size_t const at = text.size();
        text.resize(at + n, '\0');
        in_->read(&text[at], std::streamsize(n));
        if (!in_->good()) {
            // Keeps the bytes that did arrive: gcount covers the last piece only, and at is the
            // length of the pieces before it.
            text.resize(at + size_t(std::max<std::streamsize>(in_->gcount(), 0)));
            return false;
        }
        left -= uint32_t(n);
    }
    if (!detect) return true;
    std::string const name = detectCjkEncoding(text);
    // From here on trouble still returns true, because text holds the raw bytes until the final
    // swap.
    if (name.empty()) return true;
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UConverter, ConverterCloser> conv(ucnv_open(name.c_str(), &status));
    if (U_FAILURE(status) || !conv) return true;
    std::vector<UChar> units(2 * size_t(count) + 1);
    status = U_ZERO_ERROR;
    int32_t const got =
        ucnv_toUChars(conv.get(), units.data(), int32_t(units.size()), text.data(), int32_t(text.size()), &status);
    if (got <= 0) return true;
    int32_t need = 0;
    status = U_ZERO_ERROR;
    // This pass has no buffer and only measures. ICU reports that as an overflow, so this one
    // error status is expected.
    u_strToUTF8(nullptr, 0, &need, units.data(), got, &status);
    if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status)) return true;
    std::string utf8(size_t(need), '\0');
    status = U_ZERO_ERROR;
    // There is no room for a terminator here; ICU gives only a warning for that, which U_FAILURE
    // does not count.
    u_strToUTF8(&utf8[0], need, nullptr, units.data(), got, &status);
    if (U_FAILURE(status)) return true;
    text.swap(utf8);
    return true;
}

bool TagRead::skipToTag(uint16_t wanted, uint32_t& length)
{
    for (;;) {
        uint16_t tag = kEndTag;
        uint32_t len = 0;
        if (!getTag(tag, len)) return false;
        if (!skip(len)) return false;
        if (!good()) return false;
        // The payload of the match has been passed as well by now, so a caller that wants it must
        // go back by the length given.
        if (tag == wanted) {
            length = len;
            return true;
        }
    }
}

} // namespace ts
