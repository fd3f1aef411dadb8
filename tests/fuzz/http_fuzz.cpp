// Reads arbitrary bytes as the answer of a time-stamp service: the HTTP answer, then its body as
// the MIME base64 text the service sends.
#include "tessaron/signing/HttpPost.h"
#include "tessaron/signing/timestamp.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size)
{
    std::string text(reinterpret_cast<char const*>(data), size);
    dsig::HttpLimits limits;
    limits.maxBody = 4096;
    int status = 0;
    std::string location, answer, failure;
    if (dsig::parseHttpAnswer(text, limits, status, location, answer, failure)) dsig::mimeDecodeText(answer);
    return 0;
}
