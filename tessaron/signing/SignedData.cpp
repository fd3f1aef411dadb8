// Writing and reading PKCS#7 signed-data messages.
#include "tessaron/signing/SignedData.h"

#include "tessaron/signing/pkcs7_sign.h"

namespace dsig {

namespace {

// Writes and reads PKCS#7 signed-data messages as nested ASN.1 elements. The composite writers
// first call encode with a null stream to learn the lengths, because a header precedes its
// content, then write and check that both passes agree. Reading walks down through the same
// nesting; a mismatch throws an error, which decode catches and returns as false. Certificates and
// signer infos are parsed from copies of their elements, so a bad one can be dropped without
// disturbing the outer decoder.
unsigned char const nullParams[2] = {0x05, 0x00};

} // namespace

PKCS7_AlgorithmId::PKCS7_AlgorithmId(char const* oid) : algorithm(oid)
{
    // 05 00 is the encoding of an ASN.1 NULL. The array has static storage, so it outlives the
    // identifier.
    parameters.setBorrowed(nullParams, 2);
}

int PKCS7_AlgorithmId::encode(OutputStream* out)
{
    int content = algorithm.encode(nullptr) + parameters.encode(nullptr);
    int head = ASN1_object(out, 16, 1, content);
    // A null stream only measures. For SHA-256 the identifier takes 11 bytes and the NULL 2, so
    // content is 13, and the 2-byte sequence header makes 15.
    if (!out) return head + content;
    int len = algorithm.encode(out) + parameters.encode(out);
    check(len == content, "len == written_len");
    return head + len;
}

// Writes the bytes as they were read and does not rebuild them from x509, so a signature over them
// still matches. Without raw it contributes nothing.
int PKCS7_certificate::encode(OutputStream* out)
{
    return raw ? raw->encode(out) : 0;
}

// Accepts a plain certificate sequence or an extended certificate under the context tag 0. The
// whole element is captured into raw first; the X.509 part is then parsed from that capture.
bool PKCS7_certificate::decode(ASN1_decoder& d)
{
    try {
        int t, f;
        if (!d.get_object(t, f)) return false;
        if (!((t == 16 && f == 1) || (t == 0 && f == 5))) {
            // Steps over an element of another kind, so the decoder that was passed in still moves
            // on.
            d.next_object();
            return false;
        }
        bool extended = t == 0;
        auto* captured = new ASN1_RawObject;
        // raw takes ownership before decoding starts, so the object is released with it if
        // decoding fails.
        raw = ObjectRef(captured);
        if (!captured->decode(d)) return false;
        MemoryDecoder reader(captured->data, captured->length);
        BER_decoder& cd = reader.decoder;
        // Goes down three levels to the version, which must be 0, and on to the sequence after it,
        // where the X.509 certificate starts. The three end_object calls below climb back out.
        if (extended) {
            cd.enter_object();
            cd.get_object(t, f);
            cd.enter_object();
            expectObject(cd, 16, 1);
            cd.enter_object();
            expectObject(cd, 2, 0);
            if (cd.get_int() != 0) throw error(errVersion);
            expectObject(cd, 16, 1);
        }
        x509 = RefPtr<X509_certificate>(new X509_certificate);
        bool ok = x509->decode(cd);
        if (ok && extended) {
            cd.end_object();
            cd.end_object();
            cd.end_object();
        }
        return ok;
    } catch (error const&) {
        return false;
    }
}

PKCS7_SignedData::PKCS7_SignedData() : type("1.2.840.113549.1.7.2") {}

int PKCS7_SignedData::encode(OutputStream* out)
{
    // Lengths are built from the inside out. With 100 bytes of content, the sequence is 102, the
    // context tag around it 104, the 11-byte type makes 115, and the outer header brings the total
    // to 117.
    int content = encode_content(nullptr);
    int seq = ASN1_object(nullptr, 16, 1, content) + content;
    int explicitLen = ASN1_object(nullptr, 0, 5, seq) + seq;
    int entire_content_len = type.encode(nullptr) + explicitLen;
    int head = ASN1_object(out, 16, 1, entire_content_len);
    if (!out) return head + entire_content_len;
    int len = type.encode(out);
    len += ASN1_object(out, 0, 5, seq);
    len += ASN1_object(out, 16, 1, content);
    len += encode_content(out);
    check(len == entire_content_len, "len == entire_content_len");
    return head + len;
}

// Needs contentInfo to be set. The digest algorithms are not stored in the message object but
// gathered from the signer infos.
int PKCS7_SignedData::encode_content(OutputStream* out)
{
    static unsigned char const version[3] = {0x02, 0x01, 0x01};
    static struct {
        CryptoAlgorithm alg;
    } const order[] = {{algMD5}, {algSHA1}, {algSHA256}, {algSHA384}, {algSHA512}};
    // One flag per entry of order, so two signers using SHA-256 yield one identifier, and the
    // order written does not depend on the order of the signers.
    bool used[5] = {false, false, false, false, false};
    for (auto& si : signerInfos) {
        CryptoAlgorithm alg;
        if (si->get_type() == fourcc('P', '7', 'S', 'I'))
            alg = static_cast<PKCS7_SignerInfo*>(si.get())->algorithm;
        else if (si->get_type() == fourcc('P', '7', 'E', 'S'))
            alg = static_cast<CryptoAlgorithm>(static_cast<PKCS7_EncodedSignerInfo*>(si.get())->digest);
        else
            assertFailed("0");
        bool known = false;
        for (int i = 0; i < 5; ++i)
            if (order[i].alg == alg) used[i] = known = true;
        // A signer whose digest is not in the table ends the program, since its algorithm could
        // not be listed.
        check(known, "false");
    }
    auto algorithms = [&](OutputStream* s) {
        int n = 0;
        for (int i = 0; i < 5; ++i) {
            if (!used[i]) continue;
            PKCS7_AlgorithmId id(getOID(order[i].alg));
            n += id.encode(s);
        }
        return n;
    };
    auto listLength = [](ObjectList& list) {
        int n = 0;
        for (auto& o : list) n += o->encode(nullptr);
        return n;
    };
    int algLen = algorithms(nullptr);
    int certLen = listLength(certificates);
    int crlLen = listLength(crls);
    int signerLen = listLength(signerInfos);
    // The 3 is the encoded version. This sum must cover the same parts as the writing below: empty
    // certificate and CRL lists are left out with their headers, while the two sets are written
    // even when empty.
    int total = 3 + ASN1_object(nullptr, 17, 1, algLen) + algLen + contentInfo->encode(nullptr);
    if (!certificates.empty()) total += ASN1_object(nullptr, 0, 5, certLen) + certLen;
    if (!crls.empty()) total += ASN1_object(nullptr, 1, 5, crlLen) + crlLen;
    total += ASN1_object(nullptr, 17, 1, signerLen) + signerLen;
    if (!out) return total;

    out->Write(version, 3);
    int len = 3;
    len += ASN1_object(out, 17, 1, algLen);
    len += algorithms(out);
    len += contentInfo->encode(out);
    if (!certificates.empty()) {
        len += ASN1_object(out, 0, 5, certLen);
        for (auto& c : certificates) len += c->encode(out);
    }
    if (!crls.empty()) {
        len += ASN1_object(out, 1, 5, crlLen);
        for (auto& c : crls) len += c->encode(out);
    }
    len += ASN1_object(out, 17, 1, signerLen);
    for (auto& s : signerInfos) len += s->encode(out);
    check(len == total, "len == written_len");
    return len;
}

bool PKCS7_SignedData::decode(ASN1_decoder& d)
{
    // Drops the results of an earlier decode, so the object can be used again. After a failure,
    // the parts read so far remain.
    type.values.clear();
    contentInfo = ObjectRef();
    certificates.clear();
    crls.clear();
    signerInfos.clear();
    try {
        expectObject(d, 16, 1);
        d.enter_object();
        expectObject(d, 6, 0);
        d.get_oid(type);
        if (!(type == "1.2.840.113549.1.7.2")) throw error(errNotSignedData);
        expectObject(d, 0, 5);
        d.enter_object();
        expectObject(d, 16, 1);
        d.enter_object();
        expectObject(d, 2, 0);
        if (d.get_int() != 1) throw error(errVersion);
        expectObject(d, 17, 1);
        // The digest algorithm set is skipped, as encode_content derives it again from the
        // signers.
        d.next_object();
        expectObject(d, 16, 1);
        auto* ci = new PKCS7_ContentInfo;
        contentInfo = ObjectRef(ci);
        if (!ci->decode(d)) throw error(errContentInfo);
        int t, f;
        if (!d.get_object(t, f)) throw error(errWrongObject);
        if (!(t == 0 && f == 5)) return true;
        d.enter_object();
        while (d.get_object(t, f)) {
            if ((t == 16 && f == 1) || (t == 0 && f == 5)) {
                // Read from a copy of the element: one that cannot even be copied ends the decode,
                // one that copies but does not parse is dropped and the next is read.
                ASN1_RawObject element;
                if (!element.decode(d)) throw error(errWrongObject);
                MemoryDecoder reader(element.data, element.length);
                auto* cert = new PKCS7_certificate;
                ObjectRef ref(cert);
                if (cert->decode(reader.decoder)) certificates.append(ref);
            } else {
                d.next_object();
            }
        }
        d.end_object();
        if (!d.get_object(t, f)) throw error(errWrongObject);
        if (t == 1 && f == 5) {
            // CRLs are passed over, so crls stays empty after reading and they are not written
            // back.
            d.next_object();
            if (!d.get_object(t, f)) throw error(errWrongObject);
        }
        if (t != 17 || f != 1) throw error(errWrongObject);
        d.enter_object();
        while (d.get_object(t, f)) {
            // A member that is not a sequence fails the whole message, whereas a sequence that
            // does not parse as a signer info is only left out of signerInfos.
            if (t != 16 || f != 1) throw error(errWrongObject);
            // Read from a copy of the element, so a malformed one leaves this decoder in step.
            ASN1_RawObject element;
            if (!element.decode(d)) throw error(errWrongObject);
            MemoryDecoder reader(element.data, element.length);
            auto* si = new PKCS7_EncodedSignerInfo;
            ObjectRef ref(si);
            if (si->decode(reader.decoder)) signerInfos.append(ref);
        }
        // Closes, from the inside out, the signer set, the signed-data sequence, the context tag
        // and the outer sequence.
        d.end_object();
        d.end_object();
        d.end_object();
        d.end_object();
        return true;
    } catch (error const&) {
        return false;
    }
}

} // namespace dsig
