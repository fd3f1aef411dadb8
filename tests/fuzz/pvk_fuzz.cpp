// Reads arbitrary bytes as a PVK key file with a fixed password and with none.
#define OPENSSL_SUPPRESS_DEPRECATED
#include "tessaron/signing/pvk.h"

#include <openssl/rsa.h>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size)
{
    if (size > (1 << 20)) return 0;
    for (char const* password : {"", "password"}) {
        dsig::MemoryStream ms(data, static_cast<int>(size));
        RSA* rsa = RSA_new();
        dsig::import_pvk(&ms, password, rsa);
        RSA_free(rsa);
    }
    return 0;
}
