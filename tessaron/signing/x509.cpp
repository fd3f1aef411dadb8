// Reading certificates (public key, issuer, serial, code-signing purpose) and raw signer infos.
#include "tessaron/signing/x509.h"

namespace dsig {

namespace {

// Reads X.509 certificates and PKCS #7 signer infos by moving an ASN1_decoder through the encoding
// in its fixed order. expectObject checks the tag and form of the next object, enter_object and
// end_object bracket a constructed one, and next_object steps over one. The decode methods turn a
// thrown error into false, after which fields may be partly filled. A certificate is reduced to
// key, issuer, serial number and purpose, while a signer info keeps its parts raw for encode to
// write back.
std::vector<unsigned char> readBigInt(ASN1_decoder& d)
{
    expectObject(d, 2, 0);
    // The call with a null buffer gives the length only; the second one reads the same INTEGER
    // into the sized vector.
    int n = d.get_big_int(nullptr, 0);
    if (n < 1) throw error(errIntegerSize);
    std::vector<unsigned char> v(static_cast<size_t>(n));
    d.get_big_int(v.data(), n);
    return v;
}

} // namespace

bool X509_certificate::decode(ASN1_decoder& d)
{
    // Reset first, so that a reused object does not keep an earlier certificate's purpose.
    signingKind = 0;
    try {
        expectObject(d, 16, 1);
        d.enter_object();
        expectObject(d, 16, 1);
        d.enter_object();
        // A missing [0] means version 1, which is encoded as 0. Version 3 is encoded as 2, and the
        // extension test further down relies on that.
        int version = 0;
        int t, f;
        if (d.get_object(t, f) && t == 0 && f == 5) {
            d.enter_object();
            expectObject(d, 2, 0);
            version = d.get_int();
            d.end_object();
        }
        expectObject(d, 2, 0);
        serialNumber = captureObject(d);
        expectObject(d, 16, 1);
        d.next_object();
        expectObject(d, 16, 1);
        issuer = captureObject(d);
        // Validity and subject are stepped over in turn to reach the key; the standard fixes this
        // order.
        expectObject(d, 16, 1);
        d.next_object();
        expectObject(d, 16, 1);
        d.next_object();

        expectObject(d, 16, 1);
        d.enter_object();
        expectObject(d, 16, 1);
        d.enter_object();
        expectObject(d, 6, 0);
        d.get_oid(keyAlgorithm);
        // Only RSA keys are accepted, under either of two identifiers, because the key is read
        // below as a modulus and an exponent.
        if (!(keyAlgorithm == "1.2.840.113549.1.1.1") && !(keyAlgorithm == "2.5.8.1.1")) return false;
        d.end_object();
        expectObject(d, 3, 0);
        // The length is in bits: 2160 bits need 270 bytes. The buffer rounds up to hold a partial
        // byte, while the key reader gets whole bytes only.
        int bits = d.get_bit_string(nullptr, 0);
        std::vector<unsigned char> key(static_cast<size_t>((bits + 7) / 8));
        d.get_bit_string(key.data(), static_cast<int>(key.size()));
        {
            MemoryDecoder keyReader(key.data(), bits / 8);
            BER_decoder& kd = keyReader.decoder;
            expectObject(kd, 16, 1);
            kd.enter_object();
            modulus = readBigInt(kd);
            publicExponent = readBigInt(kd);
            if (kd.get_object(t, f)) return false;
            kd.end_object();
            kd.end_object();
        }
        d.end_object();

        // Extensions came with version 3. The loop passes over the optional unique identifiers,
        // tags 1 and 2, until it meets [3] or the end.
        if (version >= 2) {
            bool found = false;
            while (d.get_object(t, f)) {
                if (t == 3 && f == 5) {
                    found = true;
                    break;
                }
                d.next_object();
            }
            if (found) {
                d.enter_object();
                expectObject(d, 16, 1);
                d.enter_object();
                while (d.get_object(t, f)) {
                    expectObject(d, 16, 1);
                    d.enter_object();
                    ASN1_Oid id;
                    expectObject(d, 6, 0);
                    d.get_oid(id);
                    // The critical flag is left out of the encoding when false, so it is skipped
                    // only if present.
                    if (d.get_object(t, f) && t == 1 && f == 0) d.next_object();
                    if (id == "2.5.29.37" && d.get_object(t, f)) {
                        int n = d.get_octet(nullptr, 0);
                        std::vector<unsigned char> value(static_cast<size_t>(n));
                        d.get_octet(value.data(), n);
                        // The octet string wraps an encoding of its own, hence the second reader.
                        // If the usage list does not parse, signingKind stays as it was and the
                        // certificate can still be accepted.
                        MemoryDecoder valueReader(value.data(), n);
                        X509_ExtKeyUsage usage;
                        if (usage.decode(valueReader.decoder)) {
                            bool individual = false, commercial = false;
                            for (auto const& u : usage.usages) {
                                if (u == "1.3.6.1.4.1.311.2.1.22") commercial = true;
                                if (u == "1.3.6.1.4.1.311.2.1.21") individual = true;
                            }
                            // Commercial wins when both purposes are listed.
                            if (commercial)
                                signingKind = 2;
                            else if (individual)
                                signingKind = 1;
                        }
                    }
                    d.end_object();
                }
                d.end_object();
                d.end_object();
            }
        }
        d.end_object();
        // Behind the signed part come the signature algorithm and the signature itself; both must
        // be present, but neither is kept.
        expectObject(d, 16, 1);
        d.next_object();
        if (!d.get_object(t, f) || t != 3) throw error(errWrongObject);
        d.next_object();
        d.end_object();
        return true;
    } catch (error const&) {
        return false;
    }
}

// Identifiers are appended empty and then read in place, so a failure may leave those read so far.
// An empty sequence succeeds with no usages.
bool X509_ExtKeyUsage::decode(ASN1_decoder& d)
{
    try {
        expectObject(d, 16, 1);
        d.enter_object();
        int t, f;
        while (d.get_object(t, f)) {
            if (t != 6 || f != 0) throw error(errWrongObject);
            usages.append(ASN1_Oid());
            d.get_oid(usages[usages.count() - 1]);
        }
        d.end_object();
        return true;
    } catch (error const&) {
        return false;
    }
}

// alg is left untouched when the identifier is not in the table, so callers must test the result
// before using it.
bool algorithmFromOid(ASN1_Oid const& oid, CryptoAlgorithm& alg)
{
    static struct {
        char const* oid;
        CryptoAlgorithm alg;
    } const table[] = {{"1.2.840.113549.2.5", algMD5},
                       {"1.3.14.3.2.26", algSHA1},
                       {"2.16.840.1.101.3.4.2.1", algSHA256},
                       {"2.16.840.1.101.3.4.2.2", algSHA384},
                       {"2.16.840.1.101.3.4.2.3", algSHA512}};
    for (auto const& e : table) {
        if (oid == e.oid) {
            alg = e.alg;
            return true;
        }
    }
    return false;
}

namespace {

ObjectRef storeRaw(ASN1_decoder& d)
{
    auto* raw = new ASN1_RawObject;
    // The reference takes hold before decoding, so the object is released if the next line throws.
    ObjectRef ref(raw);
    if (!raw->decode(d)) throw error(errWrongObject);
    return ref;
}

} // namespace

bool PKCS7_EncodedSignerInfo::decode(ASN1_decoder& d)
{
    try {
        expectObject(d, 16, 1);
        d.enter_object();
        expectObject(d, 2, 0);
        version = storeRaw(d);
        expectObject(d, 16, 1);
        issuerAndSerialNumber = storeRaw(d);
        expectObject(d, 16, 1);
        digestAlgorithm = storeRaw(d);
        {
            // storeRaw has already moved d past the algorithm, so its identifier is read from the
            // raw copy. One that algorithmFromOid does not know fails the whole decode.
            auto* raw = static_cast<ASN1_RawObject*>(digestAlgorithm.get());
            MemoryDecoder algorithmReader(raw->data, raw->length);
            BER_decoder& ad = algorithmReader.decoder;
            expectObject(ad, 16, 1);
            ad.enter_object();
            expectObject(ad, 6, 0);
            ASN1_Oid id;
            ad.get_oid(id);
            CryptoAlgorithm alg;
            if (!algorithmFromOid(id, alg)) throw error(errDigestAlgorithm);
            digest = alg;
        }
        int t, f;
        if (d.get_object(t, f) && t == 0 && f == 5) authenticatedAttributes = storeRaw(d);
        expectObject(d, 16, 1);
        digestEncryptionAlgorithm = storeRaw(d);
        expectObject(d, 4, 0);
        encryptedDigest = storeRaw(d);
        if (d.get_object(t, f) && t == 1 && f == 5) unauthenticatedAttributes = storeRaw(d);
        // Nothing may follow the last optional part.
        if (d.get_object(t, f)) throw error(errWrongObject);
        d.end_object();
        return true;
    } catch (error const&) {
        return false;
    }
}

// The header carries the content length, so the parts are sized with a null stream before they are
// written; with a null out the method stops there and returns the total. The array sets the order
// in the output, and a null reference is an optional part that was absent.
int PKCS7_EncodedSignerInfo::encode(OutputStream* out)
{
    ASN1_Object* parts[] = {version.get(),
                            issuerAndSerialNumber.get(),
                            digestAlgorithm.get(),
                            authenticatedAttributes.get(),
                            digestEncryptionAlgorithm.get(),
                            encryptedDigest.get(),
                            unauthenticatedAttributes.get()};
    int content = 0;
    for (ASN1_Object* p : parts)
        if (p) content += p->encode(nullptr);
    int head = ASN1_object(out, 16, 1, content);
    if (!out) return head + content;
    int written = 0;
    for (ASN1_Object* p : parts)
        if (p) written += p->encode(out);
    // The header has already announced content bytes, so a part whose two passes differ would make
    // the encoding unreadable.
    check(written == content, "len == written_len");
    return head + written;
}

} // namespace dsig
