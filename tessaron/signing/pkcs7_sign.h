// Digest algorithms, and the PKCS#7 signer that writes an Authenticode signature with RSA.
#pragma once

#include "tessaron/signing/SignedData.h"

#include <cstddef>

namespace dsig {

unsigned char* codeAlg(CryptoAlgorithm alg, unsigned char const* data, unsigned long size, unsigned char* digest);
char const* getOID(CryptoAlgorithm alg);
int getHashLen(CryptoAlgorithm alg);
bool isValidAlgorithm(int alg);

// One attribute: a type and its values.
class PKCS7_Attribute : public ASN1_Object {
public:
    ASN1_Oid type;
    ObjectList values;

    PKCS7_Attribute() = default;
    explicit PKCS7_Attribute(char const* oid) : type(oid) {}
    int get_type() const override { return fourcc('P', '7', 'A', 'T'); }
    int encode(OutputStream* out) override;
    using ASN1_Object::decode;
};

// A signer information that digests the content and signs while it is written.
class PKCS7_SignerInfo : public ASN1_Object {
public:
    ObjectRef contentInfo;
    RefPtr<rsa_st> key;
    ObjectRef issuer;
    ObjectRef serialNumber;
    ObjectList authenticatedAttributes;
    ObjectList unauthenticatedAttributes;
    CryptoAlgorithm algorithm = algMD5;

    int get_type() const override { return fourcc('P', '7', 'S', 'I'); }
    int encode(OutputStream* out) override;
    int encode_content(OutputStream* out);
    using ASN1_Object::decode;

private:
    // The authenticated attributes' content, with the two attributes this signer adds.
    int attributes(OutputStream* out, unsigned char const* digest);
};

enum { signNoCertificate = -5801, signEncodeFailed = -5802 };

// Signs `content` (the indirect-data SEQUENCE's contents) and hands back a malloc'ed DER message.
int pkcs7_sign_data(PKCS7_certificate* certificates, int count, unsigned char const* content, int contentLength,
                    CryptoAlgorithm algorithm, int authority, char const* programName, char const* url,
                    unsigned char** out, RefPtr<rsa_st>* key);

} // namespace dsig
