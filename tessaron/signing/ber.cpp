// BER reading: a stack of open objects, each counting the bytes of its content consumed.
#include "tessaron/signing/ber.h"

#include <cstring>

namespace dsig {

// Reads nested objects from a forward-only stream without building a tree. get_object reads one
// header and holds it, repeating the same answer until a getter, next_object or enter_object
// consumes the object. Each open container is a level that counts its bytes, and end_object skips
// what is left and adds the total to the parent. This setup must come before any reading, as it
// pushes the outermost level and clears the held state.
void BER_decoder::init()
{
    levels.clear();
    Level outer;
    outer.length = source->Left();
    // With an unknown size the outer level is treated like an indefinite object.
    if (outer.length < 0) outer.length = -1;
    levels.append(outer);
    peeked = false;
    bits = -1;
}

BER_decoder::Level& BER_decoder::inner()
{
    if (levels.empty()) throw -2;
    return levels[levels.count() - 1];
}

bool BER_decoder::get_object(int& t, int& f)
{
    if (peeked) {
        t = tag;
        f = form;
        return true;
    }
    Level& lv = inner();
    // The level is used up: false comes back without reading, however often it is asked.
    if (lv.length >= 0 && lv.consumed >= lv.length) return false;
    // Keeps a copy of the header octets, which get_encoded_object later writes out unchanged.
    DupStream dup(header, sizeof header, source);
    int n = ASN1_object(&dup, tag, form, length);
    header_len = dup.used;
    // The header is counted as soon as it is read, the content only when it is consumed.
    lv.consumed += n;
    // Two zero octets close an indefinite level. Setting its length to the bytes counted so far,
    // the pair included, makes it a definite, finished level, so later calls return false and
    // end_object has a total to pass on.
    if (lv.length < 0 && tag == 0 && form == 0 && length == 0) {
        lv.length = lv.consumed;
        return false;
    }
    // Nothing this library reads comes near this; beyond it a length only sizes a hostile allocation.
    if (length > maxObjectLength) throw error(errObjectTooLong);
    if (lv.length >= 0) {
        // A child may not reach past its container: with 10 bytes in the level and 4 consumed, a
        // child of 7 is refused. Testing consumed first keeps the subtraction from going negative.
        if (lv.consumed > lv.length || (length >= 0 && length > lv.length - lv.consumed)) throw error(errObjectTooLong);
    }
    bits = -1;
    peeked = true;
    t = tag;
    f = form;
    return true;
}

void BER_decoder::needObject()
{
    int t, f;
    if (!get_object(t, f)) throw error(errWrongObject);
}

void BER_decoder::needDefinite()
{
    if (length < 0) throw error(errWrongObject);
}

void BER_decoder::readContent(void* buffer, int n)
{
    source->Read(buffer, n);
    inner().consumed += n;
}

// Unlike readContent this leaves the level's count alone, so the callers adjust consumed
// themselves.
void BER_decoder::skip(int n)
{
    unsigned char block[4096];
    while (n > 0) {
        int k = n > 4096 ? 4096 : n;
        source->Read(block, k);
        n -= k;
    }
}

void BER_decoder::next_object()
{
    needObject();
    // No length tells how far to skip, so the object is opened and end_object walks its children.
    // That recursion is bounded by maxLevels.
    if (length < 0) {
        enter_object();
        end_object();
        return;
    }
    skip(length);
    inner().consumed += length;
    peeked = false;
    bits = -1;
}

void BER_decoder::enter_object()
{
    needObject();
    if (levels.count() >= maxLevels) throw error(errWrongObject);
    Level lv;
    lv.tag = tag;
    lv.form = form;
    lv.length = length;
    levels.append(lv);
    peeked = false;
}

void BER_decoder::end_object()
{
    Level& lv = inner();
    if (lv.length >= 0) {
        // A held header not yet consumed is already counted; its content is skipped with the rest.
        skip(lv.length - lv.consumed);
        lv.consumed = lv.length;
    } else {
        int t, f;
        while (get_object(t, f)) next_object();
    }
    peeked = false;
    // Looked up again instead of through lv, since next_object can append levels and may move the
    // storage. By now an indefinite level has its real length.
    int closed = levels[levels.count() - 1].length;
    levels.resize(levels.count() - 1);
    if (!levels.empty()) inner().consumed += closed;
    bits = -1;
}

int BER_decoder::get_int()
{
    needObject();
    if (tag != 2 || form != 0) throw error(errWrongObject);
    if (length < 1 || length > 4) throw error(errIntegerSize);
    unsigned char b[4];
    readContent(b, length);
    peeked = false;
    // Starts from all ones for a negative number so that short encodings keep their sign: FF gives
    // -1, while 00 80 gives 128.
    uint32_t v = (b[0] & 0x80) ? 0xFFFFFFFFu : 0;
    for (int i = 0; i < length; ++i) v = v << 8 | b[i];
    return static_cast<int>(v);
}

int BER_decoder::get_big_int(void* buffer, int size)
{
    // A null buffer only asks for the length and leaves the header held, so a second call can
    // fetch the number.
    if (!buffer) {
        needObject();
        needDefinite();
        return length;
    }
    needObject();
    if (tag != 2 || form != 0) throw error(errWrongObject);
    if (length < 1) throw error(errIntegerSize);
    if (length > size) throw error(errBufferTooSmall);
    auto* p = static_cast<unsigned char*>(buffer);
    // The number goes to the end of the buffer first. With size 4, content 01 00 becomes 00 00 01
    // 00 and, once reversed, 00 01 00 00; the result is still 2.
    int len = length;
    // Sign-extended to the buffer's size, then turned least significant byte first.
    readContent(p + (size - len), len);
    peeked = false;
    std::memset(p, (p[size - len] & 0x80) ? 0xFF : 0x00, static_cast<size_t>(size - len));
    for (int i = 0, j = size - 1; i < j; ++i, --j) std::swap(p[i], p[j]);
    return len;
}

int BER_decoder::get_oid(ASN1_Oid& oid)
{
    needObject();
    if (tag != 6 || form != 0) throw error(errWrongObject);
    if (length < 1) throw error(errWrongObject);
    int len = length;
    std::vector<unsigned char> content;
    unsigned char piece[256];
    // Read in pieces so that memory grows with the bytes received, not with the length claimed.
    for (int left = len; left > 0;) {
        int n = left > 256 ? 256 : left;
        readContent(piece, n);
        content.insert(content.end(), piece, piece + n);
        left -= n;
    }
    peeked = false;
    oid.setContent(content.data(), len);
    return len;
}

int BER_decoder::get_octet(void* buffer, int size)
{
    needObject();
    needDefinite();
    if (!buffer) return length;
    // Thrown before any content is read, with the header still held, so the call can be repeated
    // with a larger buffer.
    if (length > size) throw error(errBufferTooSmall);
    int len = length;
    readContent(buffer, len);
    peeked = false;
    return len;
}

int BER_decoder::get_string(char* buffer, int size)
{
    // No terminator is added; the returned length is the only mark of the end.
    return get_octet(buffer, size);
}

int BER_decoder::get_wide_string(wchar_t*, int)
{
    assertFailed("get_wide_string is not supported");
}

int BER_decoder::get_bit_string(void* buffer, int size)
{
    needObject();
    needDefinite();
    // The leading octet is read once and its result kept in bits, so asking for the size and then
    // fetching works. Reducing length keeps next_object correct in between. Length 3 with 4 unused
    // bits leaves 2 bytes and 12 bits.
    if (bits < 0) {
        if (length == 0) throw error(errBitString);
        unsigned char unused;
        readContent(&unused, 1);
        --length;
        if (unused > 7 || (length == 0 && unused != 0)) throw error(errBitString);
        bits = 8 * length - unused;
    }
    if (!buffer) return bits;
    int need = (bits + 7) / 8;
    if (need > size) throw error(errBufferTooSmall);
    int len = length;
    readContent(buffer, len);
    peeked = false;
    int result = bits;
    bits = -1;
    return result;
}

void BER_decoder::get_utc_time(ASN1_UTCTime& time)
{
    needObject();
    if (tag != 23 || form != 0) throw error(errWrongObject);
    // The shortest form is YYMMDDhhmmZ with 11 characters, the longest YYMMDDhhmmss+hhmm with 17.
    if (length < 11 || length > 17) throw error(errUtcTime);
    char text[18] = {};
    int len = length;
    readContent(text, len);
    peeked = false;
    auto two = [&](int at) {
        if (at + 1 >= len || text[at] < '0' || text[at] > '9' || text[at + 1] < '0' || text[at + 1] > '9')
            throw error(errUtcTime);
        return (text[at] - '0') * 10 + (text[at + 1] - '0');
    };
    time.has_seconds = true;
    int yy = two(0);
    // Two-digit years split at 40: 39 is 2039, 40 is 1940.
    time.year = yy < 40 ? 2000 + yy : 1900 + yy;
    time.month = two(2);
    time.day = two(4);
    time.hour = two(6);
    time.minute = two(8);
    int at = 10;
    // Seconds are optional, so a digit here means seconds and anything else must be the zone.
    if (text[at] >= '0' && text[at] <= '8') {
        time.second = two(at);
        at += 2;
    } else {
        time.second = 0;
        time.has_seconds = false;
    }
    if (at >= len) throw error(errUtcTime);
    char zone = text[at];
    if (zone == 'Z') {
        time.tz_hour = 0;
        time.tz_minute = 0;
    } else if (zone == '+' || zone == '-') {
        int h = two(at + 1), m = two(at + 3);
        // Both parts carry the sign: -0530 gives -5 and -30.
        time.tz_hour = zone == '-' ? -h : h;
        time.tz_minute = zone == '-' ? -m : m;
    } else {
        throw error(errUtcTime);
    }
}

int BER_decoder::get_encoded_object(OutputStream& out)
{
    needObject();
    // Written before the children are read, because their headers overwrite this buffer.
    out.Write(header, header_len);
    int head = header_len;
    if (length >= 0) {
        unsigned char piece[256];
        for (int left = length; left > 0;) {
            int n = left > 256 ? 256 : left;
            source->Read(piece, n);
            out.Write(piece, n);
            left -= n;
        }
        inner().consumed += length;
        peeked = false;
        return head + length;
    }
    enter_object();
    int children = 0;
    int t, f;
    while (get_object(t, f)) children += get_encoded_object(out);
    // get_object has already read the closing pair, so nothing is left to skip and this only
    // closes the level. The pair never reached the output and is written below.
    end_object();
    static unsigned char const eoc[2] = {0, 0};
    out.Write(eoc, 2);
    return head + children + 2;
}

// On success the header stays held, so the next getter or enter_object works on this same object.
void expectObject(ASN1_decoder& d, int tag, int form)
{
    int t, f;
    if (!d.get_object(t, f) || t != tag || f != form) throw error(errWrongObject);
}

std::vector<unsigned char> captureObject(ASN1_decoder& d)
{
    MemoryStream copy(MemoryStream::defaultStep);
    d.get_encoded_object(copy);
    return copy.GetBuffer();
}

} // namespace dsig
