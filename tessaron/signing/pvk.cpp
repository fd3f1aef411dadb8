// PVK key files: a header, a salt and a PRIVATEKEYBLOB whose body is RC4-encrypted with a key
// derived from the salt and the password.
#define OPENSSL_SUPPRESS_DEPRECATED
#include "tessaron/signing/pvk.h"

#include "tessaron/signing/Error.h"

#include <openssl/bn.h>
#include <openssl/crypto.h>
#include <openssl/rc4.h>
#include <openssl/rsa.h>
#include <openssl/sha.h>

#include <cstring>
#include <vector>

namespace dsig {

namespace {

// Reads a PVK stream in one forward pass and fills a caller's RSA object with the numbers found in
// it. import_pvk takes six little-endian words, bounds the two lengths they give, then reads salt
// and key blob into self-wiping buffers. An encrypted blob is decrypted into a second buffer and
// copied back once its tag matches, so the parsing that follows is the same for both kinds of
// file. lend2BN turns the stored fields into big numbers, which pass to the RSA object at the end.
// Failures come back as negative codes, and stream errors are caught and mapped to one of them.
constexpr uint32_t pvkMagic = 0xB0B5F11E;
constexpr int headerSize = 24;

// Widening before the shift keeps a top byte of 0x80 or more out of a signed int's sign bit. Bytes
// 18 00 00 00 (hex) give 24.
uint32_t le32(unsigned char const* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

uint32_t readLe32(InputStream* in)
{
    unsigned char b[4];
    in->Read(b, 4);
    return le32(b);
}

// Secrets are wiped before their memory goes back.
struct SecretBytes {
    // Sized once in the constructor; growing it later would release the old block unwiped.
    std::vector<unsigned char> bytes;
    explicit SecretBytes(size_t n = 0) : bytes(n) {}
    ~SecretBytes() { wipe(); }
    void wipe()
    {
        if (!bytes.empty()) OPENSSL_cleanse(bytes.data(), bytes.size());
    }
    unsigned char* data() { return bytes.data(); }
    size_t size() const { return bytes.size(); }
};

// The key schedule is rebuilt on each call, so the keystream restarts and a second key can be
// tried on the same input.
void rc4(unsigned char const* key16, unsigned char const* in, unsigned char* out, size_t n)
{
    RC4_KEY k;
    RC4_set_key(&k, 16, key16);
    RC4(&k, n, in, out);
    OPENSSL_cleanse(&k, sizeof k);
}

} // namespace

bignum_st* lend2BN(unsigned char const* bytes, int size)
{
    if (size < 0) return nullptr;
    std::vector<unsigned char> be(static_cast<size_t>(size));
    // Reversed because BN_bin2bn wants the most significant byte first: stored 10 27 (hex) becomes
    // 27 10, which is 10000. The copy may hold a private prime, hence the cleanse below.
    for (int i = 0; i < size; ++i) be[static_cast<size_t>(i)] = bytes[size - 1 - i];
    BIGNUM* bn = BN_bin2bn(be.data(), size, nullptr);
    OPENSSL_cleanse(be.data(), be.size());
    return bn;
}

int import_pvk(InputStream* in, char const* password, rsa_st* rsa)
{
    if (!password) password = "";
    try {
        if (readLe32(in) != pvkMagic) return pvkNotPvk;
        if (readLe32(in) != 0) return pvkNotPvk;
        readLe32(in); // key type
        uint32_t encrypted = readLe32(in);
        uint32_t saltLength = readLe32(in);
        uint32_t keyLength = readLe32(in);
        if (keyLength == 0) return pvkNotPvk;
        // Both lengths must fit in what the stream still holds before anything is sized by them.
        int left = in->Left();
        // The sum is taken in 64 bits so that two large 32-bit lengths cannot wrap to a small one.
        // Passing either test also makes the int casts below valid.
        if (left >= 0 && (uint64_t(saltLength) + keyLength > uint64_t(left))) return pvkNotPvk;
        if (left < 0 && uint64_t(saltLength) + keyLength > (1u << 24)) return pvkNotPvk;
        size_t passLength = std::strlen(password);
        // Salt first, with room for the password behind it: the digest is taken over the two
        // joined in that order.
        SecretBytes salted(saltLength + passLength);
        if (saltLength) in->Read(salted.data(), static_cast<int>(saltLength));
        SecretBytes blob(keyLength);
        in->Read(blob.data(), static_cast<int>(keyLength));

        if (encrypted) {
            if (saltLength == 0 && passLength == 0) return pvkNotPvk;
            std::memcpy(salted.data() + saltLength, password, passLength);
            unsigned char digest[SHA_DIGEST_LENGTH];
            SHA1(salted.data(), salted.size(), digest);
            salted.wipe();
            // Eight clear header bytes plus the four-byte tag are the least that can be tested.
            if (blob.size() < 12) {
                OPENSSL_cleanse(digest, sizeof digest);
                return pvkBadKey;
            }
            size_t body = blob.size() - 8;
            // A separate buffer leaves the ciphertext in blob intact for the second key.
            SecretBytes plain(body);
            unsigned char key[16];
            std::memcpy(key, digest, 16);
            rc4(key, blob.data() + 8, plain.data(), body);
            if (std::memcmp(plain.data(), "RSA2", 4) != 0) {
                // The 40-bit form: five digest bytes, the rest zero.
                std::memset(key + 5, 0, 11);
                rc4(key, blob.data() + 8, plain.data(), body);
            }
            OPENSSL_cleanse(key, sizeof key);
            OPENSSL_cleanse(digest, sizeof digest);
            if (std::memcmp(plain.data(), "RSA2", 4) != 0) return pvkWrongPassword;
            std::memcpy(blob.data() + 8, plain.data(), body);
        } else if (blob.size() >= 12 && std::memcmp(blob.data() + 8, "RSA2", 4) != 0) {
            return pvkBadKey;
        }

        // A null rsa is refused this late, so a wrong password is still reported as such. Twenty
        // bytes cover the two words read at offsets 12 and 16.
        if (!rsa || blob.size() < 20) return pvkBadKey;
        unsigned char const* b = blob.data();
        uint32_t bitLength = le32(b + 12);
        uint32_t exponent = le32(b + 16);
        uint64_t nBytes = bitLength / 8;
        uint64_t hBytes = nBytes / 2;
        // Modulus and private exponent take nBytes apiece, the five other fields half that. For
        // 2048 bits: 20 + 2 * 256 + 5 * 128 = 1172 bytes needed.
        if (nBytes < 1 || 20 + 2 * nBytes + 5 * hBytes > blob.size()) return pvkBadKey;
        int n = static_cast<int>(nBytes);
        int h = static_cast<int>(hBytes);

        BIGNUM* e = BN_new();
        if (e && !BN_set_word(e, exponent)) {
            BN_free(e);
            e = nullptr;
        }
        // The fields lie back to back, so the order of these reads is the file layout and must not
        // change.
        unsigned char const* p = b + 20;
        BIGNUM* mod = lend2BN(p, n);
        p += n;
        BIGNUM* p1 = lend2BN(p, h);
        p += h;
        BIGNUM* p2 = lend2BN(p, h);
        p += h;
        BIGNUM* e1 = lend2BN(p, h);
        p += h;
        BIGNUM* e2 = lend2BN(p, h);
        p += h;
        BIGNUM* co = lend2BN(p, h);
        p += h;
        BIGNUM* d = lend2BN(p, n);
        // Tested together so that one failed allocation releases the rest; the free calls accept
        // null.
        if (!e || !mod || !p1 || !p2 || !e1 || !e2 || !co || !d) {
            BN_free(e);
            BN_free(mod);
            BN_clear_free(p1);
            BN_clear_free(p2);
            BN_clear_free(e1);
            BN_clear_free(e2);
            BN_clear_free(co);
            BN_clear_free(d);
            return pvkBadKey;
        }
        // The RSA object takes over the numbers here, so they must not be freed afterwards.
        RSA_set0_key(rsa, mod, e, d);
        RSA_set0_factors(rsa, p1, p2);
        RSA_set0_crt_params(rsa, e1, e2, co);
        return 0;
    } catch (error const&) {
        return pvkNotPvk;
    }
}

} // namespace dsig
