// Feeds arbitrary bytes to the emjc image decoder and, behind it, to the LZFSE decoder.
#include "tessaron/bitmap/Emjc.h"
#include "tessaron/bitmap/Lzfse.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> out(1 << 16);
    lzfse_decode_buffer(out.data(), out.size(), data, size, nullptr);
    size_t const pixels = size_t(emjc_width(data, size)) * emjc_height(data, size);
    if (pixels <= (1u << 16)) {
        std::vector<uint8_t> image(4 * pixels + 4);
        emjc_decode_buffer(image.data(), data, size, nullptr);
    }
    return 0;
}
