// A PKCS#7 content info: a content type and its content.
#pragma once

#include "tessaron/signing/ber.h"

namespace dsig {

class PKCS7_ContentInfo : public ASN1_Object {
public:
    ASN1_Oid type;
    unsigned char const* data = nullptr;
    int length = 0;
    bool reference = false;
    // Header written around the content; -1: the content is a complete encoding, written as it is.
    int tag = 4;
    int form = 0;

    PKCS7_ContentInfo() = default;
    PKCS7_ContentInfo(PKCS7_ContentInfo const&) = delete;
    PKCS7_ContentInfo& operator=(PKCS7_ContentInfo const&) = delete;

    int get_type() const override { return fourcc('P', '7', 'C', 'I'); }
    int encode(OutputStream* out) override;
    bool decode(ASN1_decoder& d) override;
    using ASN1_Object::decode;

    void setBorrowed(void const* bytes, int len);

private:
    std::vector<unsigned char> owned;
};

} // namespace dsig
