// What the signer keeps of an X.509 certificate, and a signer information read as raw parts.
#pragma once

#include "tessaron/signing/ber.h"

#include <vector>

namespace dsig {

class X509_certificate {
public:
    ASN1_Oid keyAlgorithm;
    // Least significant byte first, as the INTEGER's content reversed.
    std::vector<unsigned char> modulus;
    std::vector<unsigned char> publicExponent;
    // Complete encodings, header included.
    std::vector<unsigned char> issuer;
    std::vector<unsigned char> serialNumber;
    // 0 no code-signing purpose; 1 individual; 2 commercial.
    int signingKind = 0;

    virtual ~X509_certificate() = default;
    virtual int get_type() const { return fourcc('X', '5', '0', '9'); }
    bool decode(ASN1_decoder& d);
};

class X509_ExtKeyUsage : public ASN1_Object {
public:
    DCOArray<ASN1_Oid> usages;
    bool decode(ASN1_decoder& d) override;
    using ASN1_Object::decode;
};

// CryptoAlgorithm values, also the stored preference values.
enum CryptoAlgorithm : int { algMD5 = 0, algSHA1 = 1, algSHA256 = 256, algSHA384 = 384, algSHA512 = 512 };

class PKCS7_EncodedSignerInfo : public ASN1_Object {
public:
    ObjectRef version;
    ObjectRef issuerAndSerialNumber;
    ObjectRef digestAlgorithm;
    ObjectRef authenticatedAttributes;
    ObjectRef digestEncryptionAlgorithm;
    ObjectRef encryptedDigest;
    ObjectRef unauthenticatedAttributes;
    int digest = algMD5;

    int get_type() const override { return fourcc('P', '7', 'E', 'S'); }
    int encode(OutputStream* out) override;
    bool decode(ASN1_decoder& d) override;
    using ASN1_Object::decode;
};

// The digest algorithm named by an identifier; false for any other.
bool algorithmFromOid(ASN1_Oid const& oid, CryptoAlgorithm& alg);

} // namespace dsig
