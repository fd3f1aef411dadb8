// The Authenticode signer: picks the key's certificate, adds the publisher attributes, signs with RSA.
#define OPENSSL_SUPPRESS_DEPRECATED
#include "tessaron/signing/pkcs7_sign.h"

#include "tessaron/signing/pvk.h"

#include <openssl/bn.h>
#include <openssl/md5.h>
#include <openssl/rsa.h>
#include <openssl/sha.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace dsig {

// Signs a block of content with an RSA key and returns the finished PKCS #7 message.
// pkcs7_sign_data finds the certificate that matches the key, builds the attributes and the
// signer, and encodes the message twice, first to size the buffer and then to fill it. The signer
// shares one content object with the message, so both work on the same type and bytes. The digests
// and the signature are computed inside the writing pass, so the lengths measured before must
// already allow for them.
void refDelete(rsa_st* p)
{
    RSA_free(p);
}

// codeAlg, getOID and getHashLen abort on a value outside this list, so a new algorithm has to be
// added to all four.
bool isValidAlgorithm(int alg)
{
    return alg == algMD5 || alg == algSHA1 || alg == algSHA256 || alg == algSHA384 || alg == algSHA512;
}

// digest needs room for getHashLen(alg) bytes, at most 64.
unsigned char* codeAlg(CryptoAlgorithm alg, unsigned char const* data, unsigned long size, unsigned char* digest)
{
    switch (alg) {
    case algMD5: return MD5(data, size, digest);
    case algSHA1: return SHA1(data, size, digest);
    case algSHA256: return SHA256(data, size, digest);
    case algSHA384: return SHA384(data, size, digest);
    case algSHA512: return SHA512(data, size, digest);
    }
    assertFailed("false");
}

char const* getOID(CryptoAlgorithm alg)
{
    switch (alg) {
    case algMD5: return "1.2.840.113549.2.5";
    case algSHA1: return "1.3.14.3.2.26";
    case algSHA256: return "2.16.840.1.101.3.4.2.1";
    case algSHA384: return "2.16.840.1.101.3.4.2.2";
    case algSHA512: return "2.16.840.1.101.3.4.2.3";
    }
    assertFailed("false");
}

int getHashLen(CryptoAlgorithm alg)
{
    switch (alg) {
    case algMD5: return 16;
    case algSHA1: return 20;
    case algSHA256: return 32;
    case algSHA384: return 48;
    case algSHA512: return 64;
    }
    assertFailed("false");
}

int PKCS7_Attribute::encode(OutputStream* out)
{
    // Lengths are worked out from the inside: values, then the set around them, then the sequence.
    // A 20-byte digest under a type of 9 content octets gives 22 for the value, 24 with the set
    // header, 35 with the type and 37 in total.
    int set = 0;
    for (auto& v : values) set += v->encode(nullptr);
    int content = type.encode(nullptr) + ASN1_object(nullptr, 17, 1, set) + set;
    int head = ASN1_object(out, 16, 1, content);
    if (!out) return head + content;
    int len = type.encode(out) + ASN1_object(out, 17, 1, set);
    for (auto& v : values) len += v->encode(out);
    check(len == content, "len == written_len");
    return head + len;
}

// Writes the attributes without an outer header, because the caller needs the same bytes under two
// different ones. Content type and message digest are built afresh on each call and come after the
// stored attributes.
int PKCS7_SignerInfo::attributes(OutputStream* out, unsigned char const* digest)
{
    auto* ci = static_cast<PKCS7_ContentInfo*>(contentInfo.get());
    PKCS7_Attribute contentType("1.2.840.113549.1.9.3");
    // The attribute takes shared ownership of its values, while the type is a plain member of the
    // content object, so a copy is handed over.
    auto* typeCopy = new ASN1_Oid;
    typeCopy->values = ci->type.values;
    contentType.values.append(ObjectRef(typeCopy));
    PKCS7_Attribute messageDigest("1.2.840.113549.1.9.4");
    static unsigned char const zeros[64] = {};
    // The digest is unknown while measuring; zeros of the same length give the same size.
    messageDigest.values.append(ObjectRef(new ASN1_Octet(digest ? digest : zeros, getHashLen(algorithm))));
    int len = 0;
    for (auto& a : authenticatedAttributes) len += a->encode(out);
    len += contentType.encode(out);
    len += messageDigest.encode(out);
    return len;
}

int PKCS7_SignerInfo::encode(OutputStream* out)
{
    int len = encode_content(nullptr);
    int head = ASN1_object(out, 16, 1, len);
    if (!out) return head + len;
    int total_len = encode_content(out);
    check(total_len == len, "total_len == len");
    return head + total_len;
}

int PKCS7_SignerInfo::encode_content(OutputStream* out)
{
    static unsigned char const version[3] = {0x02, 0x01, 0x01};
    PKCS7_AlgorithmId digestAlg(getOID(algorithm));
    PKCS7_AlgorithmId rsaAlg("1.2.840.113549.1.1.1");
    int issuerLen = issuer->encode(nullptr) + serialNumber->encode(nullptr);
    bool withAttributes = !authenticatedAttributes.empty();
    int attrLen = withAttributes ? attributes(nullptr, nullptr) : 0;
    int rsaSize = RSA_size(key.get());
    int unauthLen = 0;
    for (auto& a : unauthenticatedAttributes) unauthLen += a->encode(nullptr);

    // Gives the content size for a signature length: the key size when measuring, the real length
    // in the final check. It must list the same parts as the writing code below, so a field added
    // in one place has to be added in the other.
    auto rest = [&](int sigLen) {
        int n = 3 + ASN1_object(nullptr, 16, 1, issuerLen) + issuerLen + digestAlg.encode(nullptr);
        if (withAttributes) n += ASN1_object(nullptr, 0, 5, attrLen) + attrLen;
        n += rsaAlg.encode(nullptr) + ASN1_object(nullptr, 4, 0, sigLen) + sigLen;
        if (!unauthenticatedAttributes.empty()) n += ASN1_object(nullptr, 1, 5, unauthLen) + unauthLen;
        return n;
    };
    if (!out) return rest(rsaSize);

    // Digests and the signature are made only in the writing pass.
    auto* ci = static_cast<PKCS7_ContentInfo*>(contentInfo.get());
    unsigned char contentDigest[64];
    // Covers only the content bytes, without the header octets around them.
    codeAlg(algorithm, ci->data, static_cast<unsigned long>(ci->length), contentDigest);
    unsigned char signedDigest[64];
    std::vector<unsigned char> attrBytes;
    if (withAttributes) {
        MemoryStream ms(ASN1_object(nullptr, 17, 1, attrLen) + attrLen, 0);
        // The attributes are digested under a set header (tag 17), although the message carries
        // them under context tag 0. PKCS #7 defines the signature over the set form, so the header
        // must not be changed to match the output.
        ASN1_object(&ms, 17, 1, attrLen);
        attributes(&ms, contentDigest);
        attrBytes = ms.GetBuffer();
        codeAlg(algorithm, attrBytes.data(), attrBytes.size(), signedDigest);
    } else {
        // Without attributes the signature covers the content digest directly.
        std::memcpy(signedDigest, contentDigest, static_cast<size_t>(getHashLen(algorithm)));
    }
    // RSA_private_encrypt adds the padding but not the structure that names the digest algorithm,
    // so that is built here. For SHA-256 it takes 51 bytes: 15 for the algorithm, 34 for the
    // digest and 2 for the outer header.
    ASN1_Sequence digestInfo;
    auto* algSeq = new ASN1_Sequence;
    algSeq->add(new ASN1_Oid(getOID(algorithm)));
    algSeq->add(new ASN1_Null);
    digestInfo.add(algSeq);
    digestInfo.add(new ASN1_Octet(signedDigest, getHashLen(algorithm)));
    std::vector<unsigned char> info = encodeToBytes(digestInfo);
    std::vector<unsigned char> signature(static_cast<size_t>(rsaSize > 0 ? rsaSize : 1));
    // PKCS #1 padding takes at least 11 bytes, so SHA-256 needs a key of 62 bytes or more.
    int sigLen = RSA_private_encrypt(static_cast<int>(info.size()), info.data(), signature.data(), key.get(),
                                     RSA_PKCS1_PADDING);
    // A key too short for the digest info gives no signature; the message cannot be written.
    if (sigLen <= 0) throw error(signEncodeFailed);

    out->Write(version, 3);
    int len = 3;
    len += ASN1_object(out, 16, 1, issuerLen);
    len += issuer->encode(out) + serialNumber->encode(out);
    len += digestAlg.encode(out);
    if (withAttributes) {
        len += ASN1_object(out, 0, 5, attrLen);
        // Writes the very bytes that were digested, minus their set header. With attrLen 200 that
        // header is 31 81 C8, so writing starts at offset 3.
        out->Write(attrBytes.data() + (attrBytes.size() - static_cast<size_t>(attrLen)), attrLen);
        len += attrLen;
    }
    len += rsaAlg.encode(out);
    len += ASN1_object(out, 4, 0, sigLen);
    out->Write(signature.data(), sigLen);
    len += sigLen;
    if (!unauthenticatedAttributes.empty()) {
        len += ASN1_object(out, 1, 5, unauthLen);
        for (auto& a : unauthenticatedAttributes) len += a->encode(out);
    }
    check(len == rest(sigLen), "len == written_len");
    return len;
}

namespace {

// These arrays are complete encodings: the raw objects that borrow them keep tag -1 and write them
// unchanged.
unsigned char const spcUnknownFlags[] = {0x03, 0x05, 0x00, 0x03, 0x00, 0x00, 0x00};
unsigned char const spcStatementIndividual[] = {0x30, 0x0C, 0x06, 0x0A, 0x2B, 0x06, 0x01,
                                                0x04, 0x01, 0x82, 0x37, 0x02, 0x01, 0x15};
unsigned char const spcStatementCommercial[] = {0x30, 0x0C, 0x06, 0x0A, 0x2B, 0x06, 0x01,
                                                0x04, 0x01, 0x82, 0x37, 0x02, 0x01, 0x16};

bool sameNumber(BIGNUM const* a, std::vector<unsigned char> const& lsbFirst)
{
    BIGNUM* b = lend2BN(lsbFirst.data(), static_cast<int>(lsbFirst.size()));
    // A failed conversion counts as no match; BN_clear_free accepts null.
    bool same = b && BN_cmp(a, b) == 0;
    BN_clear_free(b);
    return same;
}

// Owned bytes written as one primitive element.
class OwnedPrimitive : public ASN1_RawObject {
public:
    OwnedPrimitive(int t, std::vector<unsigned char> bytes)
    {
        setOwned(std::move(bytes));
        tag = t;
        // Form 4 is the context class without the constructed bit, so tag 0 is written as 0x80.
        form = 4;
    }
};

} // namespace

// Returns the message length and sets *out to a buffer from malloc that the caller releases with
// free. On failure one of the sign error codes is returned and *out is left alone.
int pkcs7_sign_data(PKCS7_certificate* certificates, int count, unsigned char const* content, int contentLength,
                    CryptoAlgorithm algorithm, int authority, char const* programName, char const* url,
                    unsigned char** out, RefPtr<rsa_st>* key)
{
    check(authority >= 0 && authority <= 2, "auth >= 0 && auth <= 2");
    if (count < 1 || !key || !key->get()) return signNoCertificate;
    BIGNUM const* n = nullptr;
    BIGNUM const* e = nullptr;
    // The numbers still belong to the key and must not be freed here.
    RSA_get0_key(key->get(), &n, &e, nullptr);
    if (!n || !e) return signNoCertificate;
    PKCS7_certificate* signer = nullptr;
    for (int i = 0; i < count && !signer; ++i) {
        X509_certificate* x = certificates[i].x509.get();
        // Modulus and exponent must both match; the first certificate that fits is used.
        if (x && sameNumber(e, x->publicExponent) && sameNumber(n, x->modulus)) signer = &certificates[i];
    }
    if (!signer) return signNoCertificate;

    auto* ci = new PKCS7_ContentInfo;
    ObjectRef ciRef(ci);
    ci->type.from_string("1.3.6.1.4.1.311.2.1.4");
    ci->setBorrowed(content, contentLength);
    // The header is made from tag and form (0x30), so content has to be the inside of a sequence
    // without its own header.
    ci->tag = 16;
    ci->form = 1;

    // With neither a name nor an address this stays an empty sequence, and its attribute is still
    // written.
    auto* opus = new ASN1_Sequence;
    ObjectRef opusRef(opus);
    if (programName) {
        std::vector<unsigned char> units;
        for (char const* p = programName; *p; ++p) {
            // Each character becomes a 16-bit unit, high byte first. The name Ab ends up as A0 06
            // 80 04 00 41 00 62, with the outer tag from the wrapping sequence.
            units.push_back(0);
            units.push_back(static_cast<unsigned char>(*p));
        }
        auto* wrap = new ASN1_Sequence(0, 5);
        wrap->add(new OwnedPrimitive(0, std::move(units)));
        opus->add(wrap);
    }
    if (url) {
        auto* wrap = new ASN1_Sequence(1, 5);
        wrap->add(new OwnedPrimitive(0, std::vector<unsigned char>(url, url + std::strlen(url))));
        opus->add(wrap);
    }

    auto* si = new PKCS7_SignerInfo;
    ObjectRef siRef(si);
    si->contentInfo = ciRef;
    si->key = *key;
    X509_certificate* x = signer->x509.get();
    // Issuer and serial number are borrowed from the certificate as complete encodings, so it must
    // stay alive until the message is written.
    si->issuer = ObjectRef(new ASN1_RawObject(x->issuer.data(), static_cast<int>(x->issuer.size())));
    si->serialNumber = ObjectRef(new ASN1_RawObject(x->serialNumber.data(), static_cast<int>(x->serialNumber.size())));
    si->algorithm = algorithm;
    auto* a1 = new PKCS7_Attribute("1.3.6.1.4.1.311.2.1.12");
    a1->values.append(opusRef);
    si->authenticatedAttributes.append(ObjectRef(a1));
    auto* a2 = new PKCS7_Attribute("1.3.6.1.4.1.311.40.1");
    a2->values.append(ObjectRef(new ASN1_RawObject(spcUnknownFlags, sizeof spcUnknownFlags)));
    si->authenticatedAttributes.append(ObjectRef(a2));
    // Authority 1 forces the individual statement and 2 the commercial one; 0 follows the
    // certificate, where any signingKind other than 1 means commercial.
    bool individual = authority == 1 || (authority == 0 && x->signingKind == 1);
    auto* a3 = new PKCS7_Attribute("1.3.6.1.4.1.311.2.1.11");
    if (individual)
        a3->values.append(ObjectRef(new ASN1_RawObject(spcStatementIndividual, sizeof spcStatementIndividual)));
    else
        a3->values.append(ObjectRef(new ASN1_RawObject(spcStatementCommercial, sizeof spcStatementCommercial)));
    si->authenticatedAttributes.append(ObjectRef(a3));

    PKCS7_SignedData message;
    message.contentInfo = ciRef;
    message.signerInfos.append(siRef);
    // All certificates passed in go into the message, not just the signer's; entries without an
    // encoding are left out.
    for (int i = 0; i < count; ++i)
        if (certificates[i].raw) message.certificates.append(certificates[i].raw);

    try {
        int size = message.encode(nullptr);
        // Plain malloc, because ownership passes to the caller through a raw pointer.
        auto* buffer = static_cast<unsigned char*>(std::malloc(static_cast<size_t>(size)));
        if (!buffer) return signEncodeFailed;
        try {
            MemoryStream ms(buffer, size);
            int written = message.encode(&ms);
            *out = buffer;
            return written;
        } catch (...) {
            // The buffer is not yet handed over, so it is freed before the exception goes on. The
            // outer handler turns error into a return code; other exception types reach the
            // caller.
            std::free(buffer);
            throw;
        }
    } catch (error const&) {
        return signEncodeFailed;
    }
}

} // namespace dsig
