// PVK key import against keys written by the openssl tool, and hostile headers.
#define OPENSSL_SUPPRESS_DEPRECATED
#include "tessaron/signing/pvk.h"

#include "signing_fixtures.h"

#include <gtest/gtest.h>
#include <openssl/bn.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>

#include <cstdio>
#include <cstring>

using namespace dsig;
using namespace signing_test;

namespace {

// Owns one empty RSA object for the length of a case. It must not be copied, since both copies
// would free the same object.
struct Key {
    RSA* rsa = RSA_new();
    ~Key() { RSA_free(rsa); }
};

int importFile(std::string const& path, char const* password, RSA* rsa)
{
    FileStream f;
    f.Open(path.c_str());
    return import_pvk(&f, password, rsa);
}

// Takes the same import through a memory stream, which lets the tests alter single header fields
// without writing files.
int importBytes(std::vector<unsigned char> const& bytes, char const* password, RSA* rsa)
{
    MemoryStream m(bytes.data(), static_cast<int>(bytes.size()));
    return import_pvk(&m, password, rsa);
}

// The signer key as openssl reads it from its PEM form.
RSA* referenceKey()
{
    FILE* f = std::fopen((fixtures().dir + "/signer.key").c_str(), "r");
    if (!f) return nullptr;
    EVP_PKEY* pkey = PEM_read_PrivateKey(f, nullptr, nullptr, nullptr);
    std::fclose(f);
    if (!pkey) return nullptr;
    // get1 takes a reference of its own, so the key stays valid after EVP_PKEY_free. The caller
    // has to release it with RSA_free; null means the file could not be opened or parsed.
    RSA* rsa = EVP_PKEY_get1_RSA(pkey);
    EVP_PKEY_free(pkey);
    return rsa;
}

// Overwrites four bytes in little-endian order, lowest byte first: 1 becomes 01 00 00 00. The
// vector must already reach at + 4 bytes.
void put32(std::vector<unsigned char>& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i) b[at + static_cast<size_t>(i)] = static_cast<unsigned char>(v >> (8 * i));
}

} // namespace

TEST(PvkImport, KeysWrittenByOpensslImportWithTheirPassword)
{
    ASSERT_TRUE(fixtures().ok);
    RSA* ref = referenceKey();
    ASSERT_NE(ref, nullptr);
    struct Case {
        std::string path;
        char const* password;
        int want;
    } const cases[] = {
        {fixtures().strongPvk, fixtures().password.c_str(), 0},
        {fixtures().weakPvk, fixtures().password.c_str(), 0},
        {fixtures().strongPvk, "wrong", pvkWrongPassword},
        {fixtures().weakPvk, "", pvkWrongPassword},
        // The file's "encrypted" flag is honoured: a key written without encryption imports.
        {fixtures().plainPvk, "", 0},
        {fixtures().plainPvk, "anything", 0},
        {fixtures().caPem, "", pvkNotPvk},
    };
    for (auto const& c : cases) {
        // A new RSA object for each case, so that numbers from an earlier import cannot pass for
        // this one's.
        Key k;
        EXPECT_EQ(importFile(c.path, c.password, k.rsa), c.want) << c.path << " " << c.password;
        BIGNUM const *n, *e, *d, *p, *q, *dmp1, *dmq1, *iqmp;
        // The get0 calls lend pointers that still belong to the RSA object; they are null while no
        // numbers have been set.
        RSA_get0_key(k.rsa, &n, &e, &d);
        if (c.want != 0) {
            EXPECT_EQ(n, nullptr); // untouched on failure
            continue;
        }
        BIGNUM const *rn, *re, *rd, *rp, *rq, *rdp, *rdq, *riq;
        RSA_get0_key(ref, &rn, &re, &rd);
        RSA_get0_factors(k.rsa, &p, &q);
        RSA_get0_crt_params(k.rsa, &dmp1, &dmq1, &iqmp);
        RSA_get0_factors(ref, &rp, &rq);
        RSA_get0_crt_params(ref, &rdp, &rdq, &riq);
        EXPECT_EQ(BN_cmp(n, rn), 0);
        EXPECT_EQ(BN_cmp(e, re), 0);
        EXPECT_EQ(BN_cmp(d, rd), 0);
        EXPECT_EQ(BN_cmp(p, rp), 0);
        EXPECT_EQ(BN_cmp(q, rq), 0);
        EXPECT_EQ(BN_cmp(dmp1, rdp), 0);
        EXPECT_EQ(BN_cmp(dmq1, rdq), 0);
        EXPECT_EQ(BN_cmp(iqmp, riq), 0);
        // Equal numbers show that the import matches the reference; this also checks that they
        // form a consistent RSA key.
        EXPECT_EQ(RSA_check_key(k.rsa), 1);
    }
    RSA_free(ref);
}

TEST(PvkImport, MalformedFiles)
{
    ASSERT_TRUE(fixtures().ok);
    std::vector<unsigned char> good = readFile(fixtures().strongPvk);
    std::vector<unsigned char> plain = readFile(fixtures().plainPvk);
    ASSERT_GT(good.size(), 100u);
    char const* pw = fixtures().password.c_str();
    {
        auto b = good;
        // One changed bit in the first byte is enough for the file not to count as a PVK at all.
        b[0] ^= 1;
        Key k;
        EXPECT_EQ(importBytes(b, pw, k.rsa), pvkNotPvk);
    }
    {
        auto b = good;
        put32(b, 4, 1);
        Key k;
        EXPECT_EQ(importBytes(b, pw, k.rsa), pvkNotPvk);
    }
    {
        // Cut inside the key blob.
        auto b = good;
        // The header still states the old key length, so it now asks for 10 bytes more than the
        // file has.
        b.resize(b.size() - 10);
        Key k;
        EXPECT_EQ(importBytes(b, pw, k.rsa), pvkNotPvk);
    }
    // The first value is -16 when read as a signed 32-bit number; the second is the largest signed
    // value, which overflows as soon as a header size is added.
    for (uint32_t huge : {0xFFFFFFF0u, 0x7FFFFFFFu}) {
        // Salt and key lengths beyond the file are refused before anything is sized by them.
        auto b = good;
        put32(b, 16, huge);
        Key k;
        EXPECT_EQ(importBytes(b, pw, k.rsa), pvkNotPvk);
        // Starts again from the good file, so that only the key length at offset 20 is wrong this
        // time.
        b = good;
        put32(b, 20, huge);
        EXPECT_EQ(importBytes(b, pw, k.rsa), pvkNotPvk);
    }
    {
        auto b = good;
        put32(b, 20, 0);
        Key k;
        EXPECT_EQ(importBytes(b, pw, k.rsa), pvkNotPvk);
    }
    {
        // Encrypted, no salt, no password.
        auto b = plain;
        // Offset 12 holds the encrypted flag. The key bytes are unchanged; only the header now
        // claims encryption.
        put32(b, 12, 1);
        Key k;
        EXPECT_EQ(importBytes(b, "", k.rsa), pvkNotPvk);
    }
    {
        // A 2048-bit key one byte short of its numbers.
        auto b = plain;
        // The key data starts after the 24-byte header, as this file has no salt. The stated
        // length is reduced with the file, so the header checks pass and the shortage appears only
        // while the numbers are read: a bad key, not a file of another kind.
        uint32_t keyLength = static_cast<uint32_t>(b.size() - 24 - 1);
        b.resize(b.size() - 1);
        put32(b, 20, keyLength);
        Key k;
        EXPECT_EQ(importBytes(b, "", k.rsa), pvkBadKey);
        // A null RSA object gives the same code even with a valid file.
        EXPECT_EQ(importBytes(plain, "", nullptr), pvkBadKey);
    }
}

TEST(PvkImport, LittleEndianNumbers)
{
    unsigned char bytes[] = {0x01, 0x02};
    BIGNUM* bn = lend2BN(bytes, 2);
    ASSERT_NE(bn, nullptr);
    // The first byte is the lowest: 01 02 reads as 0x0201 = 513, where big-endian order would give
    // 258.
    EXPECT_EQ(BN_get_word(bn), 0x0201u);
    BN_free(bn);
}
