// A forward-only pull reader of BER and DER encodings over any input stream.
#pragma once

#include "tessaron/signing/asn1.h"

namespace dsig {

struct ASN1_UTCTime {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    int tz_hour = 0, tz_minute = 0;
    bool has_seconds = true;
};

class ASN1_decoder {
public:
    virtual bool get_object(int& tag, int& form) = 0;
    virtual void next_object() = 0;
    virtual void enter_object() = 0;
    virtual void end_object() = 0;
    virtual int get_int() = 0;
    virtual int get_big_int(void* buffer, int size) = 0;
    virtual int get_oid(ASN1_Oid& oid) = 0;
    virtual int get_octet(void* buffer, int size) = 0;
    virtual int get_bit_string(void* buffer, int size) = 0;
    virtual int get_string(char* buffer, int size) = 0;
    virtual int get_wide_string(wchar_t* buffer, int size) = 0;
    virtual void get_utc_time(ASN1_UTCTime& time) = 0;
    virtual int get_encoded_object(OutputStream& out) = 0;

protected:
    ~ASN1_decoder() = default;
};

class BER_decoder : public ASN1_decoder {
public:
    struct Level {
        int tag = -1;
        int form = 0;
        int length = -1; // content length; -1 while an indefinite object is open
        int consumed = 0;
    };

    // Deeper nesting than this is refused: hostile input could otherwise nest without end.
    static constexpr int maxLevels = 64;
    static constexpr int maxObjectLength = 1 << 26;

    explicit BER_decoder(InputStream* src) : source(src) {}
    virtual ~BER_decoder() = default;

    void init();

    bool get_object(int& tag, int& form) override;
    void next_object() override;
    void enter_object() override;
    void end_object() override;
    int get_int() override;
    int get_big_int(void* buffer, int size) override;
    int get_oid(ASN1_Oid& oid) override;
    int get_octet(void* buffer, int size) override;
    int get_bit_string(void* buffer, int size) override;
    int get_string(char* buffer, int size) override;
    int get_wide_string(wchar_t* buffer, int size) override;
    void get_utc_time(ASN1_UTCTime& time) override;
    int get_encoded_object(OutputStream& out) override;

    // The held header's content length (-1 indefinite); valid after get_object reported one.
    int heldLength() const { return length; }
    int depth() const { return levels.count(); }
    Level const& level(int i) const { return levels[i]; }

private:
    bool peeked = false;
    int tag = 0;
    int form = 0;
    int length = 0;
    int bits = -1;
    int header_len = 0;
    unsigned char header[32] = {};
    InputStream* source;
    DCOArray<Level> levels;

    Level& inner();
    // Reads the header of the object to be consumed when none is held; false when none is left.
    void needObject();
    void needDefinite();
    void readContent(void* buffer, int n);
    void skip(int n);
};

// Throws -5804 unless the decoder reports a next object of this tag and form.
void expectObject(ASN1_decoder& d, int tag, int form);
// The complete encoding of the object reported next, consumed.
std::vector<unsigned char> captureObject(ASN1_decoder& d);

// A decoder over borrowed bytes, ready to read: the stacked readers of encoded parts.
struct MemoryDecoder {
    MemoryStream stream;
    BER_decoder decoder;

    MemoryDecoder(void const* bytes, int length) : stream(bytes, length), decoder(&stream) { decoder.init(); }
};

} // namespace dsig
