// LZFSE decompression: the block stream of raw, LZVN and finite-state-entropy blocks.
#pragma once

#include <cstddef>
#include <cstdint>

// Decodes the whole stream into `dst` of `dstSize` bytes; returns the number of bytes written, or 0
// on a broken stream or when the output does not fit (as the output of an empty stream is empty too,
// a caller that expects bytes tells the two apart by the count it expects). `scratch` is not used.
size_t lzfse_decode_buffer(uint8_t* dst, size_t dstSize, const uint8_t* src, size_t srcSize, void* scratch);
