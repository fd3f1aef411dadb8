// ASN.1 objects that encode themselves in DER in two passes (measure with a null stream, then write).
#pragma once

#include "tessaron/signing/RefPtr.h"
#include "tessaron/signing/streams.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace dsig {

class ASN1_decoder;

// The four characters of a kind code as one big-endian number.
constexpr int fourcc(char a, char b, char c, char d)
{
    return static_cast<int>((uint32_t(uint8_t(a)) << 24) | (uint32_t(uint8_t(b)) << 16) | (uint32_t(uint8_t(c)) << 8) |
                            uint32_t(uint8_t(d)));
}

// Form bits beyond the identifier's top three: force the high tag form, force the long length.
enum : int { formHighTag = 0x08, formLongLength = 0x10 };

// Identifier and length octets of one object: written (or only counted with a null stream).
int ASN1_object(OutputStream* out, int tag, int form, int length);
// Read back; a length of -1 is the indefinite form. Returns the header's size.
int ASN1_object(InputStream* in, int& tag, int& form, int& length);
// Measuring only.
inline int ASN1_object(std::nullptr_t, int tag, int form, int length)
{
    return ASN1_object(static_cast<OutputStream*>(nullptr), tag, form, length);
}
// One base-128 number of at most 5 octets and 32 bits; returns the octets read.
int ASN1_base128(InputStream* in, int& value);

class ASN1_Object {
public:
    virtual ~ASN1_Object() = default;
    virtual int get_type() const { return fourcc('A', 'B', 'S', 'T'); }
    virtual int encode(OutputStream* out);
    virtual int decode(InputStream* in);
    virtual bool decode(ASN1_decoder& d);
};

using ObjectRef = RefPtr<ASN1_Object>;
using ObjectList = DCOArray<ObjectRef>;

class ASN1_Oid : public ASN1_Object {
public:
    std::vector<int32_t> values;

    ASN1_Oid() = default;
    explicit ASN1_Oid(char const* text) { from_string(text); }

    int get_type() const override { return fourcc(' ', 'O', 'I', 'D'); }
    int count() const { return static_cast<int>(values.size()); }
    int encode(OutputStream* out) override;
    int decode(InputStream* in) override;
    using ASN1_Object::decode;

    bool from_string(char const* text);
    int to_string(char* out, int size) const;
    bool operator==(char const* text) const;
    bool operator==(ASN1_Oid const& o) const { return values == o.values; }

    // The content octets' length (without header); throws -5812 when it cannot be encoded.
    int contentLength() const;
    // Fills the components from content octets.
    void setContent(unsigned char const* content, int length);
};

// An object kept as bytes: with `tag` -1 the bytes are a complete encoding written unchanged.
class ASN1_RawObject : public ASN1_Object {
public:
    int tag = -1;
    int form = 0;
    unsigned char const* data = nullptr;
    int length = 0;
    bool reference = false;

    ASN1_RawObject() = default;
    // Borrowed bytes, written as they are.
    ASN1_RawObject(void const* bytes, int len) : data(static_cast<unsigned char const*>(bytes)), length(len), reference(true) {}
    ~ASN1_RawObject() override { clear(); }
    ASN1_RawObject(ASN1_RawObject const&) = delete;
    ASN1_RawObject& operator=(ASN1_RawObject const&) = delete;

    int get_type() const override { return fourcc(' ', 'R', 'A', 'W'); }
    int encode(OutputStream* out) override;
    bool decode(ASN1_decoder& d) override;
    using ASN1_Object::decode;
    virtual int decode(OutputStream* out) { return encode(out); }

    void clear();
    void setOwned(std::vector<unsigned char> bytes);
    void setBorrowed(void const* bytes, int len);

private:
    std::vector<unsigned char> owned;
};

class ASN1_Octet : public ASN1_RawObject {
public:
    ASN1_Octet() = default;
    ASN1_Octet(void const* bytes, int len) : ASN1_RawObject(bytes, len) {}
    int get_type() const override { return fourcc(' ', 'O', 'C', 'T'); }
    int encode(OutputStream* out) override;
    int decode(InputStream* in) override;
    using ASN1_RawObject::decode;
};

class ASN1_Null : public ASN1_Object {
public:
    int get_type() const override { return fourcc('N', 'U', 'L', 'L'); }
    int encode(OutputStream* out) override;
    int decode(InputStream* in) override;
    using ASN1_Object::decode;
};

// A container; `tag` -1 writes the items without a header of its own.
class ASN1_Sequence : public ASN1_Object {
public:
    int tag = 16;
    int form = 1;
    ObjectList items;

    ASN1_Sequence() = default;
    ASN1_Sequence(int t, int f) : tag(t), form(f) {}
    int get_type() const override { return fourcc(' ', 'S', 'E', 'Q'); }
    int encode(OutputStream* out) override;
    using ASN1_Object::decode;

    void add(ASN1_Object* child) { items.append(ObjectRef(child)); }
    void add(ObjectRef child) { items.append(std::move(child)); }
};

// n bytes of the stream.
std::vector<unsigned char> readBytes(InputStream* in, int n);

// Measures an object, encodes it into a buffer of exactly that size and hands the buffer back.
std::vector<unsigned char> encodeToBytes(ASN1_Object& object);

} // namespace dsig
