// Writing and reading a PKCS#7 content info.
#include "tessaron/signing/ContentInfo.h"

namespace dsig {

// Only the pointer is stored, so the caller must keep the bytes alive for as long as this object
// uses them.
void PKCS7_ContentInfo::setBorrowed(void const* bytes, int len)
{
    owned.clear();
    data = static_cast<unsigned char const*>(bytes);
    length = len;
    reference = true;
}

int PKCS7_ContentInfo::encode(OutputStream* out)
{
    // Lengths are worked out from the inside, since each header holds the size of what follows.
    // With tag -1 the data brings its own header. Five bytes under tag 4 give inner 7 and
    // explicitLen 9.
    int inner = (tag == -1 ? 0 : ASN1_object(nullptr, tag, form, length)) + length;
    int explicitLen = ASN1_object(nullptr, 0, 5, inner) + inner;
    int seq_len = type.encode(nullptr) + explicitLen;
    int head = ASN1_object(out, 16, 1, seq_len);
    // Without a stream this only measures, returning the size a real write would have.
    if (!out) return head + seq_len;
    int len = type.encode(out);
    len += ASN1_object(out, 0, 5, inner);
    if (tag != -1) len += ASN1_object(out, tag, form, length);
    if (length) out->Write(data, length);
    len += length;
    check(len == seq_len, "len == seq_len");
    return head + len;
}

bool PKCS7_ContentInfo::decode(ASN1_decoder& d)
{
    try {
        int t, f;
        if (!d.get_object(t, f) || t != 16 || f != 1) throw error(errWrongObject);
        d.enter_object();
        if (!d.get_object(t, f) || t != 6 || f != 0) throw error(errWrongObject);
        d.get_oid(type);
        if (!d.get_object(t, f)) {
            owned.clear();
            data = nullptr;
            length = 0;
            reference = true;
            tag = 4;
            d.end_object();
            return true;
        }
        if (t != 0 || f != 5) throw error(errWrongObject);
        d.enter_object();
        // The captured object is complete in itself, so encode must not add another header.
        tag = -1;
        if (!d.get_object(t, f)) throw error(errWrongObject);
        owned = captureObject(d);
        data = owned.data();
        length = static_cast<int>(owned.size());
        reference = false;
        if (d.get_object(t, f)) throw error(errWrongObject);
        d.end_object();
        d.end_object();
        return true;
    } catch (error const&) {
        // Fields such as type may already have changed when this returns false.
        return false;
    }
}

} // namespace dsig
