// Import of RSA private keys from PVK key files, encrypted with RC4 or not.
#pragma once

#include "tessaron/signing/streams.h"

struct rsa_st;
struct bignum_st;

namespace dsig {

enum { pvkNotPvk = -5818, pvkBadKey = -5819, pvkWrongPassword = -5820 };

// Reads one PVK file; `rsa` receives the key only on success. Never throws.
int import_pvk(InputStream* in, char const* password, rsa_st* rsa);

// The unsigned number stored least significant byte first; null when memory runs out.
bignum_st* lend2BN(unsigned char const* bytes, int size);

} // namespace dsig
