// Signing an exported font: an Authenticode PKCS#7 signature over the font file, for its DSIG table.
#pragma once

#include "tessaron/signing/pkcs7_sign.h"

#include <string>
#include <vector>

namespace dsig {

// Result codes; sign_decode_error gives the user's message of each.
enum SignResult {
    signOk = 0,
    signCannotOpenInput = -3,
    signCannotWrite = -4,
    signFontBroken = -5,
    signCannotOpenCertificate = -6,
    signInvalidCertificate = -7,
    signCannotOpenKey = -8,
    signInvalidKey = -9,
    signWrongPassword = -10,
    signKeyMismatch = -11,
    signInvalidParameter = -12,
    signTimestampFailed = -13,
};

// Returns 0 and the DER signature, or a negative code (signature unchanged). A key that matches no
// certificate, or an internal failure, is thrown as `error` carrying -11, -22 or -23. The password
// is only used to decrypt the key; it is never stored or reported.
int sign_font(std::vector<char> const& font, std::vector<char>& signature, std::string const& certificatePath,
              std::string const& privateKeyPath, std::string const& password, CryptoAlgorithm algorithm,
              int authority, std::string const& programName, std::string const& url,
              std::string const& timestampUrl);

std::string sign_decode_error(int code);

// The certificates of a certificate file: DER, PEM, base64 or UTF-16 base64, one certificate or a
// PKCS#7 bundle. Returns 0, -6 (cannot open) or -7 (no certificate).
int load_certificates(char const* path, DCOArray<PKCS7_certificate>& certificates);

// The Authenticode indirect-data content over `size` bytes; measures only when `out` is null.
int create_spc_inderect_data_context(unsigned char const* data, int size, CryptoAlgorithm algorithm, void* out,
                                     int outSize);

class ASN1_spcIndirectDataContext : public ASN1_Object {
public:
    ObjectRef digestAlgorithm;
    std::vector<unsigned char> digest;
    int digestLength = 0;

    int get_type() const override { return fourcc('S', 'I', 'D', 'C'); }
    int encode(OutputStream* out) override;
    using ASN1_Object::decode;
};

} // namespace dsig
