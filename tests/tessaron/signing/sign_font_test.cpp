// Signing a font end to end, checked by openssl, fontTools and ots-sanitize.
#include "tessaron/signing/sign_font.h"

#include "tessaron/signing/Dsig.h"

#include "tessaron/sfnt/FontFile.h"
#include "tessaron/sfnt/Stream.h"

#include "signing_fixtures.h"

#include <gtest/gtest.h>
#include <openssl/sha.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <unistd.h>

using namespace dsig;
using namespace signing_test;

namespace {

// The tests need this font installed at this path; it is read both for signing and for rebuilding.
std::string const fontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";
std::string const detach = std::string(ORVANTA_TEST_DATA_DIR) + "/signing/detach.py";

// The bytes to sign are the font file followed by 00 01, so a digest taken over the file alone
// will not match the signature. A missing font would leave just those two bytes.
std::vector<char> fontToSign()
{
    std::ifstream in(fontPath, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    bytes.push_back(0);
    bytes.push_back(1);
    return bytes;
}

// Fixes the program name and URL and gives the other settings defaults that fit the encrypted
// fixture keys. The code from sign_font is passed on as it is, and a thrown error passes through
// to the test.
int sign(std::vector<char>& signature, std::string const& cert, std::string const& key,
         CryptoAlgorithm alg = algSHA256, std::string const& password = fixtures().password, int authority = 0,
         std::string const& tsUrl = "")
{
    return sign_font(fontToSign(), signature, cert, key, password, alg, authority, "DejaVu Sans Mono",
                     "https://example.org/", tsUrl);
}

// The font rebuilt around the signature as the export does.
std::string signedFont(std::vector<char> const& signature)
{
    // Reads the font afresh, because the rebuilt file must not contain the two bytes that
    // fontToSign() appends.
    std::ifstream in(fontPath, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::istringstream is(bytes);
    ot::FontFile file(&is);
    // The directory is loaded before the DSIG table is added to it, and the output stream is set
    // before anything is written.
    file.loadTableDirectory();
    ot::addDSIG(file, signature);
    std::stringstream out;
    file.setOutStream(&out);
    file.writeTableDirectory(true);
    return out.str();
}

// The script splits the signature into a detached message and its content, and openssl then
// verifies the two together. They are joined with && so that a failed split cannot lead to
// checking files left by an earlier call. -binary keeps the content bytes from being translated as
// text, and -purpose any drops the check for a mail certificate.
std::string verifyCommand(std::string const& sigPath)
{
    std::string d = fixtures().dir + "/";
    return "/usr/bin/python3 " + detach + " " + sigPath + " " + d + "detached.der " + d + "content.bin && " +
           "openssl smime -verify -inform DER -in " + d + "detached.der -content " + d + "content.bin -CAfile " +
           fixtures().caPem + " -purpose any -binary -out /dev/null";
}

} // namespace

// openssl checks the RSA signature over the attributes, their message digest over the signed
// content and the chain to the test CA; the content's own digest is the font's.
TEST(SignFont, SignatureVerifiesWithOpenssl)
{
    ASSERT_TRUE(fixtures().ok);
    std::vector<char> font = fontToSign();
    for (CryptoAlgorithm alg : {algMD5, algSHA1, algSHA256, algSHA384, algSHA512}) {
        std::vector<char> signature;
        ASSERT_EQ(sign(signature, fixtures().signerDer, fixtures().strongPvk, alg), 0);
        std::string path = fixtures().dir + "/sig.der";
        writeFile(path, std::vector<unsigned char>(signature.begin(), signature.end()));
        // The command runs a second time only when the check fails, to show what it printed.
        EXPECT_EQ(run(verifyCommand(path)), 0) << alg << output(verifyCommand(path));
        // This file comes from the script run just above, so it has to be read after the command
        // and within the same turn of the loop.
        std::vector<unsigned char> content = readFile(fixtures().dir + "/content.bin");
        int len = getHashLen(alg);
        // 64 bytes hold the longest of these digests, SHA-512; shorter ones fill only the first
        // len bytes.
        unsigned char digest[64];
        codeAlg(alg, reinterpret_cast<unsigned char const*>(font.data()), font.size(), digest);
        // Without this check, stepping back len bytes from the end of a short content would leave
        // the vector.
        ASSERT_GE(content.size(), static_cast<size_t>(len));
        // The digest is the last thing in the signed content, so its final len bytes are compared
        // with a hash computed here.
        EXPECT_EQ(std::vector<unsigned char>(content.end() - len, content.end()),
                  std::vector<unsigned char>(digest, digest + len));
    }
}

TEST(SignFont, SignedFontLoadsInFontToolsAndPassesOts)
{
    ASSERT_TRUE(fixtures().ok);
    std::vector<char> signature;
    ASSERT_EQ(sign(signature, fixtures().signerPem, fixtures().weakPvk), 0);
    std::string fontOut = fixtures().dir + "/signed.ttf";
    std::string bytes = signedFont(signature);
    writeFile(fontOut, std::vector<unsigned char>(bytes.begin(), bytes.end()));
    writeFile(fixtures().dir + "/expected.der", std::vector<unsigned char>(signature.begin(), signature.end()));
    // The script compares the stored signature with expected.der byte for byte, so padding counted
    // into its length would show. Asking for glyf makes fontTools parse that table, which it
    // otherwise loads only on demand. "ok" is printed only after all the assertions hold.
    std::string script = "from fontTools.ttLib import TTFont\n"
                         "f = TTFont('" + fontOut + "')\n"
                         "d = f['DSIG']\n"
                         "assert d.ulVersion == 1 and d.usNumSigs == 1 and d.usFlag == 1, (d.ulVersion, d.usNumSigs)\n"
                         "s = d.signatureRecords[0]\n"
                         "assert s.ulFormat == 1\n"
                         "assert s.pkcs7 == open('" + fixtures().dir + "/expected.der', 'rb').read()\n"
                         "f['glyf']; print('ok')\n";
    std::ofstream(fixtures().dir + "/check.py") << script;
    EXPECT_EQ(output("/usr/bin/python3 " + fixtures().dir + "/check.py"), "ok\n");
    EXPECT_EQ(run("ots-sanitize " + fontOut + " " + fixtures().dir + "/sanitized.ttf"), 0)
        << output("ots-sanitize " + fontOut);
}

TEST(SignFont, CertificateFilesInEveryForm)
{
    ASSERT_TRUE(fixtures().ok);
    std::string shortPem = fixtures().dir + "/short.pem";
    // The file stops right after the header line, with no encoded data and no closing line.
    std::ofstream(shortPem) << "-----BEGIN CERTIFICATE-----";
    std::string emptyBundle = fixtures().dir + "/empty.p7";
    // A signed-data message holding neither certificates nor signers.
    writeFile(emptyBundle, {0x30, 0x1A, 0x06, 0x09, 0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x07, 0x02,
                            0xA0, 0x0D, 0x30, 0x0B, 0x02, 0x01, 0x01, 0x31, 0x00, 0x30, 0x02, 0x06, 0x00, 0x31, 0x00});
    struct Case {
        std::string path;
        int result;
        int count;
    } const cases[] = {
        {fixtures().signerDer, 0, 1},
        {fixtures().signerPem, 0, 1},
        {fixtures().signerBase64, 0, 1},
        {fixtures().signerUtf16, 0, 1},
        {fixtures().bundleDer, 0, 2},
        // Only the certificate header line marks a PEM file.
        {fixtures().bundlePem, signInvalidCertificate, 0},
        {emptyBundle, signInvalidCertificate, 0},
        {shortPem, signInvalidCertificate, 0},
        {fixtures().strongPvk, signInvalidCertificate, 0},
        {fixtures().dir + "/missing.der", signCannotOpenCertificate, 0},
    };
    for (auto const& c : cases) {
        // A new array for each case, so the count shows what this one load left behind: 0 after
        // each refused file.
        DCOArray<PKCS7_certificate> certs;
        EXPECT_EQ(load_certificates(c.path.c_str(), certs), c.result) << c.path;
        EXPECT_EQ(certs.count(), c.count) << c.path;
    }
    std::vector<char> signature;
    // The bundle holds two certificates, and the signer's has to be found by its key. The plain
    // key file needs no password.
    EXPECT_EQ(sign(signature, fixtures().bundleDer, fixtures().plainPvk, algSHA256, ""), 0);
    std::string path = fixtures().dir + "/bundle-sig.der";
    writeFile(path, std::vector<unsigned char>(signature.begin(), signature.end()));
    EXPECT_EQ(run(verifyCommand(path)), 0);
}

TEST(SignFont, FailuresGiveTheirCodes)
{
    ASSERT_TRUE(fixtures().ok);
    // Filled beforehand so the end of the test can show that no failure, returned or thrown,
    // touches the caller's signature.
    std::vector<char> signature = {'k', 'e', 'p', 't'};
    auto const kept = signature;
    EXPECT_EQ(sign(signature, fixtures().dir + "/none.der", fixtures().strongPvk), signCannotOpenCertificate);
    // Each file here exists but is of the wrong kind: a key in place of the certificate, then a
    // certificate in place of the key. That separates these codes from the ones for files that
    // cannot be opened.
    EXPECT_EQ(sign(signature, fixtures().strongPvk, fixtures().strongPvk), signInvalidCertificate);
    EXPECT_EQ(sign(signature, fixtures().signerDer, fixtures().dir + "/none.pvk"), signCannotOpenKey);
    EXPECT_EQ(sign(signature, fixtures().signerDer, fixtures().signerDer), signInvalidKey);
    EXPECT_EQ(sign(signature, fixtures().signerDer, fixtures().strongPvk, algSHA256, "not it"), signWrongPassword);
    EXPECT_EQ(sign(signature, fixtures().signerDer, fixtures().strongPvk, static_cast<CryptoAlgorithm>(2)),
              signInvalidParameter);
    // Authorities 0 to 2 are the ones used for signing; 3 is the first value past them.
    EXPECT_EQ(sign(signature, fixtures().signerDer, fixtures().strongPvk, algSHA256, fixtures().password, 3),
              signInvalidParameter);
    // Both files load without trouble here, so the mismatch appears only when signing starts, and
    // it is thrown instead of returned. If nothing is thrown, the 0 left in place fails the check.
    int thrown = 0;
    try {
        sign(signature, fixtures().otherDer, fixtures().strongPvk);
    } catch (error const& e) {
        thrown = e.code;
    }
    EXPECT_EQ(thrown, signKeyMismatch);
    EXPECT_EQ(signature, kept);
}

TEST(SignFont, MessagesOfTheCodes)
{
    // The numbers are written out instead of the named codes, so renumbering a code without its
    // message shows up here.
    EXPECT_EQ(sign_decode_error(0), "unrecognized error");
    EXPECT_EQ(sign_decode_error(-2), "unrecognized error");
    EXPECT_EQ(sign_decode_error(-12), "one of parameters is invalid");
    EXPECT_EQ(sign_decode_error(-10), "password doesn't match private key file");
    EXPECT_EQ(sign_decode_error(-11), "certificate and private key don't match");
    EXPECT_EQ(sign_decode_error(-6), "cannot open certificate file");
}

// The password reaches no message, no output stream and no file the signer writes.
TEST(SignFont, PasswordIsNeverReported)
{
    ASSERT_TRUE(fixtures().ok);
    std::string secret = "s3cret-never-shown";
    // Both captures are ended before the first check, since a failure message printed while they
    // run would be swallowed by them.
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    std::vector<char> signature;
    int r = sign(signature, fixtures().signerDer, fixtures().strongPvk, algSHA256, secret);
    std::string err = testing::internal::GetCapturedStderr();
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(r, signWrongPassword);
    EXPECT_EQ(err.find(secret), std::string::npos);
    EXPECT_EQ(out.find(secret), std::string::npos);
    // Covers every code from -20 to 0, including those that give the general message.
    for (int code = -20; code <= 0; ++code) EXPECT_EQ(sign_decode_error(code).find(secret), std::string::npos);
    ASSERT_EQ(sign(signature, fixtures().signerDer, fixtures().strongPvk), 0);
    // The first half used a wrong password. This one searches a finished signature for the correct
    // password, which the signer did use.
    std::string sig(signature.begin(), signature.end());
    EXPECT_EQ(sig.find(fixtures().password), std::string::npos);
}

TEST(SignFont, SameInputsGiveTheSameSignature)
{
    ASSERT_TRUE(fixtures().ok);
    std::vector<char> a, b;
    ASSERT_EQ(sign(a, fixtures().signerDer, fixtures().strongPvk), 0);
    // Both calls receive the same certificate and key in different files, so neither the file
    // format nor the key's encryption may influence the result.
    ASSERT_EQ(sign(b, fixtures().signerPem, fixtures().weakPvk), 0);
    EXPECT_EQ(a, b);
}

TEST(SignFont, IndirectDataContentSizes)
{
    std::vector<unsigned char> data(1000, 7);
    // Each size is 46 bytes for the link part plus a 2-byte SEQUENCE header, the algorithm
    // identifier and the digest with its own 2-byte header. MD5 gives 46 + 2 + 14 + 18 = 80, and
    // SHA-256 gives 46 + 2 + 15 + 34 = 97. The length of the data plays no part.
    struct Case {
        CryptoAlgorithm alg;
        int size;
    } const cases[] = {{algMD5, 80}, {algSHA1, 81}, {algSHA256, 97}, {algSHA384, 113}, {algSHA512, 129}};
    for (auto const& c : cases) {
        // A null buffer of size 0 only asks for the size; the second call, with a buffer of
        // exactly that size, writes the content and returns the same number.
        int n = create_spc_inderect_data_context(data.data(), 1000, c.alg, nullptr, 0);
        EXPECT_EQ(n, c.size);
        std::vector<unsigned char> out(static_cast<size_t>(n));
        EXPECT_EQ(create_spc_inderect_data_context(data.data(), 1000, c.alg, out.data(), n), n);
        // The lengths nest: 0x1C is 28 bytes of text, 0x1E is 30 with its header, and 0x2C is 44
        // with the 12-byte identifier. The comparison stops at byte 18, where the text begins.
        std::vector<unsigned char> link = {0x30, 0x2C, 0x06, 0x0A, 0x2B, 0x06, 0x01, 0x04, 0x01,
                                           0x82, 0x37, 0x02, 0x01, 0x1C, 0xA2, 0x1E, 0x80, 0x1C};
        EXPECT_EQ(std::vector<unsigned char>(out.begin(), out.begin() + 18), link);
        int thrown = 0;
        try {
            // One byte too few has to throw; a shortened content is never returned as a success.
            create_spc_inderect_data_context(data.data(), 1000, c.alg, out.data(), n - 1);
        } catch (error const& e) {
            thrown = e.code;
        }
        EXPECT_EQ(thrown, errMemoryFull);
    }
}
