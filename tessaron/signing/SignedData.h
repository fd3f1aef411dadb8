// A PKCS#7 signed-data message, its algorithm identifiers and the certificates it carries.
#pragma once

#include "tessaron/signing/ContentInfo.h"
#include "tessaron/signing/x509.h"

namespace dsig {

class PKCS7_AlgorithmId {
public:
    ASN1_Oid algorithm;
    ASN1_RawObject parameters; // tag -1: written as they are

    PKCS7_AlgorithmId() = default;
    // An identifier with NULL parameters, as digest and RSA algorithms carry.
    explicit PKCS7_AlgorithmId(char const* oid);

    int get_type() const { return fourcc('P', '7', 'A', 'I'); }
    int encode(OutputStream* out);
};

// One certificate: the bytes it was read from, and what was parsed of it.
class PKCS7_certificate : public ASN1_Object {
public:
    ObjectRef raw;
    RefPtr<X509_certificate> x509;

    int get_type() const override { return fourcc('P', '7', 'E', 'C'); }
    int encode(OutputStream* out) override;
    bool decode(ASN1_decoder& d) override;
    using ASN1_Object::decode;
};

class PKCS7_SignedData : public ASN1_Object {
public:
    ASN1_Oid type;
    ObjectRef contentInfo;
    ObjectList certificates;
    ObjectList crls;
    ObjectList signerInfos;

    PKCS7_SignedData();

    int get_type() const override { return fourcc('P', '7', 'S', 'D'); }
    int encode(OutputStream* out) override;
    int encode_content(OutputStream* out);
    bool decode(ASN1_decoder& d) override;
    using ASN1_Object::decode;
};

} // namespace dsig
