// DER writing of the ASN.1 objects, their header octets and object identifiers.
#include "tessaron/signing/asn1.h"

#include "tessaron/signing/ber.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace dsig {

// Turns objects into DER bytes and reads simple ones back. Writing runs the same encode twice:
// with a null stream it only counts, and because a header carries the length of what follows, a
// container measures its items before it writes its own header. Reading takes the header first and
// then fetches as many content bytes as it announced. Malformed input throws error, while a call
// that a class does not support ends the process here.
void assertFailed(char const* what)
{
    std::fprintf(stderr, "signing: broken precondition: %s\n", what);
    std::abort();
}

// The low three bits of form become the top three of the identifier octet: form 1 with tag 16
// gives 0x30, form 5 with tag 0 gives 0xA0. At most 1 + 5 + 1 + 4 octets are produced, so buf
// cannot overflow.
int ASN1_object(OutputStream* out, int tag, int form, int length)
{
    unsigned char buf[16];
    int n = 0;
    if (tag >= 0 && tag <= 30 && !(form & formHighTag)) {
        buf[n++] = static_cast<unsigned char>((form & 7) << 5 | tag);
    } else {
        buf[n++] = static_cast<unsigned char>((form & 7) << 5 | 0x1F);
        unsigned v = static_cast<unsigned>(tag);
        unsigned char groups[5];
        int g = 0;
        // Groups of seven bits come out lowest first and are written back in reverse, with 0x80 on
        // all but the last. Tag 200 gives the groups 0x48, 0x01 and is written as 0x81 0x48 after
        // the leading octet.
        do {
            groups[g++] = static_cast<unsigned char>(v & 0x7F);
            v >>= 7;
        } while (v);
        while (g > 1) buf[n++] = static_cast<unsigned char>(groups[--g] | 0x80);
        buf[n++] = groups[0];
    }
    if (length >= 0 && length <= 127 && !(form & formLongLength)) {
        buf[n++] = static_cast<unsigned char>(length);
    } else {
        unsigned v = static_cast<unsigned>(length);
        // Counts the octets the length needs; the limit of 4 also keeps the shift below 32 bits. A
        // length of 300 (0x012C) is written as 82 01 2C, and 5 with formLongLength as 81 05.
        int k = 1;
        while (k < 4 && (v >> (8 * k))) ++k;
        buf[n++] = static_cast<unsigned char>(0x80 | k);
        for (int i = k - 1; i >= 0; --i) buf[n++] = static_cast<unsigned char>(v >> (8 * i));
    }
    if (out) out->Write(buf, n);
    return n;
}

int ASN1_base128(InputStream* in, int& value)
{
    // Five octets carry up to 35 bits, so the sum is kept in 64 bits and tested after each octet,
    // before a bit can be lost. value is set only once an octet without 0x80 ends the number.
    uint64_t v = 0;
    for (int i = 1; i <= 5; ++i) {
        unsigned char c;
        in->Read(&c, 1);
        v = v << 7 | (c & 0x7F);
        if (v > 0xFFFFFFFFu) throw error(errBase128);
        if (!(c & 0x80)) {
            value = static_cast<int>(static_cast<uint32_t>(v));
            return i;
        }
    }
    throw error(errBase128);
}

// The result counts the header octets only, not the content: 30 82 01 2C returns 4 with length
// 300. Long forms of more than four octets, or above the int range, throw; a long form holding a
// small number is accepted.
int ASN1_object(InputStream* in, int& tag, int& form, int& length)
{
    unsigned char c;
    in->Read(&c, 1);
    int n = 1;
    tag = c & 0x1F;
    form = c >> 5;
    if (tag == 31) n += ASN1_base128(in, tag);
    in->Read(&c, 1);
    ++n;
    if (!(c & 0x80)) {
        length = c;
    } else if (c == 0x80) {
        length = -1;
    } else {
        int k = c & 0x7F;
        if (k > 4) throw error(errLength);
        uint32_t v = 0;
        for (int i = 0; i < k; ++i) {
            in->Read(&c, 1);
            v = v << 8 | c;
        }
        n += k;
        if (v > 0x7FFFFFFFu) throw error(errLength);
        length = static_cast<int>(v);
    }
    return n;
}

// A count of zero or less returns an empty vector without touching the stream.
std::vector<unsigned char> readBytes(InputStream* in, int n)
{
    // In pieces, so that a hostile length costs only what the stream really holds.
    std::vector<unsigned char> out;
    unsigned char piece[256];
    for (int left = n; left > 0;) {
        int k = left > 256 ? 256 : left;
        in->Read(piece, k);
        out.insert(out.end(), piece, piece + k);
        left -= k;
    }
    return out;
}

// Subclasses override the directions they support, and the rest abort instead of throwing, so
// catching error does not help. ASN1_Sequence, for one, overrides encode but neither decode.
int ASN1_Object::encode(OutputStream*)
{
    assertFailed("encode of an abstract object");
}

int ASN1_Object::decode(InputStream*)
{
    assertFailed("decode of an abstract object");
}

bool ASN1_Object::decode(ASN1_decoder&)
{
    assertFailed("decode of an abstract object");
}

namespace {

// One octet for every seven bits and at least one, so 0 still takes an octet: 127 needs 1, 128
// needs 2, 113549 needs 3.
int base128Length(uint32_t v)
{
    int n = 1;
    while (v > 127) {
        v >>= 7;
        ++n;
    }
    return n;
}

void putBase128(OutputStream* out, uint32_t v)
{
    unsigned char buf[5];
    int n = base128Length(v);
    for (int i = n - 1; i >= 0; --i) {
        // Highest group first, with the continuation bit on all but the last: 840 becomes 86 48.
        buf[n - 1 - i] = static_cast<unsigned char>(((v >> (7 * i)) & 0x7F) | (i ? 0x80 : 0));
    }
    out->Write(buf, n);
}

} // namespace

int ASN1_Oid::contentLength() const
{
    // The first two components share one octet as 40 * first + second, which is why the second may
    // not exceed 39. For 1.2.840.113549 the length is 1 + 2 + 3 = 6.
    if (values.size() < 3 || values[0] < 0 || values[0] > 2 || values[1] < 0 || values[1] > 39)
        throw error(errOidEncode);
    int n = 1;
    for (size_t i = 2; i < values.size(); ++i) {
        if (values[i] < 0) throw error(errOidEncode);
        n += base128Length(static_cast<uint32_t>(values[i]));
    }
    return n;
}

int ASN1_Oid::encode(OutputStream* out)
{
    // Runs before any output, so an identifier that cannot be encoded throws with the stream
    // untouched.
    int len = contentLength();
    int total = ASN1_object(out, 6, 0, len) + len;
    if (out) {
        unsigned char first = static_cast<unsigned char>(values[0] * 40 + values[1]);
        out->Write(&first, 1);
        for (size_t i = 2; i < values.size(); ++i) putBase128(out, static_cast<uint32_t>(values[i]));
    }
    return total;
}

void ASN1_Oid::setContent(unsigned char const* content, int length)
{
    if (length < 1) throw error(errWrongObject);
    // The first octet gives two components, and each later octet without 0x80 ends one more. 2A 86
    // 48 86 F7 0D has two such octets, hence four components: 0x2A is 42, giving 1 and 2, then
    // follow 840 and 113549.
    int comps = 2;
    for (int i = 1; i < length; ++i)
        if (!(content[i] & 0x80)) ++comps;
    values.assign(static_cast<size_t>(comps), 0);
    int b = content[0];
    if (b < 40) {
        values[0] = 0;
        values[1] = b;
    } else if (b < 80) {
        values[0] = 1;
        values[1] = b - 40;
    } else {
        values[0] = 2;
        values[1] = b - 80;
    }
    MemoryStream rest(content + 1, length - 1);
    // As many numbers are read as end markers were counted, so the reads stay inside the content.
    for (int i = 2; i < comps; ++i) {
        int v = 0;
        ASN1_base128(&rest, v);
        values[static_cast<size_t>(i)] = v;
    }
}

int ASN1_Oid::decode(InputStream* in)
{
    int tag, form, length;
    int head = ASN1_object(in, tag, form, length);
    if (tag != 6 || form != 0 || length < 1) throw error(errWrongObject);
    std::vector<unsigned char> content = readBytes(in, length);
    setContent(content.data(), length);
    return head + length;
}

// True does not mean the identifier can be encoded: atoi turns a component without leading digits
// into 0, and the ranges are checked later by contentLength.
bool ASN1_Oid::from_string(char const* text)
{
    values.clear();
    if (!text) return false;
    char const* p = text;
    for (;;) {
        while (*p == ' ' || *p == '\t') ++p;
        char const* end = std::strchr(p, '.');
        size_t len = end ? static_cast<size_t>(end - p) : std::strlen(p);
        if (end && len > 15) {
            values.clear();
            return false;
        }
        char buf[32];
        size_t keep = len < sizeof buf - 1 ? len : sizeof buf - 1;
        std::memcpy(buf, p, keep);
        buf[keep] = 0;
        values.push_back(static_cast<int32_t>(std::atoi(buf)));
        if (!end) break;
        p = end + 1;
    }
    return true;
}

// A null buffer asks for the size including the terminator, but a successful write returns the
// length without it: 8 and then 7 for 1.2.840. A buffer that is too small gives -1 and stays
// unchanged.
int ASN1_Oid::to_string(char* out, int size) const
{
    std::string text;
    for (size_t i = 0; i < values.size(); ++i) {
        if (i) text += '.';
        text += std::to_string(values[i]);
    }
    int need = static_cast<int>(text.size()) + 1;
    if (values.empty()) need = 1;
    if (!out) return need;
    if (size < need) return -1;
    std::memcpy(out, text.c_str(), text.size() + 1);
    return static_cast<int>(text.size());
}

bool ASN1_Oid::operator==(char const* text) const
{
    ASN1_Oid other;
    if (!other.from_string(text)) return false;
    return other.values == values;
}

void ASN1_RawObject::clear()
{
    // data may point into owned, so both are reset together. The tag and form stay as they were.
    owned.clear();
    owned.shrink_to_fit();
    data = nullptr;
    length = 0;
    reference = false;
}

void ASN1_RawObject::setOwned(std::vector<unsigned char> bytes)
{
    clear();
    owned = std::move(bytes);
    // Points into this object's own vector, so a memberwise copy would point into another object's
    // buffer; the class forbids copying.
    data = owned.data();
    length = static_cast<int>(owned.size());
}

// The caller keeps ownership, and the bytes must outlive their use here.
void ASN1_RawObject::setBorrowed(void const* bytes, int len)
{
    clear();
    data = static_cast<unsigned char const*>(bytes);
    length = len;
    reference = true;
}

int ASN1_RawObject::encode(OutputStream* out)
{
    check(length >= 0, "length >= 0");
    int head = tag == -1 ? 0 : ASN1_object(out, tag, form, length);
    if (out && length) out->Write(data, length);
    return head + length;
}

bool ASN1_RawObject::decode(ASN1_decoder& d)
{
    clear();
    // The captured bytes include their own header; with tag -1 encode adds no second one.
    tag = -1;
    form = 0;
    try {
        setOwned(captureObject(d));
        return true;
    } catch (error const&) {
        return false;
    }
}

int ASN1_Octet::encode(OutputStream* out)
{
    check(length >= 0, "length >= 0");
    // The inherited tag and form are ignored: the header is that of an octet string whatever they
    // hold.
    int head = ASN1_object(out, 4, 0, length);
    if (out && length) out->Write(data, length);
    return head + length;
}

int ASN1_Octet::decode(InputStream* in)
{
    int t, f, len;
    int head = ASN1_object(in, t, f, len);
    // An indefinite length gives readBytes no count to work with, so it is refused first.
    if (len < 0) throw error(errWrongObject);
    setOwned(readBytes(in, len));
    return head + len;
}

int ASN1_Null::encode(OutputStream* out)
{
    static unsigned char const bytes[2] = {0x05, 0x00};
    if (out) out->Write(bytes, 2);
    return 2;
}

int ASN1_Null::decode(InputStream* in)
{
    int tag, form, length;
    ASN1_object(in, tag, form, length);
    if (tag != 5 || form != 0 || length != 0) throw error(errWrongObject);
    return 2;
}

int ASN1_Sequence::encode(OutputStream* out)
{
    int content = 0;
    for (auto& item : items) content += item->encode(nullptr);
    int head = tag == -1 ? 0 : ASN1_object(out, tag, form, content);
    if (!out) return head + content;
    int written = 0;
    for (auto& item : items) written += item->encode(out);
    // The header already holds the measured length, so an item whose two passes differ would
    // corrupt the encoding.
    check(content == written, "len == written_len");
    return head + written;
}

std::vector<unsigned char> encodeToBytes(ASN1_Object& object)
{
    int size = object.encode(nullptr);
    MemoryStream out(size, 0);
    int written = object.encode(&out);
    check(written == size, "written == measured");
    return out.GetBuffer();
}

} // namespace dsig
