// PKCS#7 structures, certificates read from openssl's files, and the signer's attributes.
#define OPENSSL_SUPPRESS_DEPRECATED
#include "tessaron/signing/pkcs7_sign.h"

#include "tessaron/signing/pvk.h"
#include "tessaron/signing/sign_font.h"

#include "signing_fixtures.h"

#include <gtest/gtest.h>
#include <openssl/rsa.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>

using namespace dsig;
using namespace signing_test;

namespace {

using Bytes = std::vector<unsigned char>;

// Decodes straight from the given bytes, with init() run before the object asks the decoder for
// anything. The bytes have to outlive the call, not the object: callers pass temporaries and use
// the object afterwards.
template <class T>
bool decodeFrom(T& object, Bytes const& bytes)
{
    MemoryStream ms(bytes.data(), static_cast<int>(bytes.size()));
    BER_decoder d(&ms);
    d.init();
    return object.decode(d);
}

// Looks for the needle as one unbroken run of bytes, wherever it falls; it does not follow the DER
// structure. An empty needle would match anything.
bool contains(Bytes const& hay, Bytes const& needle)
{
    return std::search(hay.begin(), hay.end(), needle.begin(), needle.end()) != hay.end();
}

// A certificate made by openssl with the given extension lines (none: a version 1 certificate).
Bytes makeCertificate(std::string const& name, std::string const& extensions, std::string const& keyAlg = "rsa:1024")
{
    std::string d = fixtures().dir + "/";
    std::string ext = extensions.empty() ? "" : " -extfile " + d + name + ".ext";
    // The temporary stream closes at the end of this statement, so the extension file is complete
    // on disk before openssl opens it.
    if (!extensions.empty()) std::ofstream(d + name + ".ext") << extensions;
    std::string keyArgs = keyAlg == "ec" ? "-newkey ec -pkeyopt ec_paramgen_curve:prime256v1" : "-newkey " + keyAlg;
    // Three chained steps: a request with a new key, the certificate issued by the test CA with
    // serial 77, and its conversion from PEM to DER. If one step fails the result is empty, which
    // callers check. The name goes unquoted into the shell command and the subject, so it has to
    // be a plain word.
    if (run("cd " + d + " && openssl req " + keyArgs + " -nodes -keyout " + name + ".key -out " + name +
            ".csr -subj /CN=" + name + " && openssl x509 -req -in " + name + ".csr -CA ca.pem -CAkey ca.key " +
            "-set_serial 77 -days 30 -out " + name + ".pem" + ext + " && openssl x509 -in " + name +
            ".pem -outform DER -out " + name + ".der") != 0)
        return {};
    return readFile(d + name + ".der");
}

} // namespace

TEST(ContentInfo, EmptyContentAndItsDecoding)
{
    PKCS7_ContentInfo ci;
    ci.type.from_string("1.2.840.113549.1.7.1");
    // The outer length 0x0F is 15: 11 bytes of object identifier and 4 for the [0] wrapper around
    // an empty OCTET STRING.
    Bytes want = {0x30, 0x0F, 0x06, 0x09, 0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x07, 0x01, 0xA0, 0x02, 0x04, 0x00};
    EXPECT_EQ(encodeToBytes(ci), want);

    PKCS7_ContentInfo back;
    Bytes onlyOid = {0x30, 0x0B, 0x06, 0x09, 0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x07, 0x01};
    ASSERT_TRUE(decodeFrom(back, onlyOid));
    // With the content left out, the object falls back to an empty OCTET STRING (tag 4, length 0).
    // Encoding it therefore writes the wrapper that the input lacked, 17 bytes instead of 13.
    EXPECT_EQ(back.length, 0);
    EXPECT_TRUE(back.reference);
    EXPECT_EQ(back.tag, 4);
    EXPECT_EQ(encodeToBytes(back), want);

    PKCS7_ContentInfo captured;
    ASSERT_TRUE(decodeFrom(captured, want));
    // Content that was present in the input is marked by tag -1, not by its real tag 4, and still
    // encodes to the same bytes.
    EXPECT_EQ(captured.tag, -1);
    EXPECT_EQ(encodeToBytes(captured), want);
    Bytes two = {0x30, 0x11, 0x06, 0x09, 0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x07,
                 0x01, 0xA0, 0x04, 0x04, 0x00, 0x04, 0x00};
    // The [0] wrapper may hold one element only; a second empty OCTET STRING inside it is refused
    // although all the lengths add up.
    EXPECT_FALSE(decodeFrom(captured, two));
}

TEST(SignedData, DigestSetOrderAndOptionalParts)
{
    PKCS7_SignedData m;
    auto* ci = new PKCS7_ContentInfo;
    ci->type.from_string("1.2.840.113549.1.7.1");
    m.contentInfo = ObjectRef(ci);
    // The algorithms are appended out of order and with SHA-256 twice, so that sorting and the
    // removal of duplicates both show in the digest set.
    for (int alg : {algSHA256, algMD5, algSHA256}) {
        auto* si = new PKCS7_EncodedSignerInfo;
        si->digest = alg;
        si->version = ObjectRef(new ASN1_Null);
        m.signerInfos.append(ObjectRef(si));
    }
    Bytes b = encodeToBytes(m);
    Bytes md5 = {0x30, 0x0C, 0x06, 0x08, 0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x02, 0x05, 0x05, 0x00};
    Bytes sha256 = {0x30, 0x0D, 0x06, 0x09, 0x60, 0x86, 0x48, 0x01, 0x65, 0x03, 0x04, 0x02, 0x01, 0x05, 0x00};
    // 0x1D is 29: the 14 bytes of the MD5 identifier and the 15 of a single SHA-256 identifier.
    // MD5 comes first although its signer was appended second.
    Bytes set = {0x31, 0x1D};
    set.insert(set.end(), md5.begin(), md5.end());
    set.insert(set.end(), sha256.begin(), sha256.end());
    EXPECT_TRUE(contains(b, set));
    // No certificates, no revocation lists: the content info is followed by the signer set.
    Bytes infoThenSigners = {0x04, 0x00, 0x31};
    EXPECT_TRUE(contains(b, infoThenSigners));
}

TEST(SignedData, DecodingBundlesAndRefusals)
{
    ASSERT_TRUE(fixtures().ok);
    Bytes bundle = readFile(fixtures().bundleDer);
    PKCS7_SignedData m;
    ASSERT_TRUE(decodeFrom(m, bundle));
    EXPECT_EQ(m.certificates.count(), 2);
    EXPECT_EQ(m.signerInfos.count(), 0);
    // The certificates re-encode to their input bytes, and so does the whole bundle's content.
    Bytes signer = readFile(fixtures().signerDer);
    // The bundle holds the signer certificate in second place, hence index 1.
    EXPECT_EQ(encodeToBytes(*m.certificates[1]), signer);

    Bytes v3 = bundle;
    // Version 3 instead of 1.
    Bytes version = {0x02, 0x01, 0x01};
    // The search stops at the first INTEGER 1, which is the message version because it precedes
    // the certificates. Changing only its last byte leaves every length valid, so the version
    // alone causes the refusal.
    auto pos = std::search(v3.begin(), v3.end(), version.begin(), version.end());
    ASSERT_NE(pos, v3.end());
    pos[2] = 3;
    EXPECT_FALSE(decodeFrom(m, v3));
    // Content type data instead of signedData.
    Bytes data = bundle;
    // Byte 14 ends the content type: a 4-byte SEQUENCE header, 2 bytes of identifier header, then
    // nine identifier bytes at 6 to 14. This holds while the bundle's outer length takes the
    // three-byte 82 form.
    data[14] = 0x01;
    EXPECT_FALSE(decodeFrom(m, data));

    // An INTEGER among the certificates is passed over.
    PKCS7_SignedData built;
    auto* ci = new PKCS7_ContentInfo;
    ci->type.from_string("1.2.840.113549.1.7.1");
    built.contentInfo = ObjectRef(ci);
    static unsigned char const integer[] = {0x02, 0x01, 0x05};
    built.certificates.append(ObjectRef(new ASN1_RawObject(integer, 3)));
    built.certificates.append(ObjectRef(new ASN1_RawObject(signer.data(), static_cast<int>(signer.size()))));
    Bytes withInteger = encodeToBytes(built);
    PKCS7_SignedData back;
    ASSERT_TRUE(decodeFrom(back, withInteger));
    // Two elements went in, and only the certificate is counted: the INTEGER neither stops the
    // decode nor takes a slot.
    EXPECT_EQ(back.certificates.count(), 1);
}

TEST(Certificates, WhatIsKeptOfThem)
{
    ASSERT_TRUE(fixtures().ok);
    // The kind is 1 when the extended key usage lists the identifier ending in 21, 2 when it also
    // lists the one ending in 22, and 0 otherwise, including for plain codeSigning or no
    // extensions. The "fifth" case puts the usage after four other extensions, so the decoder has
    // to walk past them.
    struct Case {
        std::string name;
        std::string extensions;
        int kind;
    } const cases[] = {
        {"v1", "", 0},
        {"individual", "extendedKeyUsage=1.3.6.1.4.1.311.2.1.21\n", 1},
        {"both", "extendedKeyUsage=critical,1.3.6.1.4.1.311.2.1.21,1.3.6.1.4.1.311.2.1.22\n", 2},
        {"fifth",
         "basicConstraints=CA:FALSE\nkeyUsage=digitalSignature\nsubjectKeyIdentifier=hash\n"
         "authorityKeyIdentifier=keyid\nextendedKeyUsage=1.3.6.1.4.1.311.2.1.21\n",
         1},
        {"plain", "extendedKeyUsage=codeSigning\n", 0},
    };
    for (auto const& c : cases) {
        Bytes der = makeCertificate(c.name, c.extensions);
        ASSERT_FALSE(der.empty()) << c.name;
        PKCS7_certificate cert;
        ASSERT_TRUE(decodeFrom(cert, der)) << c.name;
        EXPECT_EQ(cert.x509->signingKind, c.kind) << c.name;
        EXPECT_EQ(encodeToBytes(cert), der);
        // The serial number is kept with its tag and length, while the exponent and modulus below
        // are content bytes alone. The exponent 01 00 01 is 65537.
        EXPECT_EQ(cert.x509->serialNumber, (Bytes{0x02, 0x01, 77}));
        EXPECT_EQ(cert.x509->publicExponent, (Bytes{0x01, 0x00, 0x01}));
        EXPECT_EQ(cert.x509->modulus.size(), 129u); // 1024 bits and the leading 00
        // The issuer is kept as a whole element, starting at its SEQUENCE tag.
        EXPECT_EQ(cert.x509->issuer[0], 0x30);
    }
    // An elliptic curve key has no modulus or exponent to keep, so its certificate is refused even
    // though it is well formed.
    Bytes ec = makeCertificate("eckey", "", "ec");
    ASSERT_FALSE(ec.empty());
    PKCS7_certificate cert;
    EXPECT_FALSE(decodeFrom(cert, ec));
    // Cut anywhere, a certificate never decodes.
    Bytes der = readFile(fixtures().signerDer);
    // Starts with empty input and tries every seventh length. The full length is never reached,
    // because n stays below the size, so each attempt has to fail.
    for (size_t n = 0; n < der.size(); n += 7) {
        PKCS7_certificate cut;
        EXPECT_FALSE(decodeFrom(cut, Bytes(der.begin(), der.begin() + static_cast<long>(n)))) << n;
    }
}

namespace {

// A positive result is the length of the message. Otherwise the result is an error code and the
// message stays empty.
struct Signed {
    Bytes message;
    int result = 0;
};

// Signs the content with the fixture signer's key, whatever certificates are passed. A list
// without the signer certificate therefore exercises the search for a matching certificate. A null
// name or URL leaves that attribute out.
Signed signWith(std::vector<std::string> const& certFiles, int authority, char const* name, char const* url,
                std::string const& content = "content", CryptoAlgorithm alg = algSHA256)
{
    Signed s;
    DCOArray<PKCS7_certificate> certs;
    for (auto const& f : certFiles) {
        // Grows the array by one and decodes into the new last element. The DER bytes last for one
        // turn of the loop only, while the certificates are used after it.
        certs.resize(certs.count() + 1);
        Bytes der = readFile(f);
        MemoryStream ms(der.data(), static_cast<int>(der.size()));
        BER_decoder d(&ms);
        d.init();
        EXPECT_TRUE(certs[certs.count() - 1].decode(d)) << f;
    }
    RSA* rsa = RSA_new();
    FileStream key;
    key.Open(fixtures().plainPvk.c_str());
    EXPECT_EQ(import_pvk(&key, "", rsa), 0);
    // RSA objects are reference counted. The holder needs a reference of its own, because RSA_free
    // below gives up the one from RSA_new before the holder is destroyed at return.
    RefPtr<rsa_st> holder(rsa, true);
    unsigned char* out = nullptr;
    s.result = pkcs7_sign_data(certs.data(), certs.count(), reinterpret_cast<unsigned char const*>(content.data()),
                               static_cast<int>(content.size()), alg, authority, name, url, &out, &holder);
    // The message comes back in a heap buffer that the caller frees, so it is copied out first.
    // When nothing was allocated, out is still null and free does nothing.
    if (s.result > 0) s.message.assign(out, out + s.result);
    std::free(out);
    RSA_free(rsa);
    return s;
}

// A SEQUENCE of one object identifier, 1.3.6.1.4.1.311.2.1.21. The bytes 82 37 are the arc 311 (2
// * 128 + 55) and the last byte 0x15 is 21; the commercial form below ends in 0x16, 22.
Bytes const individual = {0x30, 0x0C, 0x06, 0x0A, 0x2B, 0x06, 0x01, 0x04, 0x01, 0x82, 0x37, 0x02, 0x01, 0x15};
Bytes const commercial = {0x30, 0x0C, 0x06, 0x0A, 0x2B, 0x06, 0x01, 0x04, 0x01, 0x82, 0x37, 0x02, 0x01, 0x16};

} // namespace

TEST(Signer, PicksTheKeysCertificateAndKeepsAllInOrder)
{
    ASSERT_TRUE(fixtures().ok);
    // The unrelated certificate goes first, so a signer that simply took the first entry would
    // name the wrong issuer and serial number.
    Signed s = signWith({fixtures().otherDer, fixtures().signerDer}, 0, "Ab", nullptr);
    ASSERT_GT(s.result, 0);
    PKCS7_SignedData m;
    ASSERT_TRUE(decodeFrom(m, s.message));
    ASSERT_EQ(m.certificates.count(), 2);
    EXPECT_EQ(encodeToBytes(*m.certificates[0]), readFile(fixtures().otherDer));
    auto* si = static_cast<PKCS7_EncodedSignerInfo*>(m.signerInfos[0].get());
    Bytes issuerAndSerial = encodeToBytes(*si->issuerAndSerialNumber);
    Bytes serial = {0x02, 0x02, 0x12, 0x34}; // the signer certificate's serial, 4660
    EXPECT_TRUE(contains(issuerAndSerial, serial));
    // The signer certificate lists individual code signing.
    Bytes attrs = encodeToBytes(*si->authenticatedAttributes);
    EXPECT_TRUE(contains(attrs, individual));
    // The program name is written as big-endian UTF-16: "Ab" becomes 00 41 00 62, four bytes under
    // tag 80, inside a [0] wrapper of six.
    EXPECT_TRUE(contains(attrs, Bytes{0xA0, 0x06, 0x80, 0x04, 0x00, 0x41, 0x00, 0x62}));
    // Re-encoding the decoded message reproduces it.
    EXPECT_EQ(encodeToBytes(m), s.message);
    // The same inputs sign to the same bytes.
    EXPECT_EQ(signWith({fixtures().otherDer, fixtures().signerDer}, 0, "Ab", nullptr).message, s.message);

    // A certificate for another key counts the same as having no certificate at all.
    EXPECT_EQ(signWith({fixtures().otherDer}, 0, nullptr, nullptr).result, signNoCertificate);
    EXPECT_EQ(signWith({}, 0, nullptr, nullptr).result, signNoCertificate);
}

TEST(Signer, AttributesAndAuthority)
{
    ASSERT_TRUE(fixtures().ok);
    struct Case {
        int authority;
        Bytes statement;
    } const cases[] = {{0, individual}, {1, individual}, {2, commercial}};
    // Authority 0 and 1 both give the individual statement for this certificate. Authority 2 gives
    // the commercial one, so an explicit request prevails over what the certificate lists.
    for (auto const& c : cases) {
        Signed s = signWith({fixtures().signerDer}, c.authority, nullptr, nullptr);
        ASSERT_GT(s.result, 0);
        EXPECT_TRUE(contains(s.message, c.statement)) << c.authority;
        // Neither program name nor URL: the opus info is the empty SEQUENCE.
        Bytes opus = {0x06, 0x0A, 0x2B, 0x06, 0x01, 0x04, 0x01, 0x82, 0x37, 0x02, 0x01, 0x0C, 0x31, 0x02, 0x30, 0x00};
        EXPECT_TRUE(contains(s.message, opus));
    }
    Signed url = signWith({fixtures().signerDer}, 2, "\xE9", "http://x");
    // The single byte E9 becomes the UTF-16 unit 00 E9: each byte of the name is taken as one
    // character, not as UTF-8.
    EXPECT_TRUE(contains(url.message, Bytes{0xA0, 0x04, 0x80, 0x02, 0x00, 0xE9}));
    // The URL stays one byte per character: 8 bytes under tag 80, so the [1] wrapper holds 2 + 8 =
    // 10, 0x0A.
    EXPECT_TRUE(contains(url.message, Bytes{0xA1, 0x0A, 0x80, 0x08, 'h', 't', 't', 'p', ':', '/', '/', 'x'}));
    // A 2048-bit key signs with 256 bytes.
    Bytes sig256 = {0x04, 0x82, 0x01, 0x00};
    EXPECT_TRUE(contains(url.message, sig256));
}

// Found by fuzzing: a bundle whose certificate element could not be copied was read again and
// again. The first byte of the fixture is the fuzz target's selector.
TEST(SignedData, UncopyableCertificateEndsTheDecode)
{
    Bytes input = readFile(std::string(ORVANTA_TEST_DATA_DIR) + "/signing/regressions/bundle_certificate_not_copied.bin");
    // More than one byte is needed so that something is left to decode once the selector has been
    // dropped.
    ASSERT_GT(input.size(), 1u);
    PKCS7_SignedData m;
    EXPECT_FALSE(decodeFrom(m, Bytes(input.begin() + 1, input.end())));
}

namespace {

// Puts a tag and length before the content. Lengths under 128 take one byte; longer ones take 82
// and two bytes, so 300 becomes 82 01 2C. The content has to stay below 65536 bytes, since only
// the low 16 bits of the length are written.
Bytes wrap(unsigned char tag, Bytes const& content)
{
    Bytes out{tag};
    size_t n = content.size();
    if (n < 128) {
        out.push_back(static_cast<unsigned char>(n));
    } else {
        out.push_back(0x82);
        out.push_back(static_cast<unsigned char>(n >> 8));
        out.push_back(static_cast<unsigned char>(n));
    }
    out.insert(out.end(), content.begin(), content.end());
    return out;
}

Bytes concat(std::vector<Bytes> const& parts)
{
    Bytes out;
    for (auto const& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

} // namespace

TEST(Certificates, ExtendedForm)
{
    ASSERT_TRUE(fixtures().ok);
    Bytes der = readFile(fixtures().signerDer);
    for (unsigned char version : {0, 1}) {
        // The certificate sits beside a version number inside two SEQUENCEs and a [0] wrapper.
        // Version 0 decodes and 1 is refused. The fields come from the inner certificate, but
        // encoding gives back the whole wrapper.
        Bytes extended = wrap(0xA0, wrap(0x30, wrap(0x30, concat({{0x02, 0x01, version}, der}))));
        PKCS7_certificate cert;
        EXPECT_EQ(decodeFrom(cert, extended), version == 0) << int(version);
        if (version == 0) {
            EXPECT_EQ(encodeToBytes(cert), extended);
            EXPECT_EQ(cert.x509->serialNumber, (Bytes{0x02, 0x02, 0x12, 0x34}));
        }
    }
}

TEST(SignerInfo, DigestAlgorithmsAndExactRewriting)
{
    // Builds the smallest signer info that has every part: version 1, an empty issuer, the digest
    // algorithm, [0] authenticated attributes, an empty signature algorithm, a two-byte signature
    // and empty [1] unauthenticated attributes. Only the digest identifier varies.
    auto info = [](Bytes const& oid) {
        Bytes alg = wrap(0x30, concat({wrap(0x06, oid), {0x05, 0x00}}));
        return wrap(0x30, concat({{0x02, 0x01, 0x01}, {0x30, 0x00}, alg, {0xA0, 0x02, 0x05, 0x00}, {0x30, 0x00},
                                  {0x04, 0x02, 0xAA, 0xBB}, {0xA1, 0x00}}));
    };
    Bytes md5 = info({0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x02, 0x05});
    PKCS7_EncodedSignerInfo si;
    ASSERT_TRUE(decodeFrom(si, md5));
    EXPECT_EQ(si.digest, algMD5);
    EXPECT_EQ(encodeToBytes(si), md5);
    PKCS7_EncodedSignerInfo md2;
    // The identifier ending in 02 is MD2. It differs from the accepted input in one byte, so the
    // refusal comes from the algorithm.
    EXPECT_FALSE(decodeFrom(md2, info({0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x02, 0x02})));
    // Something after the unauthenticated attributes.
    Bytes extra = md5;
    // The length grows from 31 to 33, still in its one-byte form, so the added NULL lies inside
    // the SEQUENCE and not after it.
    extra[1] += 2;
    extra.push_back(0x05);
    extra.push_back(0x00);
    PKCS7_EncodedSignerInfo trailing;
    EXPECT_FALSE(decodeFrom(trailing, extra));
}
