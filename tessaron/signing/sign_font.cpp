// The font signer: loads the certificate and key, builds the indirect-data content, signs, stamps.
#define OPENSSL_SUPPRESS_DEPRECATED
#include "tessaron/signing/sign_font.h"

#include "tessaron/signing/pvk.h"
#include "tessaron/signing/timestamp.h"

#include <openssl/crypto.h>
#include <openssl/rsa.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace dsig {

namespace {

// Turns a font, a certificate file and a PVK key into a DER signature, optionally time-stamped.
// sign_font checks its parameters, has load_certificates try the file in one text form after
// another, and imports the key. It then builds the indirect-data content in two passes, one to
// measure and one to write, so both must yield the same length. The content goes to
// pkcs7_sign_data and the result, if an address is given, to timestamp_pkcs7. The caller's vector
// is assigned as the last step, which leaves it unchanged on failure.
unsigned char const obsolete_raw[28] = {0x00, 0x3C, 0x00, 0x3C, 0x00, 0x3C, 0x00, 0x4F, 0x00, 0x62,
                                        0x00, 0x73, 0x00, 0x6F, 0x00, 0x6C, 0x00, 0x65, 0x00, 0x74,
                                        0x00, 0x65, 0x00, 0x3E, 0x00, 0x3E, 0x00, 0x3E};

enum class TextForm { Binary, Pem, Base64, Utf16Base64 };

// Decodes one certificate or one bundle from the file in the given form; -6 when it cannot be opened.
int tryForm(char const* path, TextForm form, bool bundle, DCOArray<PKCS7_certificate>& certificates, bool& found)
{
    found = false;
    FileStream file;
    try {
        file.Open(path);
    } catch (error const&) {
        return signCannotOpenCertificate;
    }
    try {
        std::unique_ptr<InputStream> text;
        InputStream* source = &file;
        if (form == TextForm::Pem) {
            static char const pemHeader[] = "-----BEGIN CERTIFICATE-----";
            // The header is 27 characters, and at least one more must follow it. The base64 reader
            // then starts right behind the header, skips the line break and stops at the first
            // dash of the footer.
            if (file.Left() < 28) return 0;
            char head[27];
            file.Read(head, 27);
            if (std::memcmp(head, pemHeader, 27) != 0) return 0;
        }
        if (form == TextForm::Pem || form == TextForm::Base64)
            text.reset(new Base64InStream(&file));
        else if (form == TextForm::Utf16Base64)
            text.reset(new UniBase64InStream(&file));
        // The decoder reads through the wrapper when there is one, and the wrapper reads through
        // file, so both must outlive d.
        if (text) source = text.get();
        BER_decoder d(source);
        d.init();
        if (!bundle) {
            certificates.resize(1);
            if (certificates[0].decode(d)) {
                found = true;
            } else {
                // Drops the half-decoded entry so that the next attempt starts from an empty
                // array.
                certificates.clear();
            }
            return 0;
        }
        PKCS7_SignedData signedData;
        if (!signedData.decode(d)) return 0;
        // Slots keep the bundle's indexes; an entry of another type gets no raw or x509 assigned
        // here.
        certificates.resize(signedData.certificates.count());
        for (int i = 0; i < signedData.certificates.count(); ++i) {
            ObjectRef& c = signedData.certificates[i];
            // This type test is what makes the static_cast below valid.
            if (c->get_type() == fourcc('P', '7', 'E', 'C')) {
                auto* cert = static_cast<PKCS7_certificate*>(c.get());
                certificates[i].raw = cert->raw;
                certificates[i].x509 = cert->x509;
            }
        }
        found = true;
        return 0;
    } catch (error const&) {
        certificates.clear();
        return 0;
    } catch (int) {
        certificates.clear();
        return 0;
    }
}

// Frees the key on each way out of sign_font, early returns and throws included. RSA_new may yield
// null, which the user must test; RSA_free accepts it.
struct RsaKey {
    RSA* rsa = RSA_new();
    ~RsaKey() { RSA_free(rsa); }
};

} // namespace

int load_certificates(char const* path, DCOArray<PKCS7_certificate>& certificates)
{
    certificates.clear();
    static TextForm const forms[] = {TextForm::Binary, TextForm::Pem, TextForm::Base64, TextForm::Utf16Base64};
    // Single certificates are tried in the four forms before bundles, up to eight attempts in
    // total. An unopenable file ends the search at once, since another form would not help.
    for (bool bundle : {false, true}) {
        for (TextForm form : forms) {
            bool found = false;
            int r = tryForm(path, form, bundle, certificates, found);
            if (r < 0) return r;
            // A bundle that decodes but holds no certificates is final: the remaining forms are
            // not tried.
            if (found) return certificates.empty() ? signInvalidCertificate : 0;
        }
    }
    return signInvalidCertificate;
}

int ASN1_spcIndirectDataContext::encode(OutputStream* out)
{
    static unsigned char const link[] = {0x30, 0x2C, 0x06, 0x0A, 0x2B, 0x06, 0x01, 0x04, 0x01,
                                         0x82, 0x37, 0x02, 0x01, 0x1C, 0xA2, 0x1E, 0x80, 0x1C};
    ASN1_Sequence info;
    auto* alg = new ASN1_Sequence;
    alg->add(digestAlgorithm);
    alg->add(new ASN1_Null);
    info.add(alg);
    info.add(new ASN1_Octet(digest.data(), digestLength));
    // The fixed part is 18 + 28 = 46 bytes. It is counted whether or not out is null, so the
    // measuring pass and the writing pass return the same length.
    int len = static_cast<int>(sizeof link) + static_cast<int>(sizeof obsolete_raw);
    if (out) {
        out->Write(link, sizeof link);
        out->Write(obsolete_raw, sizeof obsolete_raw);
    }
    return len + info.encode(out);
}

int create_spc_inderect_data_context(unsigned char const* data, int size, CryptoAlgorithm algorithm, void* out,
                                     int outSize)
{
    ASN1_spcIndirectDataContext context;
    // The length must be set before the digest is resized and filled, because encode reads
    // digestLength and not the vector's size.
    context.digestLength = getHashLen(algorithm);
    context.digest.resize(static_cast<size_t>(context.digestLength));
    codeAlg(algorithm, data, static_cast<unsigned long>(size), context.digest.data());
    context.digestAlgorithm = ObjectRef(new ASN1_Oid(getOID(algorithm)));
    // The digest is computed even when just measuring, so a measure-then-write pair hashes the
    // data twice.
    if (!out) return context.encode(nullptr);
    // The stream borrows out and cannot grow; an outSize below the measured length makes a write
    // throw instead of returning a negative code.
    MemoryStream ms(out, outSize);
    return context.encode(&ms);
}

int sign_font(std::vector<char> const& font, std::vector<char>& signature, std::string const& certificatePath,
              std::string const& privateKeyPath, std::string const& password, CryptoAlgorithm algorithm,
              int authority, std::string const& programName, std::string const& url,
              std::string const& timestampUrl)
{
    // The upper bound on the font keeps the cast of its size to int below from overflowing.
    if (!isValidAlgorithm(algorithm) || authority < 0 || authority > 2 ||
        font.size() > static_cast<size_t>(INT32_MAX))
        return signInvalidParameter;

    DCOArray<PKCS7_certificate> certificates;
    int r = load_certificates(certificatePath.c_str(), certificates);
    if (r < 0) return r;

    RsaKey key;
    if (!key.rsa) return signInvalidKey;
    {
        FileStream keyFile;
        try {
            keyFile.Open(privateKeyPath.c_str());
        } catch (error const&) {
            return signCannotOpenKey;
        }
        int k = import_pvk(&keyFile, password.c_str(), key.rsa);
        // A wrong password keeps its own code so the user can be told; the other import failures
        // merge into signInvalidKey.
        if (k < 0) return k == pvkWrongPassword ? signWrongPassword : signInvalidKey;
    }

    auto const* bytes = reinterpret_cast<unsigned char const*>(font.data());
    int size = static_cast<int>(font.size());
    int contentSize = create_spc_inderect_data_context(bytes, size, algorithm, nullptr, 0);
    if (contentSize < 0) throw error(-22);
    std::vector<unsigned char> content(static_cast<size_t>(contentSize));
    if (create_spc_inderect_data_context(bytes, size, algorithm, content.data(), contentSize) < 0) throw error(-22);

    RefPtr<rsa_st> holder(key.rsa, true);
    unsigned char* plain = nullptr;
    int plainLength = pkcs7_sign_data(certificates.data(), certificates.count(), content.data(), contentSize,
                                      algorithm, authority, programName.empty() ? nullptr : programName.c_str(),
                                      url.empty() ? nullptr : url.c_str(), &plain, &holder);
    // This and the next failure are thrown, not returned, so callers need a handler besides the
    // check of the result.
    if (plainLength == signNoCertificate) throw error(signKeyMismatch);
    if (plainLength < 0) throw error(-23);
    // The buffer comes from malloc, hence free as the deleter. It is owned before the copy below,
    // which may throw.
    std::unique_ptr<unsigned char, decltype(&std::free)> plainOwner(plain, &std::free);

    std::vector<unsigned char> chosen(plain, plain + plainLength);
    if (!timestampUrl.empty()) {
        std::vector<unsigned char> stamped;
        TimestampStatus status = timestamp_pkcs7(chosen.data(), plainLength, stamped, timestampUrl.c_str());
        // A signature the user asked to have stamped is not handed back without its stamp.
        if (status != TimestampStatus::Stamped) return signTimestampFailed;
        chosen = std::move(stamped);
    }
    // Reached once signing and any requested stamping have succeeded.
    signature.assign(chosen.begin(), chosen.end());
    return signOk;
}

// Covers the negative SignResult codes. signOk and the thrown -22 and -23 have no case and get the
// default text.
std::string sign_decode_error(int code)
{
    switch (code) {
    case signCannotOpenInput: return "cannot open input file";
    case signCannotWrite: return "cannot write signed file";
    case signFontBroken: return "font internal structure is broken";
    case signCannotOpenCertificate: return "cannot open certificate file";
    case signInvalidCertificate: return "certificate is invalid";
    case signCannotOpenKey: return "cannot open private key file";
    case signInvalidKey: return "private key file is invalid";
    case signWrongPassword: return "password doesn't match private key file";
    case signKeyMismatch: return "certificate and private key don't match";
    case signInvalidParameter: return "one of parameters is invalid";
    case signTimestampFailed: return "time stamp could not be obtained";
    default: return "unrecognized error";
    }
}

} // namespace dsig
