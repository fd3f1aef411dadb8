// Feeds arbitrary bytes to the PNG reader as raw PNG (Apple's CgBI form included), as MIME Base64
// text and as a data URI, and to the Base64 decoder on its own; the first byte picks the form.
#include "tessaron/geometry/Bitmap.h"
#include "tessaron/support/MimeBase64.h"
#include "tessaron/geometry/PngReader.h"

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    const int form = data[0] % 6;
    const std::string body(reinterpret_cast<const char*>(data) + 1, size - 1);
    std::istringstream in(body);
    if (form < 3) {
        xml::PngReader reader;
        ts::Bitmap bitmap;
        if (reader.readPngPicture(form, &in, &bitmap) && bitmap.data) {
            // Every row the reader claims is there can be read.
            volatile unsigned sum = 0;
            for (uint32_t i = 0; i < bitmap.size; ++i)
                sum += bitmap.data[i];
        }
    } else {
        xml::MimeBase64Decoder decoder;
        std::ostringstream out;
        decoder.go(form - 3, &in, &out);
    }
    return 0;
}
